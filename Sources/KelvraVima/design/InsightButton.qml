import QtQuick
import QtQuick.Layouts
import KelvraVima.Native

// "What is this?": an on-device language model explains the file. Shown only
// where such a model is available and the setting is on; elsewhere it takes
// no room.
IconButton {
    id: root
    property string path
    // Whether the row wants the button (the setting and the item's kind).
    property bool offered: true
    property alias shown: popover.visible
    readonly property alias request: request

    visible: offered && Rules.insightsAvailable
    icon.name: "sparkles"
    label: Lang.t("What is this?", "이건 뭔가요?")
    size: 14
    box: 20
    onClicked: {
        popover.open()
        request.ask()
    }

    InsightRequest {
        id: request
        path: root.path
    }

    Popover {
        id: popover
        y: root.height + 6
        width: 320
        contentItem: ColumnLayout {
            spacing: 8
            Text {
                text: Lang.t("Smart Insights", "스마트 인사이트")
                font: KV.font(13, Font.DemiBold)
                color: KV.color.ink
            }
            Busy {
                visible: request.text === ""
                sentence: ""
            }
            Text {
                Layout.fillWidth: true
                visible: request.text !== ""
                text: Lang.words(request.text)
                font: KV.type.body
                color: KV.color.ink
                wrapMode: Text.WordWrap
            }
            Text {
                Layout.fillWidth: true
                text: Lang.words(Lang.t("Written by Apple Intelligence on this Mac. It can be wrong.",
                                        "이 맥의 Apple Intelligence가 쓴 설명입니다. 틀릴 수 있습니다."))
                font: KV.font(11, Font.Normal)
                color: KV.color.ink3
                wrapMode: Text.WordWrap
            }
        }
    }
}
