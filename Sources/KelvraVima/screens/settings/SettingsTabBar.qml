import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// The row of tabs at the top of the window; a click selects the tab in the
// model.
Item {
    id: bar
    property QtObject presenter

    implicitHeight: KV.settings.tabBar

    Row {
        anchors.centerIn: parent
        spacing: KV.space.s1

        Repeater {
            model: bar.presenter.tabs
            delegate: Item {
                id: tab
                required property var modelData
                readonly property bool selected: bar.presenter.tab === modelData.tag
                width: Math.max(label.implicitWidth + KV.space.s4, KV.settings.tabBar)
                height: KV.settings.tabBar - KV.space.s2
                y: KV.space.s1
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.title

                HoverFill {
                    selected: tab.selected
                }
                Column {
                    anchors.centerIn: parent
                    spacing: KV.space.s1
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: tab.modelData.icon
                        color: tab.selected ? KV.color.accent : KV.color.ink2
                    }
                    Text {
                        id: label
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: tab.modelData.title
                        font: KV.settings.small
                        color: tab.selected ? KV.color.accent : KV.color.ink2
                    }
                }
                TapHandler {
                    onTapped: bar.presenter.tab = tab.modelData.tag
                }
            }
        }
    }
}
