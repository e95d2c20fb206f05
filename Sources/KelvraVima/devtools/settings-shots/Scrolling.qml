import QtQuick
import KelvraVima.Native
import KelvraVima.Settings
import KelvraVima.SettingsPreview

// A development page, not part of the product: the General pane in a frame
// too short for it, scrolled to its end, to show the pane scrolling.
Rectangle {
    implicitWidth: KV.settings.width
    implicitHeight: KV.settings.paneHeight / 2
    color: KV.color.ground

    SettingsPreview {
        id: preview
        access: false
    }
    SettingsPresenter {
        id: panePresenter
        model: preview.model
    }
    SettingsPane {
        id: frame
        anchors.fill: parent
        GeneralPane { presenter: panePresenter }
        Component.onCompleted: contentY = contentHeight - height
    }
}
