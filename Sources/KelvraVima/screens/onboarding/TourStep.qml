import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// Seven pages about the main places, one at a time, with page dots, Back
// and Next.
OnboardFrame {
    id: page
    objectName: "tour"
    property var presenter: null
    readonly property int index: presenter.tourPage
    readonly property bool last: index === presenter.tourPages - 1

    title: presenter.title
    text: presenter.text
    art: Component {
        Item {
            implicitWidth: 300
            implicitHeight: 300
            // A change of page cross-fades the art.
            ModuleArt {
                id: shown
                place: page.presenter.art
                size: 300
                Behavior on place {
                    enabled: !Motion.reduce
                    SequentialAnimation {
                        NumberAnimation { target: shown; property: "opacity"; to: 0; duration: Motion.fast }
                        PropertyAction {}
                        NumberAnimation { target: shown; property: "opacity"; to: 1; duration: Motion.fast }
                    }
                }
            }
        }
    }

    Row {
        objectName: "dots"
        Layout.topMargin: 10
        Layout.alignment: Qt.AlignHCenter
        spacing: 6
        Repeater {
            model: page.presenter.tourPages
            Rectangle {
                height: 6
                width: index === page.index ? 18 : 6
                radius: height / 2
                color: index === page.index ? KV.color.accent : KV.color.ruleStrong
            }
        }
    }

    bar: Component {
        RowLayout {
            SecondaryButton {
                objectName: "skipTour"
                text: Lang.t("Skip Tour", "둘러보기 건너뛰기")
                onClicked: page.presenter.skipTour()
            }
            Item { Layout.fillWidth: true }
            SecondaryButton {
                objectName: "back"
                visible: page.index > 0
                Layout.rightMargin: KV.space.s5
                text: Lang.t("Back", "이전")
                onClicked: page.presenter.tourBack()
            }
            PrimaryPill {
                objectName: "tourNext"
                text: page.last ? Lang.t("Done", "완료") : Lang.t("Next", "다음")
                onClicked: page.presenter.tourNext()
            }
        }
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: page.presenter.tourNext()
    }
}
