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
        presenter: root.presenter
    }

    PerformanceTiles {
        objectName: "overview"
        anchors.fill: parent
        visible: presenter.face === "overview"
        presenter: root.presenter
    }

    // The open pane, built each time it opens: rows opened or lists
    // replaced while a pane was hidden would otherwise keep the sizes they
    // had before.
    component PanePage: Page {
        property PerformancePresenter presenter
        objectName: "panePage"
        topSpace: 0
        bottomSpace: KV.space.s16 + KV.space.s2 + KV.space.s8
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
    }

    // It sits clear of the window's title line above, its Back button at its
    // top: the page's own space above would push the maintenance tasks' last
    // line under the round button as the pane opens. It scrolls to the
    // window's edge, its last line kept clear of the button by the space
    // below it.
    Loader {
        objectName: "pane"
        anchors.fill: parent
        anchors.topMargin: KV.space.s16
        active: root.presenter.face === "pane"
        sourceComponent: root.presenter.pane === "maint" ? maintPane : itemsPane
    }

    Component {
        id: maintPane
        PanePage {
            presenter: root.presenter
            MaintenanceCard {
                objectName: "maintenance"
                presenter: root.presenter
            }
        }
    }

    Component {
        id: itemsPane
        PanePage {
            id: page
            presenter: root.presenter

            property bool pending: false
            function request() {
                if (root.presenter.scrollTarget === "") return
                pending = true
                Qt.callLater(scrollNow)
            }
            // The card's rows are laid out after the page: until the content
            // is tall enough to bring the card to the top, each new height
            // scrolls again.
            function scrollNow() {
                if (!pending) return
                startupCard.parent.ensurePolished()
                const flick = page.contentItem
                const y = startupCard.mapToItem(flick.contentItem, 0, 0).y
                flick.contentY = Math.max(0, Math.min(y, flick.contentHeight - flick.height))
                pending = y > flick.contentHeight - flick.height
            }
            Connections {
                target: page.contentItem
                function onContentHeightChanged() { page.scrollNow() }
                function onMovementStarted() { page.pending = false }
            }
            Connections {
                target: root.presenter
                function onScrollTargetChanged() { page.request() }
            }
            Component.onCompleted: request()

            StartupCard {
                id: startupCard
                objectName: "background"
                presenter: root.presenter
            }
        }
    }
}
