import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// A development page, not part of the product: every control and component
// in each of its states, for screenshots.
Rectangle {
    id: page
    implicitWidth: 1040
    implicitHeight: column.implicitHeight + 64
    color: KV.color.groundSubtle

    component Section: Text {
        Layout.topMargin: 12
        font: KV.type.title
        color: KV.color.ink
    }
    component Note: Text {
        font: KV.type.caption
        color: KV.color.ink3
    }

    ColumnLayout {
        id: column
        x: 32
        y: 32
        width: page.width - 64
        spacing: 16

        Section { text: "Colours" }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: ["ground", "groundSubtle", "groundSunken", "card", "ink", "ink2", "ink3", "rule", "ruleStrong",
                        "field", "solid", "solidHover", "onSolid", "accent", "accentSoft", "good", "goodSoft", "warn",
                        "warnSoft", "bad", "badSoft", "bloom1", "bloom2", "bloom3"]
                delegate: Column {
                    spacing: 4
                    width: 112
                    Rectangle {
                        width: 112
                        height: 40
                        radius: KV.radius.sm
                        color: KV.color[modelData]
                        border.width: 1
                        border.color: KV.color.rule
                    }
                    Note { text: modelData }
                }
            }
        }

        Section { text: "Type" }
        Repeater {
            model: KV.textStyles
            delegate: Text {
                text: modelData.name + " " + modelData.size + " · 정리할 항목 12,345개"
                font: KV.type[modelData.name]
                color: KV.color.ink
            }
        }
        Heading { text: "heading() 제목" }
        Caption { Layout.fillWidth: true; text: "caption() wraps onto as many lines as it needs and is never cut: " + "a long line of caption text ".repeat(6) }

        Section { text: "Pill" }
        GridLayout {
            columns: 6
            columnSpacing: 16
            rowSpacing: 12
            Repeater {
                model: [
                    { kind: "solid", large: false }, { kind: "outline", large: false }, { kind: "accent", large: false },
                    { kind: "solid", large: true }, { kind: "outline", large: true }, { kind: "accent", large: true }
                ]
                delegate: ColumnLayout {
                    Layout.alignment: Qt.AlignTop
                    spacing: 8
                    Note { text: modelData.kind + (modelData.large ? " large" : "") }
                    Pill { kind: modelData.kind; large: modelData.large; text: "Rest" }
                    Pill { kind: modelData.kind; large: modelData.large; text: "Hovered"; previewHot: true }
                    Pill { kind: modelData.kind; large: modelData.large; text: "Pressed"; down: true }
                    Pill { kind: modelData.kind; large: modelData.large; text: "Disabled"; enabled: false; previewHot: true }
                    Pill { kind: modelData.kind; large: modelData.large; text: "모두 정리하기" }
                }
            }
        }

        Section { text: "Icon, IconButton, HoverFill, Chevron" }
        RowLayout {
            spacing: 16
            Repeater {
                model: ["search", "trash-2", "shield-check", "circle-check", "triangle-alert", "octagon-x", "info", "sparkles", "folder", "inbox", "no-such-icon"]
                delegate: Icon { name: modelData; color: KV.color.ink2 }
            }
            IconButton { icon.name: "x"; label: "Close" }
            IconButton { icon.name: "search"; label: "Search"; Component.onCompleted: background.children[0].previewOver = true }
            Item {
                implicitWidth: 120
                implicitHeight: 32
                HoverFill { selected: true }
                Text { anchors.centerIn: parent; text: "selected"; font: KV.type.label; color: KV.color.accent }
            }
            Chevron { open: false }
            Chevron { open: true }
        }

        Section { text: "StopButton, Chip, Tag" }
        RowLayout {
            spacing: 12
            StopButton {}
            Chip { title: "All"; selected: true }
            Chip { title: "Large files" }
            Chip { title: "오래된 파일" }
            Tag { text: "Safe"; color: KV.color.good }
            Tag { text: "Review"; color: KV.color.warn }
            Tag { text: "Threat"; color: KV.color.bad }
            Tag { text: "로그인 항목"; color: KV.color.ink2 }
        }

        Section { text: "Mono, FieldChrome" }
        Mono { text: "defaults read /Library/Preferences/com.apple.alf globalstate; launchctl print-disabled system | grep -v '=> enabled' | sort | uniq -c | head -n 40 && echo done" }
        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            FieldChrome { icon: "search"; placeholderText: "Search applications"; label: "Search" }
            FieldChrome { placeholderText: "No icon"; label: "Name" }
            FieldChrome { icon: "search"; text: "Focused field"; label: "Focused"; Component.onCompleted: field.forceActiveFocus() }
        }

        Section { text: "Card, StateCircle, ScoreRing" }
        RowLayout {
            Layout.fillWidth: true
            spacing: 24
            Card {
                Layout.preferredWidth: 300
                Heading { text: "A card" }
                Text {
                    Layout.fillWidth: true
                    text: "Cards hold a column of content on a rounded panel with the card shadow."
                    font: KV.type.body
                    color: KV.color.ink2
                    wrapMode: Text.WordWrap
                }
            }
            StateCircle { icon: "shield-check"; color: KV.color.good; soft: KV.color.goodSoft }
            StateCircle { icon: "triangle-alert"; color: KV.color.warn; soft: KV.color.warnSoft }
            StateCircle { icon: "octagon-x"; color: KV.color.bad; soft: KV.color.badSoft }
            ScoreRing { score: null; size: 120; font: KV.type.title }
            ScoreRing { score: 0; size: 120; font: KV.type.title }
            ScoreRing { score: 72; color: KV.color.good; size: 120; font: KV.type.title }
            ScoreRing { score: 100; color: KV.color.good; size: 120; font: KV.type.title }
        }

        Section { text: "Hero" }
        Hero {
            ring: 72
            color: KV.color.good
            big: "72"
            word: "Good"
            sentence: "Your Mac is in good shape. Two items could use a look when you have a moment."
            Pill { text: "Run checkup"; large: true }
        }
        Hero {
            icon: "circle-check"
            color: KV.color.good
            soft: KV.color.goodSoft
            big: "4.2 GB"
            word: "to clean"
            sentence: "Caches, logs and leftovers of removed applications."
            Pill { text: "Clean"; large: true }
        }
        Hero {
            icon: "triangle-alert"
            color: KV.color.warn
            soft: KV.color.warnSoft
            big: "위협 2개 발견"
            sentence: "홈 폴더에서 알려진 악성 코드 두 개를 찾았습니다. 휴지통으로 옮기면 다음 로그인부터 실행되지 않습니다."
            Pill { text: "휴지통으로 옮기기"; large: true }
        }

        Section { text: "FindingRow" }
        Card {
            FindingRow {
                id: closedRow
                icon: "triangle-alert"
                color: KV.color.warn
                sentence: "The firewall is off"
                trailing: "Network"
                onToggle: open = !open
            }
            FindingRow {
                icon: "circle-check"
                color: KV.color.good
                sentence: "FileVault encrypts the startup disk"
                open: true
                onToggle: open = !open
                Text { text: "Checked with:"; font: KV.type.caption; color: KV.color.ink3 }
                Mono { text: "fdesetup status" }
            }
            FindingRow {
                icon: "info"
                sentence: "자동 업데이트가 꺼져 있어 보안 업데이트가 늦게 설치될 수 있습니다. 설정에서 자동 업데이트를 켜 두는 것이 좋습니다."
                onToggle: open = !open
            }
        }

        Section { text: "InlineBar" }
        InlineBar { icon: "circle-check"; tone: "good"; sentence: "All protections are on."; button: "Details" }
        InlineBar { icon: "triangle-alert"; tone: "warn"; sentence: "Full Disk Access is needed to check everything."; button: "Open Settings" }
        InlineBar { icon: "octagon-x"; tone: "bad"; sentence: "Two threats were found in your home folder."; button: "Review" }
        InlineBar { icon: "info"; tone: "neutral"; sentence: "검사가 중지되었습니다. 이전 결과가 그대로 표시됩니다. 다시 검사하려면 검사 시작을 누르세요."; button: "닫기" }

        Section { text: "Busy" }
        Busy { sentence: "Scanning 1,204 of 5,000 items…" }
        Busy { sentence: "항목 5,000개 중 1,204개 검사 중…" }

        Section { text: "EmptyState" }
        Card {
            padding: 0
            Layout.preferredHeight: 260
            EmptyState {
                icon: "inbox"
                title: "Nothing to clean"
                sentence: "Scan again later: caches and logs grow back as you use your Mac."
                button: "Scan again"
            }
        }
    }
}
