import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Smart

// The Smart Vima place: the feature's intro with its recommendations until a
// run starts, then the five cards of the run and their results.
Item {
    id: root
    // The application model; the presenter reads it.
    property alias model: presenter.model
    readonly property alias presenter: presenter

    implicitWidth: 1116
    implicitHeight: 720

    SmartPresenter { id: presenter }

    ModuleIntro {
        objectName: "smartIntro"
        anchors.fill: parent
        visible: presenter.stage === "intro"
        place: "overview"
        title: Lang.t("Smart Vima", "스마트 비마")
        line: Lang.t("Simple routine vima that looks after the essentials.",
                     "꼭 필요한 곳을 한 번에 돌보는 손쉬운 관리입니다.")
        rows: [
            { icon: "clock", text: Lang.t("Quick Scan", "빠른 스캔") },
            { icon: "settings", text: Lang.t("System Tune-up", "시스템 최적화") },
            { icon: "shield-check", text: Lang.t("Security Check", "보안 검사") }
        ]

        ColumnLayout {
            width: parent.width
            spacing: 0
            StopNote {
                Layout.fillWidth: true
                note: presenter.stopNote
                onDismiss: presenter.dismissStopNote()
            }
            Recommendations { presenter: root.presenter }
        }
    }

    // The card grid. Its widths leave room for the sidebar as a rail, which
    // it is while the grid shows.
    Item {
        id: bento
        objectName: "bento"
        anchors.fill: parent
        visible: presenter.stage !== "intro"

        readonly property int gap: 17
        readonly property int wideWidth: 600

        // Sits above the grid without taking its height, on the line of the
        // window's Start Over (a 36-point pill at y 14) and clear of it.
        RowLayout {
            objectName: "smartHeader"
            visible: presenter.header !== ""
            x: grid.x + 180
            width: parent.width - x
            y: 14 + (36 - height) / 2
            Text {
                objectName: "headerText"
                text: Lang.words(presenter.header)
                font: KV.type.heading
                color: KV.color.ink
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Pill {
                objectName: "viewLog"
                visible: presenter.done
                kind: "outline"
                text: Lang.t("View Log", "로그 보기")
                Layout.rightMargin: 31
                onClicked: presenter.viewLog()
            }
        }

        Column {
            id: grid
            x: 31
            // A header's empty frame still takes the stack's spacing.
            y: 70 + (presenter.header !== "" ? bento.gap : 0)
            spacing: bento.gap

            Row {
                objectName: "firstRow"
                height: 393
                spacing: bento.gap
                Repeater {
                    model: presenter.cards
                    delegate: SmartCard {
                        required property var model
                        visible: model.index <= 2
                        presenter: root.presenter
                        card: model
                        width: wide ? bento.wideWidth : 210
                        height: 393
                    }
                }
            }
            Row {
                objectName: "secondRow"
                height: 169
                spacing: bento.gap
                Repeater {
                    model: presenter.cards
                    delegate: SmartCard {
                        required property var model
                        visible: model.index > 2
                        presenter: root.presenter
                        card: model
                        width: wide ? bento.wideWidth : 438
                        height: 169
                    }
                }
            }
        }
    }
}
