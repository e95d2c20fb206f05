import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import KelvraVima.Native

// The expandable row of a finding. The caller owns `open` and flips it in
// onToggle; the detail (the component's children) shows while it is open.
ColumnLayout {
    id: root
    property string icon
    property color color: KV.color.ink3
    property string sentence
    property string trailing: ""
    property bool open: false
    default property alias detail: detailColumn.data
    signal toggle()
    readonly property string accessibleValue: open ? Lang.t("Expanded", "펼침") : Lang.t("Collapsed", "접힘")

    Layout.fillWidth: true
    spacing: 0

    T.AbstractButton {
        id: header
        Layout.fillWidth: true
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        topPadding: 12
        bottomPadding: 12
        leftPadding: 0
        rightPadding: 0
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        Accessible.role: Accessible.Button
        Accessible.name: root.sentence
        // Qt has no accessible value for a button: the state goes in the description.
        Accessible.description: root.accessibleValue
        onClicked: root.toggle()

        // The fill reaches 8 points beyond the text column on both sides.
        background: Item {
            Item {
                anchors.fill: parent
                anchors.leftMargin: -8
                anchors.rightMargin: -8
                HoverFill { radius: KV.radius.sm }
                Rectangle {
                    anchors.fill: parent
                    radius: KV.radius.sm
                    color: "transparent"
                    border.width: 2
                    border.color: KV.color.accent
                    visible: header.visualFocus
                }
            }
        }
        contentItem: RowLayout {
            spacing: 12
            Icon { name: root.icon; size: 18; color: root.color }
            Text {
                Layout.fillWidth: true
                text: Lang.words(root.sentence)
                font: KV.type.body
                color: KV.color.ink
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignLeft
            }
            Text {
                visible: root.trailing !== ""
                Layout.leftMargin: 0
                text: root.trailing
                font: KV.type.caption
                color: KV.color.ink3
            }
            Chevron { objectName: "chevron"; open: root.open }
        }
    }

    Item {
        id: detailBox
        Layout.fillWidth: true
        visible: root.open
        implicitHeight: root.open ? detailColumn.implicitHeight + 16 : 0
        clip: true
        ColumnLayout {
            id: detailColumn
            x: 30
            width: detailBox.width - 30
            spacing: 8
        }
        // A fade, and with motion allowed a move down from 8 points above.
        onVisibleChanged: if (visible) appear.restart()
        ParallelAnimation {
            id: appear
            NumberAnimation { target: detailBox; property: "opacity"; from: 0; to: 1; duration: Motion.base; easing.type: Easing.BezierSpline; easing.bezierCurve: Motion.curve }
            NumberAnimation { target: detailColumn; property: "y"; from: Motion.reduce ? 0 : -8; to: 0; duration: Motion.base; easing.type: Easing.BezierSpline; easing.bezierCurve: Motion.curve }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: KV.color.rule
    }
}
