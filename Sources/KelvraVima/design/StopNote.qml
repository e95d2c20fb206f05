import QtQuick
import KelvraVima.Native

// The notice that a scan was stopped, while there is a sentence to show;
// Dismiss asks the owner to clear it.
InlineBar {
    id: root
    property string note
    signal dismiss()

    visible: note !== ""
    icon: "square"
    tone: "neutral"
    sentence: note
    button: Lang.t("Dismiss", "닫기")
    onAction: root.dismiss()
}
