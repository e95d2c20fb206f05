import QtQuick
import QtQuick.Window
import KelvraVima.Bridge

// The main window: frameless and transparent, of the root view's fixed size.
Window {
    id: window
    required property Model m
    title: "Kelvra Vima"
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "transparent"
    width: 1200
    height: 752
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    RootView {
        objectName: "root"
        anchors.fill: parent
        m: window.m
    }
}
