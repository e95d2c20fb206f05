import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// One available update: the application, its versions and the Update button.
RowLayout {
    id: root
    property string title
    property string versions
    property bool vital: false
    signal update()

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        RowLayout {
            spacing: KV.space.s2
            Text {
                text: root.title
                font: KV.type.label
                color: KV.color.ink
            }
            Tag {
                objectName: "vital"
                visible: root.vital
                text: Lang.t("Vital Update", "중요 업데이트")
                color: KV.color.warn
            }
        }
        Caption {
            Layout.fillWidth: true
            text: root.versions
        }
    }
    Pill {
        kind: "solid"
        text: Lang.t("Update", "업데이트")
        onClicked: root.update()
    }
}
