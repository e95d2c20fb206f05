import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// One line of a category's card in the review list: its header, its
// explanation, the Full Disk Access notice, one item, the Trash buttons or
// "Nothing here.". The lines of one card share its rounded panel.
Item {
    id: line
    required property QtObject screen
    required property string kind
    required property string category
    required property bool first
    required property bool last
    required property string title
    required property string icon
    required property string count
    required property string size
    required property bool reportOnly
    required property bool allTicked
    required property bool someTicked
    required property bool hasVisible
    required property bool open
    required property string text
    required property bool trashEmpty
    required property string path
    required property var record
    required property string tag
    required property bool ticked

    readonly property int inset: KV.space.s8
    readonly property int padding: KV.space.s5
    readonly property int above: first ? padding : KV.space.s3
    readonly property int below: last ? padding : 0
    // The space between one card and the next.
    readonly property int gap: last ? KV.space.s4 : 0

    implicitHeight: above + body.implicitHeight + below + gap

    Rectangle {
        id: panel
        x: line.inset
        width: line.width - 2 * line.inset
        height: line.height - line.gap
        radius: KV.radius.lg
        color: KV.color.card
        border.color: KV.color.rule
        border.width: 1
        // Square corners where the card goes on above or below this line.
        Rectangle {
            visible: !line.first
            x: 1; width: parent.width - 2
            height: KV.radius.lg
            color: KV.color.card
        }
        Rectangle {
            visible: !line.last
            x: 1; width: parent.width - 2
            y: parent.height - height
            height: KV.radius.lg
            color: KV.color.card
        }
        Rectangle { visible: !line.first; width: 1; height: KV.radius.lg; color: KV.color.rule }
        Rectangle { visible: !line.first; x: parent.width - 1; width: 1; height: KV.radius.lg; color: KV.color.rule }
        Rectangle { visible: !line.last; y: parent.height - height; width: 1; height: KV.radius.lg; color: KV.color.rule }
        Rectangle {
            visible: !line.last
            x: parent.width - 1; y: parent.height - height
            width: 1; height: KV.radius.lg
            color: KV.color.rule
        }
    }

    Loader {
        id: body
        x: line.inset + line.padding
        y: line.above
        width: line.width - 2 * (line.inset + line.padding)
        sourceComponent: line.kind === "header" ? header : line.kind === "detail" ? detail
                       : line.kind === "banner" ? banner : line.kind === "item" ? itemRow
                       : line.kind === "trash" ? trash : empty
    }

    Component {
        id: header
        RowLayout {
            spacing: KV.space.s3
            TickBox {
                objectName: "selectAll"
                visible: !line.reportOnly
                checked: line.allTicked
                partial: line.someTicked
                enabled: line.hasVisible
                label: Lang.t("Select everything in " + line.title, line.title + " 전체 선택")
                onToggled: line.screen.tickCard(line.category, checked)
            }
            Item {
                objectName: "toggle"
                Layout.fillWidth: true
                implicitHeight: label.implicitHeight + 2 * KV.space.s1
                Accessible.role: Accessible.Button
                Accessible.name: line.title
                Accessible.description: line.open ? Lang.t("Expanded", "펼침") : Lang.t("Collapsed", "접힘")
                HoverFill {
                    anchors.fill: undefined
                    x: -KV.space.s2
                    width: parent.width + 2 * KV.space.s2
                    height: parent.height
                    radius: KV.radius.sm
                }
                TapHandler { onTapped: line.screen.toggle(line.category) }
                RowLayout {
                    id: label
                    y: KV.space.s1
                    width: parent.width
                    spacing: KV.space.s3
                    Icon { name: line.icon; size: KV.size.icon; color: KV.color.ink2 }
                    Text {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 0
                        text: line.title
                        font: KV.type.heading
                        color: KV.color.ink
                        elide: Text.ElideRight
                    }
                    Text { text: line.count; font: KV.type.label; color: KV.color.ink3 }
                    Text {
                        text: line.size
                        font: KV.type.heading
                        color: KV.color.ink
                    }
                    Chevron { open: line.open }
                }
            }
        }
    }
    Component {
        id: detail
        Caption { text: Lang.words(line.text) }
    }
    Component {
        id: banner
        AccessBanner { screen: line.screen }
    }
    Component {
        id: itemRow
        ItemRow {
            objectName: "itemRow"
            item: line.record
            tag: line.tag
            ticked: line.ticked
            ignorable: true
            insights: line.screen.insights
            revealer: line.screen.revealer
            onTick: on => line.screen.tick(line.path, on)
            onIgnore: line.screen.ignore(line.path, line.category)
        }
    }
    Component {
        id: trash
        RowLayout {
            spacing: KV.space.s3
            Item { Layout.fillWidth: true }
            Pill {
                objectName: "openTrash"
                kind: "outline"
                text: Lang.t("Open Trash", "휴지통 열기")
                onClicked: line.screen.openTrash()
            }
            Pill {
                objectName: "emptyTrash"
                kind: "outline"
                enabled: !line.trashEmpty
                text: Lang.t("Empty Trash Bins", "휴지통 비우기")
                onClicked: line.screen.emptyTrash()
            }
            Item { Layout.fillWidth: true }
        }
    }
    Component {
        id: empty
        Caption { text: Lang.words(line.text) }
    }
}
