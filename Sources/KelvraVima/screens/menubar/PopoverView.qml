import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// The menu-bar popover: the grade of the last checkup, the live readings,
// the drives and the current issues, and the buttons to the main window,
// Screen Cleaning and the settings. Everything it shows and does goes
// through `presenter`.
Rectangle {
    id: root
    property var presenter: null
    readonly property bool ready: presenter !== null

    implicitWidth: 320
    implicitHeight: column.implicitHeight + 28
    color: KV.color.card

    readonly property color secondary: KV.color.ink2
    readonly property var toneColors: ({ good: KV.color.good, warn: KV.color.warn, bad: KV.color.bad })

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: root.width - 28
        spacing: 12

        Text {
            objectName: "product"
            text: "Kelvra Vima"
            font: KV.font(13, Font.DemiBold)
            color: KV.color.ink
        }

        RowLayout {
            spacing: 12
            ScoreRing {
                objectName: "ring"
                size: 96
                score: root.ready ? root.presenter.score : null
                font: KV.type.title
                color: root.ready && root.toneColors[root.presenter.tone] !== undefined
                       ? root.toneColors[root.presenter.tone] : KV.color.ruleStrong
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: root.ready ? root.presenter.word : ""
                    font: KV.font(13, Font.DemiBold)
                    color: KV.color.ink
                    wrapMode: Text.Wrap
                }
                Text {
                    Layout.fillWidth: true
                    text: root.ready ? Lang.words(root.presenter.caption) : ""
                    font: KV.font(11, Font.Normal)
                    color: root.secondary
                    wrapMode: Text.Wrap
                }
            }
        }

        Busy {
            objectName: "waiting"
            visible: !root.ready || !root.presenter.hasReading
        }

        GridLayout {
            objectName: "tiles"
            visible: root.ready && root.presenter.hasReading
            Layout.fillWidth: true
            columns: 2
            rowSpacing: 8
            columnSpacing: 8
            Repeater {
                model: root.ready ? root.presenter.tiles : null
                ReadingTile {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 10
                    Layout.preferredWidth: 10
                    icon: model.icon
                    title: model.title
                    value: model.value
                    subtitle: model.subtitle
                }
            }
        }

        Repeater {
            model: root.ready ? root.presenter.lines : null
            ReadingLine {
                Layout.fillWidth: true
                icon: model.icon
                label: model.title
                value: model.value
            }
        }

        Repeater {
            model: root.ready ? root.presenter.drives : null
            DriveRow {
                Layout.fillWidth: true
                name: model.title
                free: model.value
                canEject: model.enabled
                onEject: root.presenter.eject(model.key)
            }
        }

        Repeater {
            model: root.ready ? root.presenter.issues : null
            IssueRow {
                Layout.fillWidth: true
                sentence: model.title
                fixTitle: model.value
                canFix: model.enabled
                onFix: root.presenter.fix(model.key)
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: KV.color.rule
        }

        RowLayout {
            Layout.fillWidth: true
            Pill {
                objectName: "openMain"
                kind: "outline"
                text: Lang.t("Open Kelvra Vima", "Kelvra Vima 열기")
                font: KV.font(12, Font.Normal)
                implicitHeight: 24
                leftPadding: 10
                onClicked: if (root.ready) root.presenter.openMain()
            }
            Item { Layout.fillWidth: true }
            IconButton {
                objectName: "screenCleaning"
                icon.name: "monitor"
                label: Lang.t("Screen Cleaning", "화면 청소")
                size: 14
                box: 24
                onClicked: if (root.ready) root.presenter.screenCleaning()
            }
            IconButton {
                icon.name: "settings"
                label: Lang.t("Settings", "설정")
                size: 14
                box: 24
                onClicked: if (root.ready) root.presenter.openSettings()
            }
        }
    }
}
