import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// The Applications place: the intro, the listing, the empty face, the
// application browser or the pane of one item section, as the presenter
// says. The removal is the window's main button.
Item {
    id: root
    // AppsPresenter.
    property QtObject presenter

    implicitWidth: 980
    implicitHeight: 720

    Loader {
        anchors.fill: parent
        sourceComponent: {
            switch (root.presenter ? root.presenter.face : "intro") {
            case "loading": return loading
            case "empty": return empty
            case "items": return items
            case "browser": return browser
            default: return intro
            }
        }
    }

    Component {
        id: intro
        ModuleIntro {
            place: "apps"
            title: Lang.t("Applications", "응용 프로그램")
            line: Lang.t("Stay in charge of your apps: remove them whole, with what they leave behind.",
                         "앱을 직접 관리하세요. 앱과 앱이 남긴 파일까지 통째로 제거합니다.")
            rows: [
                { icon: "app-window", text: Lang.t("App Uninstaller", "앱 제거 프로그램") },
                { icon: "clock", text: Lang.t("Unused Apps", "사용하지 않는 앱") },
                { icon: "files", text: Lang.t("File Leftovers", "남은 파일") }
            ]
        }
    }

    Component {
        id: loading
        Item {
            Busy {
                x: KV.space.s10
                y: KV.space.s10
                sentence: Lang.t("Listing the apps in your Applications folders", "응용 프로그램 폴더의 앱 목록을 만드는 중")
            }
        }
    }

    Component {
        id: empty
        ColumnLayout {
            spacing: 0
            // The item sections are reached from here too when no app was
            // found.
            SectionPicker {
                objectName: "emptySection"
                Layout.topMargin: 60
                Layout.leftMargin: KV.space.s8
                presenter: root.presenter
            }
            ResultCard {
                Layout.leftMargin: KV.space.s8
                Layout.rightMargin: KV.space.s8
                visible: root.presenter.hasResult
                result: root.presenter.result
                canUndo: root.presenter.canUndo
                batch: root.presenter.resultBatch
                lastBatch: root.presenter.lastBatch
                onUndo: root.presenter.undo()
                onDismiss: root.presenter.dismissResult()
            }
            EmptyState {
                icon: "app-window"
                title: Lang.t("No apps found", "앱을 찾지 못했습니다")
                sentence: Lang.t("No apps that can be removed are in your Applications folders.",
                                 "응용 프로그램 폴더에 제거할 수 있는 앱이 없습니다.")
                button: Lang.t("Look again", "다시 찾기")
                onAction: root.presenter.lookAgain()
            }
        }
    }

    Component {
        id: browser
        ColumnLayout {
            spacing: 0
            RowLayout {
                Layout.topMargin: 60
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0
                ColumnLayout {
                    objectName: "appList"
                    // 368 wide with its insets.
                    Layout.fillWidth: false
                    Layout.preferredWidth: 368 - KV.space.s8 - KV.space.s4
                    Layout.maximumWidth: 368 - KV.space.s8 - KV.space.s4
                    Layout.leftMargin: KV.space.s8
                    Layout.rightMargin: KV.space.s4
                    Layout.fillHeight: true
                    spacing: KV.space.s3
                    FieldChrome {
                        icon: "search"
                        label: Lang.t("Search apps", "앱 검색")
                        placeholderText: Lang.t("Search apps", "앱 검색")
                        text: root.presenter.query
                        onTextChanged: root.presenter.query = text
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: KV.space.s2
                        SectionPicker {
                            Layout.fillWidth: true
                            Layout.maximumWidth: implicitWidth
                            presenter: root.presenter
                        }
                        Chip {
                            title: Lang.t("Largest", "큰 순서")
                            selected: root.presenter.largest
                            onClicked: root.presenter.largest = !root.presenter.largest
                        }
                    }
                    ListView {
                        id: list
                        objectName: "appRows"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        spacing: KV.space.s1
                        model: root.presenter.apps
                        ScrollBar.vertical: Scroller {}
                        header: Item {
                            width: list.width
                            height: list.count === 0 ? sentence.implicitHeight + KV.space.s3 : 0
                            Caption {
                                id: sentence
                                objectName: "emptySentence"
                                y: KV.space.s3
                                width: parent.width
                                visible: list.count === 0
                                text: Lang.words(root.presenter.emptySentence)
                            }
                        }
                        delegate: AppRow {
                            required property string name
                            required property string subtitle
                            required property string path
                            required property bool selected
                            width: list.width
                            title: name
                            line: subtitle
                            chosen: selected
                            onClicked: root.presenter.select(path)
                        }
                    }
                }
                Rectangle {
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true
                    color: KV.color.rule
                }
                DetailColumn {
                    objectName: "detailColumn"
                    // Its own width follows the row's, never the reverse.
                    Layout.preferredWidth: 1
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    presenter: root.presenter
                }
            }
            ConfirmBar { items: root.presenter.appSelection }
        }
    }

    Component {
        id: items
        ExtraPane { presenter: root.presenter }
    }
}
