import QtQuick
import QtQuick.Controls.Basic
import KelvraVima.Design
import KelvraVima.Native

// A pop-up picker without a visible label. `choices` are {value, label}
// records; `current` is the index of the stored value, -1 when none.
ComboBox {
    id: picker
    property var choices: []
    property int current: -1
    property string label
    signal picked(var value)

    // The width that shows the longest choice whole.
    FontMetrics { id: metrics; font: picker.font }
    readonly property real widest: {
        let most = 0
        for (const choice of picker.choices) most = Math.max(most, metrics.advanceWidth(choice.label))
        return Math.ceil(most) + leftPadding + rightPadding
    }
    implicitHeight: KV.settings.picker
    model: choices
    textRole: "label"
    currentIndex: current
    font: KV.settings.control
    Accessible.name: label
    onActivated: index => {
        picker.picked(picker.choices[index].value)
        currentIndex = Qt.binding(() => picker.current)
    }

    leftPadding: KV.space.s2
    rightPadding: KV.space.s2 + KV.settings.cardIcon
    indicator: Icon {
        x: picker.width - width - KV.space.s1
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron-down"
        size: KV.settings.cardIcon
        color: KV.color.ink2
    }
    contentItem: Text {
        text: picker.displayText
        font: picker.font
        color: KV.color.ink
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: KV.radius.sm
        color: KV.color.card
        border.width: 1
        border.color: picker.visualFocus ? KV.color.accent : KV.color.ruleStrong
    }
}
