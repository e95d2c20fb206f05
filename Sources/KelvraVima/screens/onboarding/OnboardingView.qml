import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// The first-run flow in the main window's card: one page per step, chosen
// by the presenter from the model's step number. Everything shown and done
// goes through `presenter`.
Item {
    id: root
    property var presenter: null
    readonly property string page: presenter ? presenter.page : ""

    implicitWidth: 1200
    implicitHeight: 720

    Loader {
        id: pages
        objectName: "pages"
        anchors.fill: parent
        focus: true
        sourceComponent: ({
            terms: terms, access: access, video: video,
            consent: consent, tour: tour, newsletter: newsletter
        })[root.page] || null
    }

    Component {
        id: terms
        OnboardFrame {
            objectName: "terms"
            title: root.presenter.title
            text: root.presenter.text
            art: Component { ModuleArt { place: "overview"; size: 300 } }
            RowLayout {
                Layout.topMargin: 10
                Layout.preferredWidth: 520
                spacing: KV.space.s3
                TickBox {
                    objectName: "agree"
                    Layout.alignment: Qt.AlignTop
                    // On the centre of the sentence's first line.
                    Layout.topMargin: Math.max(0, (agreement.contentHeight / Math.max(1, agreement.lineCount)
                                                   - implicitHeight) / 2)
                    label: Lang.t("I agree to the Terms of Use and have read the Privacy Policy",
                                  "이용 약관에 동의하며 개인정보 처리방침을 확인했습니다")
                    checked: root.presenter.agreed
                    onToggled: root.presenter.agreed = checked
                }
                Text {
                    id: agreement
                    objectName: "agreement"
                    Layout.fillWidth: true
                    // The sentence's two Markdown links, as links this text
                    // draws in the accent colour.
                    text: root.presenter.agreement
                          .replace(/\[([^\]]*)\]\(([^)]*)\)/g, '<a href="$2">$1</a>')
                    textFormat: Text.StyledText
                    font: KV.font(KV.type.label.pixelSize, Font.DemiBold)
                    color: KV.color.ink
                    linkColor: KV.color.accent
                    wrapMode: Text.Wrap
                    onLinkActivated: (link) => Qt.openUrlExternally(link)
                }
            }
            bar: Component {
                RowLayout {
                    SecondaryButton {
                        objectName: "quit"
                        text: Lang.t("Quit", "종료")
                        onClicked: root.presenter.quit()
                    }
                    Item { Layout.fillWidth: true }
                    PrimaryPill {
                        objectName: "next"
                        text: Lang.t("Next", "다음")
                        enabled: root.presenter.nextEnabled
                        // Besides the pill's own disabled look, at half that
                        // again in light mode; on the dark ground that half
                        // would leave the button all but gone.
                        opacity: enabled ? 1 : KV.dark ? 0.45 : 0.5 * 0.45
                        // Faded as one picture: a label faded apart from
                        // its fill sinks into it.
                        layer.enabled: !enabled
                        onClicked: root.presenter.next()
                    }
                }
            }
            Shortcut {
                sequences: ["Return", "Enter"]
                onActivated: root.presenter.next()
            }
        }
    }

    Component {
        id: access
        OnboardFrame {
            objectName: root.presenter.granted ? "accessGranted" : "accessRequest"
            title: root.presenter.title
            text: root.presenter.text
            art: root.presenter.granted ? grantedArt : requestArt
            Component {
                id: grantedArt
                ModuleArt { place: "cleanup"; size: 280 }
            }
            Component {
                id: requestArt
                ColumnLayout {
                    spacing: 14
                    Tagline {
                        Layout.alignment: Qt.AlignHCenter
                        text: Lang.t("Fuller system protection", "더 완전한 시스템 보호")
                    }
                    RowLayout {
                        Layout.alignment: Qt.AlignHCenter
                        spacing: 14
                        Tagline { text: Lang.t("More junk found", "더 많은 정크 검출") }
                        Tagline { text: Lang.t("Every file in reach", "모든 파일 관리") }
                    }
                    ModuleArt {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: KV.space.s5
                        place: "cleanup"
                        size: 260
                    }
                }
            }
            Text {
                objectName: "caption"
                visible: !root.presenter.granted
                Layout.preferredWidth: 520
                text: Lang.words(root.presenter.accessCaption)
                font: KV.type.caption
                color: KV.color.ink3
                wrapMode: Text.Wrap
            }
            bar: root.presenter.granted ? grantedBottom : requestBottom
            Component {
                id: requestBottom
                RowLayout {
                    spacing: KV.space.s6
                    Item { Layout.fillWidth: true }
                    SecondaryButton {
                        objectName: "skip"
                        text: Lang.t("Skip for Now", "지금은 건너뛰기")
                        onClicked: root.presenter.skipAccess()
                    }
                    PrimaryPill {
                        objectName: "allow"
                        enabled: root.presenter.canAllow
                        text: root.presenter.allowTitle
                        onClicked: root.presenter.allowAccess()
                    }
                }
            }
            Component {
                id: grantedBottom
                RowLayout {
                    Item { Layout.fillWidth: true }
                    PrimaryPill {
                        objectName: "begin"
                        text: Lang.t("Begin", "시작")
                        onClicked: root.presenter.begin()
                    }
                }
            }
            Shortcut {
                sequences: ["Return", "Enter"]
                onActivated: root.presenter.granted ? root.presenter.begin() : root.presenter.allowAccess()
            }
        }
    }

    Component {
        id: video
        IntroVideo { presenter: root.presenter }
    }
    Component {
        id: consent
        ConsentStep { presenter: root.presenter }
    }
    Component {
        id: tour
        TourStep { presenter: root.presenter }
    }
    Component {
        id: newsletter
        NewsletterStep { presenter: root.presenter }
    }
}
