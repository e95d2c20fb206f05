import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Protection

// The score, the grade and the summary of the last report, with the page's
// one default action.
Hero {
    id: root
    property CheckupPresenter presenter

    icon: presenter.heroIcon
    color: Tones.color(presenter.heroTone)
    soft: Tones.soft(presenter.heroTone)
    big: presenter.heroBig
    bigFont: presenter.hasScore ? KV.type.display : KV.type.title
    word: presenter.heroWord
    sentence: presenter.heroSentence
    spoken: presenter.heroSpoken
    ring: presenter.heroRing === undefined ? null : presenter.heroRing

    RowLayout {
        spacing: KV.space.s3
        // The small indicator alone: the sentence beside it says the progress.
        Busy {
            visible: root.presenter.checking
            sentence: ""
        }
        StopButton {
            visible: root.presenter.checking
            onClicked: root.presenter.stop()
        }
        Pill {
            id: again
            objectName: "again"
            visible: !root.presenter.checking
            kind: "solid"
            large: true
            text: root.presenter.heroButton
            onClicked: root.presenter.runCheckup()
            Shortcut {
                sequences: ["Return", "Enter"]
                enabled: again.visible && root.presenter.heroTakesReturn
                onActivated: again.clicked()
            }
        }
    }
}
