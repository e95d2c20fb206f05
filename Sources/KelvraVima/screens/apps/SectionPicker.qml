import QtQuick
import QtQuick.Controls.Basic
import KelvraVima.Design
import KelvraVima.Native

// The section of the Applications place, as a pop-up menu with no label.
ComboBox {
    id: root
    property QtObject presenter

    implicitWidth: 170
    implicitHeight: KV.size.controlSm
    model: presenter ? presenter.sections : []
    currentIndex: presenter ? presenter.section : 0
    onActivated: index => presenter.section = index
    font: KV.type.label
    Accessible.name: currentText
    background: Rectangle {
        radius: KV.radius.sm
        color: KV.color.card
        border.width: 1
        border.color: KV.color.ruleStrong
    }
    contentItem: Text {
        leftPadding: KV.space.s3
        text: root.displayText
        font: root.font
        color: KV.color.ink
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
