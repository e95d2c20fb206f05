import QtQuick
import QtQuick.Window
import KelvraVima.Native
import KelvraVima.Design
import KelvraVima.Bridge

// The settings window, 720 wide, its height from the panes.
Window {
    id: window
    required property Model m
    title: Lang.t("Settings", "설정")
    width: view.implicitWidth
    height: view.implicitHeight
    minimumWidth: width
    maximumWidth: width
    color: KV.color.ground

    SettingsPage {
        id: view
        objectName: "settingsView"
        anchors.fill: parent
        m: window.m
    }
}
