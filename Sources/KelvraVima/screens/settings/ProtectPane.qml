import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import KelvraVima.Native

// Background monitoring, the options of the checkup's threat scan and its
// mode with what the mode means.
ColumnLayout {
    id: pane
    property QtObject presenter

    Layout.fillWidth: true
    spacing: KV.settings.sectionGap

    component Heading: Text {
        width: parent.width
        font: KV.settings.section
        color: KV.color.ink
        wrapMode: Text.WordWrap
    }
    component Rule: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: KV.color.rule
    }

    // Positioners rather than layouts: a wrapped sentence here settled at a
    // stale height inside nested layouts and the rows under it overlapped.
    Column {
        id: monitoring
        Layout.fillWidth: true
        spacing: KV.settings.rows
        Heading { text: Lang.words(Lang.t("Malware Monitoring", "악성 프로그램 모니터링")) }
        Text {
            width: parent.width
            text: Lang.words(Lang.t("Keep watch while you are not scanning: new startup items and downloads are checked as they appear.",
                                    "스캔하지 않을 때도 지켜봅니다. 새 시작 항목과 다운로드를 생기는 즉시 확인합니다."))
            font: KV.settings.small
            color: KV.color.ink2
            wrapMode: Text.WordWrap
        }
        Check {
            width: parent.width
            presenter: pane.presenter
            title: Lang.t("Malware monitor on", "악성 코드 모니터 켬")
            key: "malwareMonitor"
        }
        Check {
            width: parent.width
            presenter: pane.presenter
            title: Lang.t("Detect threats in the background", "백그라운드 위협을 감지합니다")
            key: "backgroundDetect"
        }
    }
    Rule {}
    Column {
        id: options
        Layout.fillWidth: true
        spacing: KV.space.s2
        Heading { text: Lang.words(Lang.t("Scan Options", "스캔 옵션")) }
        Check {
            width: parent.width
            presenter: pane.presenter
            title: Lang.t("Scan DMG disk images", "DMG 디스크 이미지 스캔")
            key: "scanDMG"
        }
        Check {
            width: parent.width
            presenter: pane.presenter
            title: Lang.t("Scan email attachments", "이메일 첨부파일 스캔")
            key: "scanMail"
        }
        Check {
            width: parent.width
            presenter: pane.presenter
            title: Lang.t("Scan archives", "압축파일 스캔")
            key: "scanArchives"
        }
        Check {
            width: parent.width
            presenter: pane.presenter
            title: Lang.t("Scan USB drives", "USB 드라이브 스캔")
            key: "scanUSB"
        }
        // Read straight from the store: unticked while nothing is stored.
        SettingsBox {
            width: parent.width
            text: Lang.t("Skip downloaded iCloud files", "다운로드한 iCloud 파일 제외")
            value: pane.presenter.revision >= 0 && pane.presenter.storedFlag("skipICloud")
            onChosen: on => pane.presenter.setFlag("skipICloud", on)
        }
    }
    Rule {}
    RowLayout {
        spacing: KV.space.s2
        Text {
            text: Lang.t("Scan mode:", "스캔 모드:")
            font: KV.settings.control
            color: KV.color.ink
        }
        SettingsPicker {
            objectName: "mode"
            implicitWidth: Math.max(KV.settings.modePicker, widest)
            label: Lang.t("Scan mode:", "스캔 모드:")
            choices: pane.presenter.modes
            current: pane.presenter.modeIndex
            onPicked: value => pane.presenter.setText("scanMode", value)
        }
    }
    GridLayout {
        objectName: "modeGrid"
        Layout.fillWidth: true
        visible: pane.presenter.modeGrid.length > 0
        columns: 2
        columnSpacing: KV.space.s3
        rowSpacing: KV.settings.rows
        Repeater {
            model: pane.presenter.modeGrid
            delegate: Text {
                required property var modelData
                Layout.alignment: Qt.AlignTop
                text: modelData.label
                font: KV.settings.small
                color: KV.color.ink2
                Layout.row: index
                Layout.column: 0
                required property int index
            }
        }
        Repeater {
            model: pane.presenter.modeGrid
            delegate: Text {
                required property var modelData
                required property int index
                Layout.row: index
                Layout.column: 1
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                text: Lang.words(modelData.text)
                font: KV.settings.small
                color: KV.color.ink
                wrapMode: Text.WordWrap
            }
        }
    }
}
