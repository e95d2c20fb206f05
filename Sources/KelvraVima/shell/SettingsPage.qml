import QtQuick
import KelvraVima.Bridge
import KelvraVima.Settings

// The settings over the one model, in their window or as the Settings place;
// what a pane writes reaches the rest of the application at once.
SettingsView {
    id: view
    required property Model m
    appModel: m.appModel

    Connections {
        target: view.presenter
        function onSettingChanged(key) { view.m.settingChanged(key) }
    }
    Binding {
        target: view.presenter
        property: "trayAvailable"
        value: view.m.trayAvailable
    }
}
