import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// Cloud Cleanup: per cloud provider, the files this Mac keeps a copy of,
// ticked for unsyncing by the window's main button.
Item {
    id: root
    // CloudPresenter.
    property QtObject presenter

    implicitWidth: 980
    implicitHeight: 720

    Loader {
        anchors.fill: parent
        sourceComponent: root.presenter && root.presenter.face === "results" ? results : intro
    }

    Component {
        id: intro
        ModuleIntro {
            place: "cloud"
            title: Lang.t("Cloud Cleanup", "클라우드 정리")
            line: Lang.t("Keep cloud storage in order and give this Mac its space back.",
                         "클라우드 저장 공간을 정돈하고 이 맥의 공간을 되찾으세요.")
            rows: [
                { icon: "cloud", text: "iCloud Drive" },
                { icon: "cloud", text: "Google Drive" },
                { icon: "cloud", text: "OneDrive" },
                { icon: "cloud", text: "Dropbox" }
            ]
            Busy {
                objectName: "busy"
                visible: !!root.presenter && root.presenter.busy
                sentence: Lang.t("Looking through your cloud folders...", "클라우드 폴더를 살피는 중...")
            }
        }
    }

    Component {
        id: results
        Item {
            ColumnLayout {
                anchors.fill: parent
                anchors.leftMargin: KV.space.s8
                anchors.rightMargin: KV.space.s8
                anchors.topMargin: KV.space.s16
                anchors.bottomMargin: 76
                spacing: KV.space.s3

                InlineBar {
                    objectName: "note"
                    Layout.fillWidth: true
                    visible: root.presenter.hasNote
                    icon: "cloud"
                    tone: "neutral"
                    sentence: root.presenter.note
                    button: Lang.t("Dismiss", "닫기")
                    onAction: root.presenter.dismissNote()
                }
                EmptyState {
                    objectName: "empty"
                    visible: root.presenter.empty
                    Layout.fillHeight: false
                    // In line with the note above it.
                    inset: 0
                    icon: "cloud"
                    title: Lang.t("No cloud folders on this Mac", "이 맥에 클라우드 폴더가 없습니다")
                    sentence: Lang.t("iCloud Drive, Google Drive, OneDrive and Dropbox show here once their app keeps files on this Mac.",
                                     "iCloud Drive, Google Drive, OneDrive, Dropbox 앱이 이 맥에 파일을 두면 여기에 나타납니다.")
                    button: Lang.t("Scan again", "다시 스캔")
                    onAction: root.presenter.scanAgain()
                }
                ListView {
                    id: cards
                    objectName: "cards"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    spacing: KV.space.s4
                    model: root.presenter.providers
                    ScrollBar.vertical: Scroller {}
                    delegate: ProviderCard {
                        width: cards.width - KV.space.s4
                        presenter: root.presenter
                        title: model.name
                        total: model.total
                        hasFiles: model.hasFiles
                        rows: model.rows
                    }
                    footer: Caption {
                        width: cards.width - KV.space.s4
                        topPadding: cards.count > 0 ? KV.space.s4 : 0
                        text: Lang.words(Lang.t("Unsync removes the copy on this Mac and keeps the file in the cloud; it downloads again when you open it. Files that exist only in the cloud are not listed: Kelvra Vima does not sign in to your cloud accounts.",
                                                "동기화 해제는 이 맥의 사본만 지우고 파일은 클라우드에 남깁니다. 열면 다시 내려받습니다. 클라우드에만 있는 파일은 보이지 않습니다. Kelvra Vima는 클라우드 계정에 로그인하지 않습니다."))
                    }
                }
            }
        }
    }
}
