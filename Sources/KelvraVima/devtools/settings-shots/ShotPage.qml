import QtQuick
import KelvraVima.Settings
import KelvraVima.SettingsPreview

// A development page, not part of the product: the settings window at one
// tab over a preview model fed the page's values.
SettingsView {
    id: page
    property int tab: 0
    property bool access: true
    property bool updater: false
    // Whether the desktop has a tray for the menu's icon.
    property bool tray: true
    property var values: ({})
    property var ignored: ({
        "systemJunk": ["/Users/mina/Library/Caches/com.example.editor", "/Users/mina/Library/Logs/old-sync",
                       "/Users/mina/Library/Caches/com.example.editor"],
        "largeFiles": ["/Users/mina/Movies/holiday-2024-final-cut-export-4k.mov"]
    })

    SettingsPreview {
        id: preview
        tab: page.tab
        access: page.access
        values: page.values
        ignored: page.ignored
    }
    appModel: preview.model
    Component.onCompleted: {
        presenter.hasUpdater = page.updater
        presenter.trayAvailable = page.tray
    }
}
