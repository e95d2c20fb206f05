import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import KelvraVima.Native
import KelvraVima.Design

// The page of My Tools: the search field over a three-column grid of the
// cross-promotion cards, then the tools, favourites first.
Item {
    id: root
    // A ToolsPresenter, or fixture values of the same shape.
    property var presenter

    implicitWidth: 900
    implicitHeight: 1000
    readonly property int margin: 32

    ColumnLayout {
        id: head
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: root.margin
        anchors.rightMargin: root.margin
        anchors.topMargin: 64
        spacing: 20

        Text {
            text: Lang.t("My Tools", "도구함")
            font: KV.font(43, Font.Medium)
            color: KV.color.ink
        }
        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: Lang.words(Lang.t("Quick tools for single jobs: clean, protect and look after your Mac in a few clicks.",
                                    "한 가지 일을 위한 빠른 도구입니다. 몇 번의 클릭으로 청소하고 보호하고 관리하세요."))
            font: KV.font(18, Font.Normal)
            color: KV.color.ink2
        }
        FieldChrome {
            objectName: "search"
            Layout.fillWidth: false
            Layout.preferredWidth: 340
            icon: "search"
            placeholderText: Lang.t("Search...", "검색...")
            text: root.presenter ? root.presenter.query : ""
            onTextChanged: if (root.presenter && root.presenter.query !== text) root.presenter.query = text
        }
    }
    // The grid scrolls across the whole page, its cards where the words
    // above them are: the page's margins hold the cards' shadows, which the
    // scrolling area clips, and the scroll bar runs in the right one.
    ScrollView {
        id: scroll
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: head.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 20
        anchors.bottomMargin: 20
        contentWidth: availableWidth
        contentHeight: grid.implicitHeight + KV.shadow.card.y + KV.shadow.card.radius
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        GridLayout {
            id: grid
            objectName: "grid"
            // As wide as its cards: each a third of the row, however few
            // the search leaves, from the left.
            x: root.margin
            width: implicitWidth
            columns: 3
            columnSpacing: 17
            rowSpacing: 17
            readonly property real column: (scroll.availableWidth - 2 * root.margin - 2 * columnSpacing) / 3

            Repeater {
                model: root.presenter ? root.presenter.cards : null
                delegate: CrossSellCard {
                    Layout.fillWidth: false
                    Layout.preferredWidth: grid.column
                    Layout.fillHeight: true
                    title: model.title
                    body: model.body
                    onLearnMore: root.presenter.learnMore(model.cardId)
                }
            }
            Repeater {
                model: root.presenter ? root.presenter.tools : null
                delegate: ToolCard {
                    Layout.fillWidth: false
                    Layout.preferredWidth: grid.column
                    Layout.fillHeight: true
                    objectName: "tool-" + model.toolId
                    icon: model.icon
                    name: model.name
                    line: model.line
                    verb: model.verb
                    isNew: model.isNew
                    favourite: model.favourite
                    favLabel: model.favLabel
                    onOpen: root.presenter.open(model.toolId)
                    onToggleFav: root.presenter.toggleFav(model.toolId)
                }
            }
        }
    }
}
