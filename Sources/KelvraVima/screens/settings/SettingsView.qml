import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Settings

// The settings window's content: six tabs over one pane frame. The tab shown
// is the model's, so that other places can open the window at a chosen tab.
Rectangle {
    id: view
    // The application's one AppModel.
    property QtObject appModel
    readonly property alias presenter: settings

    implicitWidth: KV.settings.width
    implicitHeight: bar.implicitHeight + 1 + KV.settings.paneHeight
    color: KV.color.ground

    SettingsPresenter {
        id: settings
        model: view.appModel
    }
    // The Full Disk Access line must be current whenever the window opens.
    Component.onCompleted: settings.appeared()
    onVisibleChanged: if (visible) settings.appeared()

    // The window holding the view was shown (again): an item inside it stays
    // visible while its window is hidden, so neither the view nor its panes
    // learn of it themselves. The access is probed and the consent boxes
    // take the model's values again.
    function windowShown() {
        settings.appeared()
        settings.load()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SettingsTabBar {
            id: bar
            Layout.fillWidth: true
            presenter: settings
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: KV.color.rule
        }
        StackLayout {
            objectName: "panes"
            Layout.fillWidth: true
            Layout.preferredHeight: KV.settings.paneHeight
            currentIndex: settings.tab

            SettingsPane { GeneralPane { presenter: settings } }
            SettingsPane { ScanPane { presenter: settings } }
            SettingsPane { NotifyPane { presenter: settings } }
            SettingsPane { MenuPane { presenter: settings } }
            SettingsPane { ProtectPane { presenter: settings } }
            SettingsPane { IgnorePane { appModel: view.appModel } }
        }
    }
}
