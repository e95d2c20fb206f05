import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Protection

// The Protection place: the feature's intro until the first report, then
// the report page.
Item {
    id: root
    // The application model; the presenter reads it.
    property alias model: presenter.model
    readonly property alias presenter: presenter
    // The hero's button answers Return while it is shown; the window's round
    // button must then leave Return alone, or one key press would also
    // remove threats.
    readonly property bool takesReturn: presenter.heroTakesReturn
    // Asks the window to open the settings window (on the tab the presenter
    // chose).
    signal settingsRequested()

    implicitWidth: 980
    implicitHeight: 720

    CheckupPresenter {
        id: presenter
        onSettingsRequested: root.settingsRequested()
    }

    // Each face is made only while it shows: the cards of a report never
    // shown held up the intro's first frame.
    Loader {
        anchors.fill: parent
        active: !presenter.hasReport
        sourceComponent: Component {
            CheckupIntro { presenter: root.presenter }
        }
    }
    Loader {
        anchors.fill: parent
        active: presenter.hasReport
        sourceComponent: reportPage
    }

    Component {
        id: reportPage
        Page {
            id: page
            objectName: "reportPage"
            anchors.fill: parent
            visible: presenter.hasReport

            // The card a scroll request names; unknown names scroll nowhere.
            readonly property var targets: ({ threats: threatsCard, privacy: privacyCard, permissions: permissionsCard })
            property string pending: ""

            function request(target) {
                if (target === "" || !visible) return
                pending = target
                Qt.callLater(scrollNow)
            }
            // Lays the cards out first: a request made as the page appears would
            // otherwise scroll to offsets from before the report was placed.
            function scrollNow() {
                const target = pending
                if (target === "") return
                pending = ""
                const card = targets[target]
                if (card && card.visible) {
                    card.parent.ensurePolished()
                    const flick = page.contentItem
                    const y = card.mapToItem(flick.contentItem, 0, 0).y
                    flick.contentY = Math.max(0, Math.min(y, flick.contentHeight - flick.height))
                }
                presenter.scrolled()
            }
            Connections {
                target: presenter
                function onScrollTargetChanged() { page.request(presenter.scrollTarget) }
            }
            onVisibleChanged: request(presenter.scrollTarget)
            Component.onCompleted: request(presenter.scrollTarget)

            Item { implicitHeight: KV.space.s16 }
            FailureBar { presenter: root.presenter }
            StopNote {
                Layout.fillWidth: true
                note: presenter.stopNote
                onDismiss: presenter.dismissStopNote()
            }
            CheckupHero { objectName: "hero"; presenter: root.presenter }
            ThreatsCard {
                id: threatsCard
                objectName: "threats"
                visible: presenter.hasThreats
                presenter: root.presenter
            }
            Card {
                objectName: "fixFirst"
                visible: presenter.topFixes.count > 0
                padding: KV.space.s5
                Heading { Layout.fillWidth: true; text: Lang.t("Fix these first", "먼저 고칠 항목") }
                Repeater {
                    model: presenter.topFixes
                    delegate: RuleRow {
                        required property var model
                        presenter: root.presenter
                        row: model
                    }
                }
            }
            Repeater {
                model: presenter.categories
                delegate: RuleCard {
                    required property var model
                    presenter: root.presenter
                    title: model.title
                    countLine: model.countLine
                    updates: model.updates
                    rows: model.rows
                }
            }
            PrivacyCard {
                id: privacyCard
                objectName: "privacy"
                visible: presenter.showPrivacy
                presenter: root.presenter
            }
            PermissionsCard {
                id: permissionsCard
                objectName: "permissions"
                visible: presenter.permissionState !== "none"
                presenter: root.presenter
            }
            CrossSellCard {
                objectName: "crossSell"
                visible: presenter.showCrossSell
                title: presenter.crossSellTitle
                body: presenter.crossSellBody
                onLearnMore: presenter.learnMore()
            }
            Caption {
                objectName: "footnote"
                Layout.fillWidth: true
                text: Lang.words(Lang.t("Checks run on this Mac and only read. Rules are derived from the NIST macOS Security Compliance Project (CC BY 4.0). The score starts at 100 and loses points for what is found: a known malware pattern 100, disk space under 100 GB 20, a macOS update not installed 20, unused apps, no Full Disk Access and no Smart Vima in a week 10 each, a Trash over 2 GB and a week without restarting 5 each, and each failed setting 1 to 3 by severity. Ignored checks and checks that could not run cost nothing.",
                                        "점검은 이 맥에서만 실행하며 읽기만 합니다. 규칙은 NIST macOS 보안 규정 준수 프로젝트(CC BY 4.0)에서 파생했습니다. 점수는 100에서 시작해 찾은 것만큼 깎입니다: 알려진 악성 패턴 100, 여유 공간 100GB 미만 20, 설치하지 않은 macOS 업데이트 20, 사용하지 않는 앱·전체 디스크 접근 없음·일주일간 스마트 비마 안 함 각 10, 2GB가 넘는 휴지통·일주일간 재시동 안 함 각 5, 불합격 설정은 심각도에 따라 1~3. 무시한 점검과 확인하지 못한 점검은 깎지 않습니다."))
            }
            Item { implicitHeight: KV.space.s16 }
        }
    }
}
