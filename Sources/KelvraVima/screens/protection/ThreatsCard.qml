import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Protection

// The last known-threat scan: what matched, what to do about it, what was
// read, and browser settings that point at a known hijacker.
Card {
    id: root
    property CheckupPresenter presenter

    padding: KV.space.s5

    component Wrapped: Text {
        Layout.fillWidth: true
        font: KV.type.body
        color: KV.color.ink
        wrapMode: Text.WordWrap
    }
    component Scope: ColumnLayout {
        Layout.fillWidth: true
        spacing: KV.space.s2
        Wrapped { text: Lang.words(root.presenter.scopeSentence); color: KV.color.ink2 }
        Caption { Layout.fillWidth: true; visible: text !== ""; text: Lang.words(root.presenter.downloadsNote) }
        Caption { Layout.fillWidth: true; text: Lang.words(root.presenter.patternList) }
    }

    RowLayout {
        Layout.fillWidth: true
        Heading { Layout.fillWidth: true; text: Lang.t("Known threats", "알려진 위협") }
        Text { text: root.presenter.patternCount; font: KV.type.label; color: KV.color.ink3 }
    }
    Text {
        visible: root.presenter.threatNote !== ""
        Layout.fillWidth: true
        text: Lang.words(root.presenter.threatNote)
        font: KV.type.label
        color: KV.color.ink
        wrapMode: Text.WordWrap
    }

    FindingRow {
        visible: root.presenter.threatState === "off" || root.presenter.threatState === "partial"
        icon: "circle-alert"
        color: KV.color.ink3
        sentence: root.presenter.threatSentence
        open: root.presenter.openKeys.indexOf("threat-off") >= 0
        onToggle: root.presenter.toggle("threat-off")
        Wrapped { text: Lang.words(root.presenter.threatReason) }
        Pill {
            kind: "outline"
            text: Lang.t("Run checkup again", "다시 점검")
            onClicked: root.presenter.runCheckup()
        }
    }

    // Every match found, also by a scan that stopped early: the window's
    // Remove button acts on them, so none may be hidden here.
    Repeater {
        model: root.presenter.threats
        delegate: FindingRow {
            id: matchRow
            required property var model
            required property int index
            readonly property bool malware: model.kind === "malware"
            objectName: model.key
            icon: model.icon
            color: Tones.color(model.tone)
            sentence: model.sentence
            open: root.presenter.openKeys.indexOf(model.key) >= 0
            onToggle: root.presenter.toggle(model.key)

            RowLayout {
                Layout.fillWidth: true
                Tag { text: matchRow.model.tag; color: Tones.color(matchRow.model.tagTone) }
                Item { Layout.fillWidth: true }
            }
            Wrapped { text: Lang.words(matchRow.model.typeDetail) }
            Wrapped { text: Lang.words(matchRow.model.advice) }
            Caption { Layout.fillWidth: true; visible: text !== ""; text: matchRow.model.startsFrom }
            Mono { text: matchRow.model.path }
            RowLayout {
                spacing: KV.space.s3
                Pill {
                    kind: matchRow.malware ? "solid" : "outline"
                    text: Lang.t("Move to Trash", "휴지통으로 옮기기")
                    onClicked: root.presenter.trashThreat(matchRow.index)
                }
                Pill {
                    objectName: "revealButton"
                    kind: "outline"
                    text: Lang.t("Show in Finder", "Finder에서 보기")
                    onClicked: root.presenter.revealThreat(matchRow.index)
                }
            }
            RevealNote {
                revealer: root.presenter.revealer
                path: matchRow.model.path
            }
            Caption { Layout.fillWidth: true; text: matchRow.model.patternLine }
        }
    }
    // What a scan that failed in part read still counts.
    Scope { visible: root.presenter.threatState === "matches" || root.presenter.threatState === "partial" }

    FindingRow {
        visible: root.presenter.threatState === "clean"
        icon: "circle-check"
        color: KV.color.good
        sentence: Lang.t("Nothing matches a known Mac threat pattern", "알려진 맥 위협 패턴과 일치하는 항목이 없습니다")
        open: root.presenter.openKeys.indexOf("threat-none") >= 0
        onToggle: root.presenter.toggle("threat-none")
        Scope {}
    }

    Repeater {
        model: root.presenter.homepages
        delegate: FindingRow {
            id: pageRow
            required property var model
            required property int index
            icon: "shield-alert"
            color: KV.color.bad
            sentence: model.sentence
            open: root.presenter.openKeys.indexOf(model.key) >= 0
            onToggle: root.presenter.toggle(model.key)

            RowLayout {
                Layout.fillWidth: true
                Tag { text: pageRow.model.tag; color: KV.color.warn }
                Item { Layout.fillWidth: true }
            }
            Wrapped { text: Lang.words(pageRow.model.typeDetail) }
            Caption { text: pageRow.model.label }
            Mono { text: pageRow.model.value }
            Pill {
                kind: "solid"
                text: Lang.t("Put the browser's default back", "브라우저 기본값으로 되돌리기")
                onClicked: root.presenter.fixHomepage(pageRow.index)
            }
            Caption {
                Layout.fillWidth: true
                text: Lang.words(Lang.t("A copy of the settings file goes to the Trash first. Close the browser before fixing.",
                                        "먼저 설정 파일의 사본을 휴지통에 넣습니다. 고치기 전에 브라우저를 닫으세요."))
            }
        }
    }
}
