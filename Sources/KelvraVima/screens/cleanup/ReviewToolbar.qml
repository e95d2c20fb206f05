import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// Search, sort, bulk selection and filters of the review list, and a new
// scan.
RowLayout {
    id: root
    required property QtObject screen
    spacing: KV.space.s3

    // Short of room for every item at its width (the longer languages), the
    // pickers' captions go first, the pickers still name what they sort and
    // filter; then the filter chip narrows.
    readonly property real natural: {
        let sum = -spacing
        for (let i = 0; i < children.length; ++i) {
            const item = children[i]
            if (item !== kindCaption && item !== kindPicker || screen.clutter) sum += item.implicitWidth + spacing
        }
        return sum
    }
    readonly property bool tight: width > 0 && natural > width

    component Picker: ComboBox {
        id: picker
        font: KV.type.label
        // As wide as its widest entry, whichever is chosen.
        FontMetrics { id: metrics; font: picker.font }
        readonly property real widest: {
            const entries = picker.model || []
            let most = 0
            for (let i = 0; i < entries.length; ++i)
                most = Math.max(most, metrics.advanceWidth(picker.textRole ? entries[i][picker.textRole] : entries[i]))
            return Math.ceil(most)
        }
        implicitWidth: widest + leftPadding + rightPadding
        leftPadding: KV.space.s3
        rightPadding: KV.space.s3 + KV.space.s4
        background: Rectangle {
            implicitHeight: KV.size.controlSm
            radius: KV.radius.pill
            color: KV.color.card
            border.width: 1
            border.color: picker.visualFocus ? KV.color.accent : KV.color.ruleStrong
        }
        contentItem: Text {
            text: picker.displayText
            font: picker.font
            color: KV.color.ink
            verticalAlignment: Text.AlignVCenter
        }
        indicator: Chevron {
            x: picker.width - width - KV.space.s3
            y: (picker.height - height) / 2
            open: true
        }
    }

    FieldChrome {
        objectName: "search"
        Layout.fillWidth: true
        Layout.minimumWidth: KV.size.power - KV.space.s10
        Layout.maximumWidth: KV.size.reading / 2 + KV.space.s2
        icon: "search"
        placeholderText: Lang.t("Search", "검색")
        text: root.screen.query
        field.onTextEdited: root.screen.query = field.text
    }
    Text {
        id: sortCaption
        visible: !root.tight
        text: Lang.t("Sort by", "정렬")
        font: KV.type.label
        color: KV.color.ink2
    }
    Picker {
        objectName: "sort"
        model: root.screen.sortTitles
        currentIndex: root.screen.sort
        onActivated: index => root.screen.sort = index
        Accessible.name: Lang.t("Sort by", "정렬")
    }
    Pill {
        id: select
        objectName: "select"
        kind: "outline"
        text: Lang.t("Select", "선택")
        onClicked: policies.open()
        Menu {
            id: policies
            y: select.height
            Repeater {
                model: root.screen.policyTitles
                delegate: MenuItem {
                    required property int index
                    required property string modelData
                    text: modelData
                    font: KV.type.label
                    onTriggered: root.screen.applyPolicy(index)
                }
            }
        }
    }
    Chip {
        objectName: "oldOnly"
        shrinks: true
        title: Lang.t("Not opened in a year", "1년간 안 연 파일")
        selected: root.screen.oldOnly
        onClicked: root.screen.oldOnly = !root.screen.oldOnly
    }
    Text {
        id: kindCaption
        visible: root.screen.clutter && !root.tight
        text: Lang.t("Kind", "종류")
        font: KV.type.label
        color: KV.color.ink2
    }
    Picker {
        id: kindPicker
        objectName: "kind"
        visible: root.screen.clutter
        model: root.screen.kinds
        textRole: "title"
        valueRole: "id"
        currentIndex: Math.max(0, indexOfValue(root.screen.kind))
        onActivated: root.screen.kind = currentValue
        Accessible.name: Lang.t("Kind", "종류")
    }
    Item { Layout.fillWidth: true }
    Pill {
        objectName: "scanAgain"
        kind: "outline"
        text: root.screen.scanTitle
        enabled: !root.screen.scanning
        onClicked: root.screen.scanAgain()
    }
}
