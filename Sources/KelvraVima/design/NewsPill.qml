import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import KelvraVima.Native

// The maker's announcements: one featured as a button that opens its place,
// and a bell with an unread dot that lists them all. Nothing without any.
Item {
    id: root
    // Each has "id", "title" and "body" ({ en, ko }), and may have "place"
    // and "icon".
    property var announcements: []
    // The ids already read.
    property var readNews: []
    property alias open: list.visible
    signal markRead(string id)
    signal go(string place)

    readonly property int featuredIndex: Rules.featured(announcements, readNews)
    readonly property var featured: featuredIndex >= 0 ? announcements[featuredIndex] : null
    readonly property bool unread: Rules.unread(announcements, readNews)

    visible: featured !== null
    implicitWidth: visible ? row.implicitWidth + 12 : 0
    implicitHeight: visible ? 44 : 0

    function choose(entry) {
        root.markRead(entry.id)
        if (Rules.isPlace(entry.place || "")) root.go(entry.place)
    }

    KVShadow { anchors.fill: parent; level: "raised"; radius: height / 2 }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: KV.color.card
    }

    RowLayout {
        id: row
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        T.AbstractButton {
            id: featuredButton
            objectName: "featured"
            focusPolicy: Qt.StrongFocus
            implicitWidth: featuredRow.implicitWidth
            implicitHeight: featuredRow.implicitHeight
            Accessible.role: Accessible.Button
            Accessible.name: featuredTitle.text
            onClicked: if (root.featured) root.choose(root.featured)
            contentItem: RowLayout {
                id: featuredRow
                spacing: 8
                Rectangle {
                    implicitWidth: 26
                    implicitHeight: 26
                    radius: 13
                    color: KV.color.accentSoft
                    Icon {
                        anchors.centerIn: parent
                        name: root.featured ? (root.featured.icon || "bell") : "bell"
                        size: 14
                        color: KV.color.accent
                    }
                }
                Text {
                    id: featuredTitle
                    objectName: "featuredTitle"
                    text: root.featured ? Rules.localized(root.featured.title) : ""
                    font.family: KV.family
                    font.pixelSize: KV.type.label.pixelSize
                    font.weight: Font.DemiBold
                    font.underline: featuredButton.visualFocus
                    color: KV.color.ink
                    wrapMode: Text.NoWrap
                }
            }
        }

        T.AbstractButton {
            id: bell
            objectName: "bell"
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            implicitWidth: 30
            implicitHeight: 30
            Accessible.role: Accessible.Button
            Accessible.name: Lang.t("Notifications", "알림")
            ToolTip.text: Accessible.name
            // Not over the list the bell opens.
            ToolTip.visible: hovered && !list.visible
            ToolTip.delay: 600
            // The toolkit's tooltip in the window's colours, light or dark.
            palette.toolTipBase: KV.color.card
            palette.toolTipText: KV.color.ink
            palette.dark: KV.color.rule
            onClicked: list.visible ? list.close() : list.open()
            contentItem: Item {
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: KV.color.groundSunken
                    border.width: bell.visualFocus ? 2 : 0
                    border.color: KV.color.accent
                }
                Icon {
                    anchors.centerIn: parent
                    name: "bell"
                    size: 14
                    color: KV.color.ink2
                }
                Rectangle {
                    objectName: "dot"
                    visible: root.unread
                    width: 8
                    height: 8
                    radius: 4
                    color: KV.color.accent
                    x: parent.width - width + 2
                    y: -2
                }
            }

            Popover {
                id: list
                objectName: "list"
                y: bell.height + 10
                x: bell.width - width
                width: 300
                contentItem: ColumnLayout {
                    spacing: 12
                    Text {
                        text: Lang.t("Notifications", "알림")
                        font: KV.font(14, Font.DemiBold)
                        color: KV.color.ink
                    }
                    Repeater {
                        model: root.announcements
                        delegate: ColumnLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 3
                            opacity: root.readNews.indexOf(modelData.id) >= 0 ? 0.6 : 1
                            Text {
                                Layout.fillWidth: true
                                text: Rules.localized(modelData.title)
                                font: KV.font(13, Font.DemiBold)
                                color: KV.color.ink
                                wrapMode: Text.WordWrap
                            }
                            Text {
                                Layout.fillWidth: true
                                text: Lang.words(Rules.localized(modelData.body))
                                font: KV.font(12, Font.Normal)
                                color: KV.color.ink3
                                wrapMode: Text.WordWrap
                            }
                            TapHandler {
                                onTapped: {
                                    root.choose(modelData)
                                    list.close()
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
