import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// Durer Oded: what fills one folder at a time, as bubbles or as a list
// largest first. Measuring and removing are the model's; the Remove and
// Scan are the window's main button.
Item {
    id: root
    // SpaceLensPresenter.
    property QtObject presenter

    implicitWidth: 980
    implicitHeight: 720

    Loader {
        anchors.fill: parent
        sourceComponent: root.presenter && root.presenter.face === "folder" ? folderPage : intro
    }

    Component {
        id: intro
        ModuleIntro {
            place: "spaceLens"
            title: "Durer Oded"
            line: Lang.t("See what fills your disk the most and free space fast.",
                         "디스크를 가장 많이 차지하는 것을 보고 빠르게 공간을 비우세요.")
            rows: [
                { icon: "folder-tree", text: Lang.t("Large Folders Overview", "큰 폴더 한눈에 보기") },
                { icon: "eye", text: Lang.t("Hidden Files Uncovered", "숨은 파일까지 표시") }
            ]
        }
    }

    Component {
        id: folderPage
        Item {
            ColumnLayout {
                anchors.fill: parent
                anchors.leftMargin: KV.space.s8
                anchors.rightMargin: KV.space.s8
                anchors.topMargin: KV.space.s16
                anchors.bottomMargin: 76
                spacing: KV.space.s3

                RowLayout {
                    objectName: "header"
                    Layout.fillWidth: true
                    // As tall without Back as with it, so that what is below
                    // stays in place from folder to folder.
                    Layout.minimumHeight: back.implicitHeight
                    spacing: KV.space.s3
                    IconButton {
                        id: back
                        objectName: "back"
                        visible: root.presenter.showsBack
                        icon.name: "chevron-left"
                        label: Lang.t("Back", "뒤로")
                        size: KV.size.icon
                        box: 28
                        onClicked: root.presenter.back()
                    }
                    Text {
                        objectName: "folderTitle"
                        Layout.fillWidth: true
                        // The row places its parts on whole points: a width
                        // rounded down would cut a path that fits.
                        Layout.preferredWidth: Math.ceil(implicitWidth)
                        Layout.maximumWidth: Math.ceil(implicitWidth)
                        text: root.presenter.title
                        font: KV.type.heading
                        color: KV.color.ink
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                    }
                    Item { Layout.fillWidth: true }
                    Busy {
                        Layout.fillWidth: false
                        visible: root.presenter.busy
                        sentence: Lang.t("Measuring folders...", "폴더 크기 재는 중...")
                    }
                    Caption {
                        objectName: "purgeable"
                        visible: root.presenter.purgeable !== ""
                        text: root.presenter.purgeable
                        wrapMode: Text.NoWrap
                        palette.toolTipBase: KV.color.card
                        palette.toolTipText: KV.color.ink
                        palette.dark: KV.color.rule
                        ToolTip.visible: purgeableHover.hovered
                        ToolTip.text: Lang.t("Space macOS can free by itself, such as local snapshots. Performance, Free Up Purgeable Space frees it now.",
                                             "로컬 스냅숏처럼 macOS가 스스로 비울 수 있는 공간입니다. 성능의 퍼지 가능 공간 비우기로 지금 비울 수 있습니다.")
                        HoverHandler { id: purgeableHover }
                    }
                }

                ResultCard {
                    objectName: "resultCard"
                    Layout.fillWidth: true
                    visible: root.presenter.hasResult
                    result: root.presenter.result
                    canUndo: root.presenter.canUndo
                    batch: root.presenter.resultBatch
                    lastBatch: root.presenter.lastBatch
                    onUndo: root.presenter.undo()
                    onDismiss: root.presenter.dismissResult()
                }

                // The Bubbles/List switch.
                Rectangle {
                    objectName: "faceSwitch"
                    implicitWidth: 160
                    implicitHeight: KV.size.controlSm - KV.space.s1
                    radius: KV.radius.sm
                    color: KV.color.groundSunken
                    Row {
                        anchors.fill: parent
                        anchors.margins: 2
                        Repeater {
                            model: [
                                { bubbles: true, title: Lang.t("Bubbles", "버블") },
                                { bubbles: false, title: Lang.t("List", "목록") }
                            ]
                            delegate: Rectangle {
                                required property var modelData
                                readonly property bool on: root.presenter.bubbles === modelData.bubbles
                                width: parent.width / 2
                                height: parent.height
                                radius: KV.radius.sm - 1
                                color: on ? KV.color.card : "transparent"
                                Accessible.role: Accessible.RadioButton
                                Accessible.name: modelData.title
                                Accessible.checked: on
                                Text {
                                    anchors.centerIn: parent
                                    text: modelData.title
                                    font: KV.type.label
                                    color: on ? KV.color.ink : KV.color.ink2
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: root.presenter.bubbles = modelData.bubbles
                                }
                            }
                        }
                    }
                }

                BubbleMap {
                    objectName: "bubbleMap"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: root.presenter.bubbles
                    presenter: root.presenter
                }
                ListView {
                    id: list
                    objectName: "lensList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: !root.presenter.bubbles
                    clip: true
                    spacing: KV.space.s1
                    model: root.presenter.items
                    ScrollBar.vertical: Scroller {}
                    delegate: LensRow {
                        width: list.width
                        presenter: root.presenter
                        path: model.path
                        title: model.name
                        folder: model.folder
                        sizeText: model.sizeText
                        ticked: model.ticked
                        bytes: model.bytes
                    }
                }

                Caption {
                    Layout.fillWidth: true
                    text: Lang.words(Lang.t("\"+\" means some of it could not be read. Ticked items go to the Trash only after you press Remove; the last removal can be undone in My Activity.",
                                            "\"+\"는 일부를 읽지 못했다는 뜻입니다. 체크한 항목은 제거를 눌러야 휴지통으로 가며, 마지막 제거는 내 활동에서 되돌릴 수 있습니다."))
                }
            }
        }
    }
}
