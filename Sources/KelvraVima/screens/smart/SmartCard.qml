import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Smart

// One card of the Smart Vima grid: running, it shows what is being looked
// at over the place's art; otherwise its badge and title, and once finished
// its figure, line and button.
Item {
    id: root
    property SmartPresenter presenter
    // The card's row of the presenter's list, with its roles.
    property var card: ({})
    readonly property int index: card ? card.index : -1

    readonly property bool wide: card.wide === true
    readonly property bool running: card.running === true
    readonly property bool compact: height < 2 * KV.size.statCard

    objectName: "card-" + (card.place || "")
    Accessible.role: Accessible.Grouping
    Accessible.name: card.title || ""

    KVShadow { anchors.fill: panel; level: "card"; radius: panel.radius }
    Rectangle {
        id: panel
        anchors.fill: parent
        radius: KV.radius.lg
        color: root.running ? KV.color.accentSoft : KV.color.card
        clip: true

        // The short row has no room for the art: there it would cover the
        // headline and the line under it.
        Item {
            visible: root.running && !root.compact
            anchors.fill: parent
            anchors.topMargin: 10
            ModuleArt {
                anchors.centerIn: parent
                place: root.card.place || ""
                size: 220
            }
        }

        ColumnLayout {
            objectName: "runningContent"
            visible: root.running
            anchors.fill: parent
            spacing: 0
            Text {
                objectName: "looking"
                Layout.fillWidth: true
                Layout.topMargin: 34
                horizontalAlignment: Text.AlignHCenter
                text: root.card.looking || ""
                font: KV.type.title
                color: KV.color.ink
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Item { Layout.fillHeight: true }
            Text {
                objectName: "phase"
                Layout.fillWidth: true
                Layout.leftMargin: KV.space.s6
                Layout.rightMargin: KV.space.s6
                Layout.bottomMargin: KV.space.s6
                horizontalAlignment: Text.AlignHCenter
                text: root.running && root.presenter ? root.presenter.phase : ""
                font: KV.type.body
                color: Ref.ink2
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
        }

        ColumnLayout {
            objectName: "restingContent"
            visible: !root.running
            anchors.fill: parent
            anchors.margins: KV.space.s5
            spacing: 6

            RowLayout {
                spacing: KV.space.s3
                Rectangle {
                    implicitWidth: KV.size.cardIcon
                    implicitHeight: KV.size.cardIcon
                    radius: KV.size.cardIcon / 2
                    color: root.card.finished ? KV.color.accentSoft : KV.color.groundSunken
                    Icon {
                        anchors.centerIn: parent
                        name: root.card.icon || ""
                        size: KV.size.icon
                        color: root.card.finished ? KV.color.accent : KV.color.ink3
                    }
                }
                Text {
                    objectName: "cardTitle"
                    Layout.fillWidth: true
                    text: root.card.title || ""
                    font: KV.type.label
                    color: KV.color.ink3
                    elide: Text.ElideRight
                }
            }
            Item { Layout.fillHeight: true }

            Text {
                objectName: "skipped"
                visible: root.card.on === false
                Layout.fillWidth: true
                text: Lang.t("Skipped", "건너뜀")
                font: KV.type.title
                color: KV.color.ink
                elide: Text.ElideRight
            }
            Text {
                visible: root.card.on === false
                Layout.fillWidth: true
                text: Lang.words(Lang.t("This module is off in Settings.", "이 모듈이 설정에서 꺼져 있습니다."))
                font: KV.font(13, Font.Normal)
                color: Ref.ink2
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }

            readonly property bool showsValue: root.card.on === true && root.card.finished === true
                                               && root.card.hasValue === true
            // A card of the short row has no height for the button under
            // the line: it sits beside them there.
            GridLayout {
                visible: parent.showsValue
                Layout.fillWidth: true
                columns: root.compact ? 2 : 1
                columnSpacing: KV.space.s3
                rowSpacing: 6
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Text {
                        objectName: "figure"
                        Layout.fillWidth: true
                        text: root.card.figure || ""
                        font: KV.type.title
                        color: KV.color.ink
                        // One line: smaller first, cut only below 0.6 of the size.
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: Math.ceil(KV.type.title.pixelSize * 0.6)
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "line"
                        visible: text !== ""
                        Layout.fillWidth: true
                        text: Lang.words(root.card.line || "")
                        font: KV.font(13, Font.Normal)
                        color: Ref.ink2
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
                Pill {
                    objectName: "review"
                    visible: root.card.review === true
                    Layout.topMargin: KV.space.s1
                    Layout.alignment: Qt.AlignLeft | Qt.AlignBottom
                    kind: "outline"
                    text: Lang.t("Review", "검토")
                    onClicked: root.presenter.review(root.index)
                }
            }
        }
    }
}
