import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as C
import QtQuick.Templates as T
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Protection

// One rule's result, opening to why it matters, what to do, the ignore menu
// and the command the checkup read it with.
FindingRow {
    id: root
    property CheckupPresenter presenter
    // The row's record: the roles of the presenter's rule lists.
    property var row

    objectName: "rule-" + row.key
    icon: row.icon
    color: Tones.color(row.tone)
    sentence: row.sentence
    trailing: row.trailing
    open: presenter.openKeys.indexOf(row.key) >= 0
    onToggle: presenter.toggle(row.key)

    Text {
        visible: root.row.ignored
        Layout.fillWidth: true
        text: Lang.words(Lang.t("You chose to ignore this check. It is still read, but it does not count in the score or the list to fix.",
                                "이 점검을 무시하기로 했습니다. 계속 읽지만 점수와 고칠 목록에는 넣지 않습니다."))
        font: KV.type.body
        color: KV.color.ink2
        wrapMode: Text.WordWrap
    }
    Pill {
        visible: root.row.ignored
        kind: "outline"
        text: Lang.t("Stop ignoring", "다시 점검에 넣기")
        onClicked: root.presenter.stopIgnoring(root.row.ruleId)
    }
    Text {
        visible: root.row.reason !== ""
        Layout.fillWidth: true
        text: Lang.words(root.row.reason)
        font: KV.type.body
        color: KV.color.ink
        wrapMode: Text.WordWrap
    }
    Text {
        Layout.fillWidth: true
        text: Lang.words(root.row.why)
        font: KV.type.body
        color: KV.color.ink2
        wrapMode: Text.WordWrap
    }
    Text {
        visible: root.row.hasFix
        Layout.fillWidth: true
        text: Lang.words(root.row.fix)
        font: KV.type.body
        color: KV.color.ink
        wrapMode: Text.WordWrap
    }
    RowLayout {
        visible: root.row.hasFix
        Layout.fillWidth: true
        spacing: KV.space.s3
        Pill {
            objectName: "openPane"
            visible: root.row.pane !== ""
            enabled: root.presenter.model.opens(root.row.pane)
            kind: "solid"
            text: root.presenter.model.openTitle(root.row.pane, Lang.t("Open System Settings", "시스템 설정 열기"))
            onClicked: root.presenter.open(root.row.pane)
        }
        T.Button {
            id: ignoreButton
            objectName: "ignoreMenu"
            visible: root.row.canIgnore
            padding: KV.space.s1
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            focusPolicy: Qt.StrongFocus
            Accessible.name: Lang.t("Ignore this check", "이 점검 무시")
            contentItem: RowLayout {
                spacing: KV.space.s1
                Text {
                    text: Lang.t("Ignore", "무시")
                    font: KV.type.label
                    color: ignoreButton.hovered ? KV.color.ink : KV.color.ink2
                }
                Chevron { open: ignoreMenu.visible }
            }
            background: HoverFill { radius: KV.radius.sm }
            onClicked: ignoreMenu.open()
            C.Menu {
                id: ignoreMenu
                y: ignoreButton.height
                Repeater {
                    model: root.presenter.ignoreChoices
                    delegate: C.MenuItem {
                        required property int index
                        required property string modelData
                        text: modelData
                        font: KV.type.label
                        onTriggered: root.presenter.ignore(root.row.ruleId, index)
                    }
                }
            }
        }
        Text {
            visible: root.row.adminFix
            Layout.fillWidth: true
            text: Lang.words(Lang.t("Changing this needs an administrator.", "바꾸려면 관리자 권한이 필요합니다."))
            font: KV.type.caption
            color: KV.color.ink3
            wrapMode: Text.WordWrap
        }
    }
    Caption {
        Layout.fillWidth: true
        text: Lang.words(Lang.t("Kelvra Vima changes nothing here. This is the command it read the state with:",
                                "Kelvra Vima는 여기서 아무것도 바꾸지 않습니다. 상태를 읽은 명령은 다음과 같습니다."))
    }
    Mono { text: root.row.shell }
    Caption {
        visible: root.row.nist !== ""
        Layout.fillWidth: true
        text: root.row.nist
    }
}
