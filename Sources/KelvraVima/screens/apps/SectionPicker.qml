import QtQuick
import QtQuick.Controls.Basic
import KelvraVima.Design
import KelvraVima.Native

// The section of the Applications place, as a pop-up menu with no label.
ComboBox {
    id: root
    property QtObject presenter

    // As wide as its longest section, so that a longer language shows it
    // whole where there is room; where there is not, the row narrows it.
    FontMetrics { id: metrics; font: root.font }
    readonly property real widest: {
        let most = 0
        for (const section of root.model) most = Math.max(most, metrics.advanceWidth(section))
        return Math.ceil(most)
    }
    // The shown section as the text lays it out, which can be a little
    // wider than its measure; whole points, as the row rounds widths down.
    implicitWidth: Math.ceil(Math.max(KV.size.picker, widest + KV.space.s3 + leftPadding + rightPadding,
                                      implicitContentWidth + leftPadding + rightPadding))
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
    contentItem: Elided {
        leftPadding: KV.space.s3
        text: root.displayText
        font: root.font
        color: KV.color.ink
        verticalAlignment: Text.AlignVCenter
    }
}
