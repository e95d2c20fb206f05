import QtQuick
import QtQuick.Window
import KelvraVima.Native
import KelvraVima.Design
import KelvraVima.Bridge

// The settings window, 720 wide; its panes come with the settings screens.
Window {
    id: window
    required property Model m
    title: Lang.t("Settings", "설정")
    width: 720
    height: 480
    minimumWidth: width
    maximumWidth: width
    color: KV.color.groundSubtle

    PlacePage {
        anchors.fill: parent
        title: Lang.t("Settings", "설정")
    }
}
