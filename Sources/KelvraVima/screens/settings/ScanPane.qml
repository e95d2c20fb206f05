import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// Which cards the one-button Smart Vima run includes.
ColumnLayout {
    id: pane
    property QtObject presenter

    Layout.fillWidth: true
    spacing: 0

    Group2 {
        title: Lang.t("Smart Vima scans:", "스마트 스캔으로 스캔할 모듈:")
        Repeater {
            model: pane.presenter.smartCards
            delegate: RowLayout {
                id: row
                required property var modelData
                spacing: KV.space.s2
                Check {
                    Layout.fillWidth: false
                    presenter: pane.presenter
                    title: row.modelData.title
                    key: row.modelData.key
                }
                Rectangle {
                    implicitWidth: KV.settings.cardCircle
                    implicitHeight: KV.settings.cardCircle
                    radius: width / 2
                    color: KV.color.accentSoft
                    Icon {
                        anchors.centerIn: parent
                        name: row.modelData.icon
                        size: KV.settings.cardIcon
                        color: KV.color.accent
                    }
                }
            }
        }
    }
}
