import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Smart

// What would raise the Mac's health score, best first, each with the points
// it costs and one button to the fix.
Column {
    id: root
    property SmartPresenter presenter

    objectName: "recommendations"
    visible: presenter !== null && presenter.recommendations.count > 0
    width: 420
    Layout.preferredWidth: 420
    topPadding: KV.space.s3
    spacing: KV.space.s2

    Text {
        text: Lang.t("Recommended", "권장 조치")
        font: KV.font(13, Font.DemiBold)
        color: Ref.ink2
    }
    Repeater {
        model: root.presenter ? root.presenter.recommendations : null
        delegate: RowLayout {
            required property var model
            objectName: "advice-" + model.factor
            width: root.width
            Text {
                Layout.fillWidth: true
                text: Lang.words(model.sentence)
                font: KV.font(13, Font.Normal)
                color: KV.color.ink
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                text: model.points
                font: KV.font(12, Font.Normal)
                color: Ref.ink2
            }
            Pill {
                objectName: "follow-" + model.factor
                enabled: model.enabled
                kind: "outline"
                text: model.button
                onClicked: root.presenter.follow(model.factor)
            }
        }
    }
}
