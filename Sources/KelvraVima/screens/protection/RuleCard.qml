import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Protection

// One category of rules: its count line, the macOS row in the updates card,
// and its rows, failures first and ignored ones last.
Card {
    id: root
    property CheckupPresenter presenter
    property string title
    property string countLine
    property bool updates: false
    property var rows

    objectName: "ruleCard"
    padding: KV.space.s5
    RowLayout {
        Layout.fillWidth: true
        Heading { Layout.fillWidth: true; text: root.title }
        Text {
            visible: root.countLine !== ""
            text: root.countLine
            font: KV.type.label
            color: KV.color.ink3
        }
    }
    OsRow {
        visible: root.updates
        presenter: root.presenter
    }
    Repeater {
        model: root.rows
        delegate: RuleRow {
            required property var model
            presenter: root.presenter
            row: model
        }
    }
}
