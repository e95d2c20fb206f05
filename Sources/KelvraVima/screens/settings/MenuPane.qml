import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// The menu-bar extra and the two settings of external drives.
RowLayout {
    id: pane
    property QtObject presenter

    Layout.fillWidth: true
    spacing: KV.settings.menuColumns

    // A positioner rather than a layout: wrapped sentences settled at a stale
    // height inside nested layouts and overlapped the rows under them.
    component Section: Column {
        id: section
        property string title
        property string sentence
        default property alias rows: extra.data
        Layout.fillWidth: true
        spacing: KV.settings.rows
        Text {
            width: parent.width
            text: Lang.words(section.title)
            font: KV.settings.section
            color: KV.color.ink
            wrapMode: Text.WordWrap
        }
        Text {
            width: parent.width
            text: Lang.words(section.sentence)
            font: KV.settings.small
            color: KV.color.ink2
            wrapMode: Text.WordWrap
        }
        Column {
            id: extra
            width: parent.width
            spacing: KV.settings.rows
        }
    }

    ColumnLayout {
        Layout.alignment: Qt.AlignTop
        spacing: KV.settings.gap
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: KV.settings.badge
            implicitHeight: KV.settings.badge
            radius: width / 2
            color: KV.color.solid
            Icon {
                anchors.centerIn: parent
                name: "gauge"
                size: KV.settings.badgeIcon
                color: KV.color.onSolid
            }
        }
        Switch {
            id: toggle
            objectName: "menuSwitch"
            Layout.alignment: Qt.AlignHCenter
            // Without a tray there is nowhere to put the menu's icon.
            enabled: pane.presenter.trayAvailable
            opacity: enabled ? 1 : 0.45
            // Not registered: the menu-bar extra shows while nothing is stored.
            checked: pane.presenter.revision >= 0 && pane.presenter.flag("menuEnabled")
            onToggled: {
                pane.presenter.setFlag("menuEnabled", checked)
                checked = Qt.binding(() => pane.presenter.revision >= 0 && pane.presenter.flag("menuEnabled"))
            }
            text: Lang.t("Enable Menu", "메뉴 활성화")
            font: KV.settings.small
            spacing: KV.space.s2
            padding: 0
            indicator: Rectangle {
                x: toggle.leftPadding
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: KV.space.s8
                implicitHeight: KV.space.s5
                radius: height / 2
                color: toggle.checked ? KV.color.accent : KV.color.groundSunken
                border.width: toggle.checked ? 0 : 1
                border.color: KV.color.ruleStrong
                Rectangle {
                    x: toggle.checked ? parent.width - width - 2 : 2
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.height - 4
                    height: width
                    radius: width / 2
                    color: KV.color.card
                }
            }
            contentItem: Text {
                leftPadding: toggle.indicator.width + toggle.spacing
                text: toggle.text
                font: toggle.font
                color: KV.color.ink
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    ColumnLayout {
        Layout.alignment: Qt.AlignTop
        Layout.fillWidth: true
        spacing: KV.space.s5

        Section {
            title: Lang.t("Kelvra Vima Menu", "Kelvra Vima 메뉴")
            sentence: Lang.t("Your Mac's vital signs and quick fixes in the menu bar, with an early warning when something goes wrong.",
                             "메뉴 막대에서 맥의 상태를 보고 바로 고치며, 문제가 생기면 먼저 알려 줍니다.")
            Text {
                objectName: "menuNote"
                width: parent.width
                visible: text !== ""
                text: Lang.words(pane.presenter.menuNote)
                font: KV.settings.small
                color: KV.color.ink
                wrapMode: Text.WordWrap
            }
        }
        Section {
            title: Lang.t("External Drives", "외장 드라이브")
            sentence: Lang.t("The menu lists every external drive with quick junk cleanup, and can clean a drive by itself when you eject it.",
                             "메뉴에 모든 외장 드라이브를 보여 주고 정크를 바로 청소하며, 추출할 때 저절로 청소할 수도 있습니다.")
            Check {
                width: parent.width
                presenter: pane.presenter
                title: Lang.t("Clean junk automatically on eject", "추출 시 자동으로 정크 파일 청소")
                key: "ejectClean"
            }
            Check {
                width: parent.width
                presenter: pane.presenter
                title: Lang.t("Only scan disks of 128 GB or more", "크기가 128GB 이상인 디스크에 대해서만 스캔")
                key: "bigDisksOnly"
            }
        }
    }
}
