import QtQuick
import KelvraVima.Design
import KelvraVima.Native

// Why the protected home folders are missing from the results, with the one
// action that helps; nothing when no folder was left out.
InlineBar {
    id: root
    required property QtObject screen
    readonly property var notice: screen.folderBar

    objectName: "folderBar"
    visible: notice.shown
    icon: notice.icon || ""
    tone: "neutral"
    sentence: Lang.words(notice.sentence || "")
    button: notice.button || ""
    buttonEnabled: notice.buttonEnabled !== false
    onAction: {
        if (notice.bar === "notIncluded") root.screen.includeFolders()
        else if (notice.bar === "refused") root.screen.openFilesAndFolders()
        else root.screen.scanAgain()
    }
}
