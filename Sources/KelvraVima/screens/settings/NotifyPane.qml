import QtQuick
import QtQuick.Layouts
import KelvraVima.Native

// The Smart Vima reminder and the switches and limits of the notifications.
ColumnLayout {
    id: pane
    property QtObject presenter

    Layout.fillWidth: true
    spacing: 0

    component Number: SettingsPicker {
        id: picker
        property string key
        property int fallback
        current: pane.presenter.revision >= 0 ? pane.presenter.choiceIndex(choices, key, fallback) : -1
        onPicked: value => pane.presenter.setNumber(picker.key, value)
    }

    Group2 {
        title: Lang.t("General", "일반")
        RowLayout {
            spacing: KV.space.s2
            Check {
                Layout.fillWidth: false
                presenter: pane.presenter
                title: Lang.t("Remind me to run Smart Vima", "정기적인 스마트 비마 실행 알림")
                key: "remindSmartVima"
            }
            Number {
                objectName: "every"
                implicitWidth: KV.settings.intervalPicker
                label: Lang.t("Remind me to run Smart Vima", "정기적인 스마트 비마 실행 알림")
                choices: pane.presenter.reminderChoices
                key: "remindEvery"
                fallback: 7
            }
        }
        RowLayout {
            spacing: KV.space.s2
            Check {
                Layout.fillWidth: false
                presenter: pane.presenter
                title: Lang.t("Alert when the Trash is larger than", "휴지통 크기가 다음을 초과하면 알림")
                key: "trashAlert"
            }
            Number {
                implicitWidth: KV.settings.sizePicker
                label: Lang.t("Alert when the Trash is larger than", "휴지통 크기가 다음을 초과하면 알림")
                choices: pane.presenter.trashChoices
                key: "trashGB"
                fallback: 2
            }
        }
        Check {
            presenter: pane.presenter
            title: Lang.t("Warn when a connected device's battery is low", "연결된 기기의 배터리 잔량이 부족하면 경고")
            key: "deviceBattery"
        }
        Check {
            presenter: pane.presenter
            title: Lang.t("Warn about SMART and Wi-Fi issues", "SMART 및 와이파이 문제 경고")
            key: "healthAlerts"
        }
        Check {
            presenter: pane.presenter
            title: Lang.t("Alert when free RAM is low", "여유 RAM이 부족할 때 알림")
            key: "lowRAMAlert"
        }
    }

    Group2 {
        title: Lang.t("Disk Space", "디스크 공간")
        RowLayout {
            spacing: KV.space.s2
            Check {
                Layout.fillWidth: false
                presenter: pane.presenter
                title: Lang.t("Warn when free space is below", "여유 공간이 다음보다 적을 때 경고")
                key: "spaceAlert"
            }
            Number {
                implicitWidth: KV.settings.sizePicker
                label: Lang.t("Warn when free space is below", "여유 공간이 다음보다 적을 때 경고")
                choices: pane.presenter.spaceChoices
                key: "spaceGB"
                fallback: 100
            }
        }
        Check {
            presenter: pane.presenter
            title: Lang.t("Notify when a drive is connected", "Mac에 드라이브가 연결되면 알림")
            key: "driveConnected"
        }
        Check {
            presenter: pane.presenter
            title: Lang.t("Suggest cleaning a full external drive", "가득 찬 외장 드라이브 청소 제안")
            key: "fullDrive"
        }
    }

    Group2 {
        title: Lang.t("Applications", "응용 프로그램")
        Check {
            presenter: pane.presenter
            title: Lang.t("Suggest removing apps the right way", "올바른 응용 프로그램 제거 방식 제안")
            key: "uninstallHint"
            note: Lang.t("When an app goes to the Trash, Kelvra Vima offers to remove its leftovers too.",
                         "앱을 휴지통에 버리면 남은 파일까지 지우도록 안내합니다.")
        }
    }
}
