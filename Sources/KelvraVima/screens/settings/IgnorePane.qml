import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Settings

// The paths left out of scan results, category by category.
ColumnLayout {
    id: pane
    property QtObject appModel
    readonly property alias presenter: ignores

    Layout.fillWidth: true
    spacing: KV.settings.gap

    IgnorePresenter {
        id: ignores
        model: pane.appModel
    }

    Text {
        Layout.fillWidth: true
        text: Lang.words(Lang.t("Items left out of scan results:", "스캔 결과에서 제외할 항목 관리:"))
        font: KV.settings.section
        color: KV.color.ink
        wrapMode: Text.WordWrap
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: KV.space.s3

        ListView {
            objectName: "categories"
            Layout.preferredWidth: KV.settings.listWidth
            Layout.preferredHeight: KV.settings.listHeight
            Layout.alignment: Qt.AlignTop
            clip: true
            model: ignores.categories
            delegate: Item {
                id: category
                required property string modelData
                required property int index
                width: ListView.view.width
                height: KV.settings.listRow
                HoverFill {
                    selected: ignores.category === category.index
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    x: KV.space.s2
                    width: parent.width - 2 * KV.space.s2
                    text: category.modelData
                    font: KV.settings.control
                    color: ignores.category === category.index ? KV.color.accent : KV.color.ink
                    elide: Text.ElideRight
                }
                TapHandler {
                    onTapped: ignores.category = category.index
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: KV.settings.listHeight
            Layout.alignment: Qt.AlignTop
            radius: KV.radius.sm
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(KV.color.ink2.r, KV.color.ink2.g, KV.color.ink2.b, KV.settings.outline)

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 1
                spacing: 0

                ListView {
                    objectName: "paths"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: ignores.paths
                    delegate: Item {
                        id: row
                        required property string name
                        required property int index
                        width: ListView.view.width
                        implicitHeight: KV.size.controlSm
                        height: implicitHeight
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            x: KV.space.s2
                            width: parent.width - remove.width - 3 * KV.space.s2
                            text: row.name
                            font: KV.settings.control
                            color: KV.color.ink
                            elide: Text.ElideMiddle
                        }
                        SettingsLink {
                            id: remove
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.right: parent.right
                            anchors.rightMargin: KV.space.s2
                            text: Lang.t("Remove", "빼기")
                            onActivated: ignores.remove(row.index)
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: KV.space.s2
                    Item { Layout.fillWidth: true }
                    Pill {
                        objectName: "reset"
                        kind: "outline"
                        text: Lang.t("Reset Category", "범주 초기화")
                        enabled: ignores.canReset
                        onClicked: ignores.reset()
                    }
                }
            }
        }
    }

    RowLayout {
        spacing: KV.space.s2
        Icon {
            name: "triangle-alert"
            size: KV.settings.cardIcon
            color: KV.color.warn
        }
        Text {
            text: Lang.t("Changes apply after the next scan.", "모든 변경 사항은 새로운 스캔 이후 적용됩니다.")
            font: KV.settings.small
            color: KV.color.ink
        }
    }
}
