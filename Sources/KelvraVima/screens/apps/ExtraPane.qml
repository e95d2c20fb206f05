import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// The four item sections: the updates with their Update buttons, and the
// leftovers of removed applications, the installers and the audio plug-ins
// as tick rows.
ColumnLayout {
    id: root
    property QtObject presenter
    readonly property bool updater: presenter.section === 1

    spacing: 0

    Page {
        Layout.topMargin: 50
        // The confirmation bar below keeps it clear of the main button.
        bottomSpace: KV.space.s8
        // Its own size follows the pane's, never the reverse.
        Layout.preferredWidth: 1
        Layout.preferredHeight: 1
        Layout.fillWidth: true
        Layout.fillHeight: true

        RowLayout {
            Layout.fillWidth: true
            SectionPicker { presenter: root.presenter }
            Item { Layout.fillWidth: true }
        }
        ResultCard {
            visible: root.presenter.hasResult
            result: root.presenter.result
            canUndo: root.presenter.canUndo
            batch: root.presenter.resultBatch
            lastBatch: root.presenter.lastBatch
            onUndo: root.presenter.undo()
            onDismiss: root.presenter.dismissResult()
        }
        Card {
            padding: KV.space.s5

            // The updater.
            RowLayout {
                Layout.fillWidth: true
                visible: root.updater
                Heading {
                    objectName: "updatesHeader"
                    text: root.presenter.updatesHeader
                }
                Item { Layout.fillWidth: true }
                Busy {
                    objectName: "spinner"
                    Layout.fillWidth: false
                    visible: root.presenter.checkingUpdates
                    sentence: ""
                }
            }
            Caption {
                Layout.fillWidth: true
                visible: root.updater
                text: Lang.words(Lang.t("Read from each app's own update feed, from the App Store for App Store apps, and from the public Homebrew cask list for the rest (there, Update opens the maker's website).",
                                        "각 앱의 업데이트 피드, App Store 앱은 App Store, 그 밖의 앱은 공개된 Homebrew cask 목록에서 읽었습니다(이 경우 업데이트를 누르면 제작사 웹사이트가 열립니다)."))
            }
            Repeater {
                model: root.updater ? root.presenter.updates : null
                delegate: UpdateRow {
                    Layout.fillWidth: true
                    title: model.name
                    versions: model.versions
                    vital: model.vital
                    onUpdate: root.presenter.openUpdate(index)
                }
            }
            Text {
                objectName: "upToDate"
                Layout.fillWidth: true
                visible: root.updater && root.presenter.upToDate
                text: Lang.t("Your apps are up to date.", "모든 앱이 최신입니다.")
                font: KV.type.body
                color: KV.color.ink2
                wrapMode: Text.WordWrap
            }

            // The three lists of items.
            Heading {
                Layout.fillWidth: true
                visible: !root.updater
                text: root.presenter.paneHeading
            }
            Caption {
                objectName: "paneExplanation"
                Layout.fillWidth: true
                visible: !root.updater
                text: Lang.words(root.presenter.paneExplanation)
            }
            Text {
                objectName: "nothingFound"
                Layout.fillWidth: true
                visible: !root.updater && root.presenter.extraItems.count === 0
                text: Lang.t("Nothing found.", "찾은 것이 없습니다.")
                font: KV.type.body
                color: KV.color.ink2
            }
            Repeater {
                model: root.updater ? null : root.presenter.extraItems
                delegate: ItemRow {
                    Layout.fillWidth: true
                    item: model.item
                    tag: model.tag
                    ticked: model.ticked
                    revealer: root.presenter.revealer
                    onTick: on => root.presenter.tickExtra(model.path, on)
                }
            }
        }
    }
    ConfirmBar { items: root.presenter.extraSelection }
}
