import QtQuick
import QtQuick.Layouts
import KelvraVima.Native

// The result panel at the top of a screen: an emblem (a score ring, or a
// state circle), the headline and a sentence, and the caller's action on the
// right (the component's children).
Item {
    id: root
    property string icon
    property color color: KV.color.accent
    property color soft: KV.color.accentSoft
    property string big
    property font bigFont: KV.type.display
    property string word: ""
    property var wordColor: null
    property string sentence
    property string spoken: ""
    property var ring: null
    default property alias action: actionHolder.data

    readonly property bool hasRing: ring !== null && ring !== undefined
    readonly property string headlineLabel: spoken !== "" ? spoken : [big, word].filter(s => s !== "").join(" ")

    Layout.fillWidth: true
    implicitWidth: row.implicitWidth + 64
    implicitHeight: row.implicitHeight + 64

    KVShadow { anchors.fill: panel; level: "card"; radius: KV.radius.xl }
    Rectangle {
        id: panel
        anchors.fill: parent
        radius: KV.radius.xl
        color: KV.color.card
    }
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 32
        spacing: 20

        ScoreRing {
            visible: root.hasRing
            score: root.hasRing ? root.ring : null
            color: root.color
            size: 160
            font: root.bigFont
            Accessible.ignored: true
        }
        StateCircle {
            visible: !root.hasRing
            icon: root.icon
            color: root.color
            soft: root.soft
            size: 56
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                id: headline
                Layout.fillWidth: true
                spacing: 12
                Accessible.role: Accessible.Heading
                Accessible.name: root.headlineLabel
                Text {
                    visible: !root.hasRing
                    Layout.fillWidth: root.word === ""
                    Layout.alignment: Qt.AlignBaseline
                    text: root.big
                    font: root.bigFont
                    color: KV.color.ink
                    wrapMode: Text.WordWrap
                    Accessible.ignored: true
                }
                Text {
                    visible: root.word !== ""
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignBaseline
                    text: root.word
                    font: KV.type.heading
                    color: root.wordColor !== null ? root.wordColor : root.color
                    wrapMode: Text.WordWrap
                    Accessible.ignored: true
                }
            }
            Text {
                Layout.fillWidth: true
                text: Lang.words(root.sentence)
                font: KV.type.body
                color: KV.color.ink2
                wrapMode: Text.WordWrap
            }
        }
        Item {
            Layout.minimumWidth: 16
            Layout.fillWidth: false
            implicitWidth: 16
        }
        Row {
            id: actionHolder
        }
    }
}
