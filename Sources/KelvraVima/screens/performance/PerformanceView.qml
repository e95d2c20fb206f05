import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Performance

// The Performance place: the feature's intro until the first list of
// startup items, then the three tiles, or the pane one of them opened.
Item {
    id: root
    // The application model; the presenter reads it.
    property alias model: presenter.model
    readonly property alias presenter: presenter

    implicitWidth: 980
    implicitHeight: 720

    PerformancePresenter { id: presenter }

    PerformanceIntro {
        objectName: "intro"
        anchors.fill: parent
        visible: presenter.face === "intro"
        presenter: presenter
    }

    PerformanceTiles {
        objectName: "overview"
        anchors.fill: parent
        visible: presenter.face === "overview"
        presenter: presenter
    }

    // The pane sits clear of the window's title line above and of the round
    // button below.
    Item {
        objectName: "pane"
        anchors.fill: parent
        anchors.topMargin: KV.space.s16
        anchors.bottomMargin: KV.space.s16 + KV.space.s2
        visible: presenter.face === "pane"

        Page {
            id: page
            anchors.fill: parent

            property bool pending: false
            function request() {
                if (presenter.scrollTarget === "" || !parent.visible) return
                pending = true
                Qt.callLater(scrollNow)
            }
            // Lays the card out first: a request made as the pane appears
            // would otherwise scroll to offsets from before it was placed.
            function scrollNow() {
                if (!pending) return
                pending = false
                if (!startupCard.visible) return
                startupCard.parent.ensurePolished()
                const flick = page.contentItem
                const y = startupCard.mapToItem(flick.contentItem, 0, 0).y
                flick.contentY = Math.max(0, Math.min(y, flick.contentHeight - flick.height))
            }
            Connections {
                target: presenter
                function onScrollTargetChanged() { page.request() }
            }
            onVisibleChanged: request()
            Component.onCompleted: request()

            StopNote {
                objectName: "paneStopNote"
                Layout.fillWidth: true
                note: presenter.stopNote
                onDismiss: presenter.dismissStopNote()
            }
            Pill {
                objectName: "back"
                kind: "outline"
                text: Lang.t("Back", "뒤로")
                onClicked: presenter.back()
            }
            MaintenanceCard {
                objectName: "maintenance"
                visible: presenter.pane === "maint"
                presenter: presenter
            }
            StartupCard {
                id: startupCard
                objectName: "background"
                visible: presenter.pane === "items" && presenter.face === "pane"
                presenter: presenter
            }
        }
    }
}
