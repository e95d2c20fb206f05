import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// The newsletter sign-up, the last step: it ends with "Not Now" or a
// sign-up that went through.
OnboardFrame {
    id: page
    objectName: "newsletter"
    property var presenter: null

    title: presenter.title
    text: presenter.text
    art: Component { ModuleArt { place: "activity"; size: 280 } }

    FieldChrome {
        objectName: "email"
        Layout.fillWidth: false
        Layout.preferredWidth: 340
        icon: "mail"
        placeholderText: Lang.t("Email", "이메일")
        text: page.presenter.email
        onTextChanged: page.presenter.email = text
        field.onAccepted: page.presenter.send()
    }
    Text {
        objectName: "note"
        visible: page.presenter.note !== ""
        Layout.preferredWidth: 520
        text: Lang.words(page.presenter.note)
        font: KV.type.caption
        color: KV.color.ink3
        wrapMode: Text.Wrap
    }

    bar: Component {
        RowLayout {
            spacing: KV.space.s6
            Item { Layout.fillWidth: true }
            SecondaryButton {
                objectName: "notNow"
                text: Lang.t("Not Now", "나중에")
                onClicked: page.presenter.notNow()
            }
            PrimaryPill {
                objectName: "subscribe"
                text: page.presenter.subscribeTitle
                enabled: page.presenter.subscribeEnabled
                onClicked: page.presenter.send()
            }
        }
    }
}
