import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.CleanupCore

// The Cleanup or My Clutter page: its intro, its tiles, the review list or
// the nothing-to-clean page, as the page's presenter decides.
Item {
    id: root
    // The application model.
    property QtObject model
    // My Clutter rather than Cleanup.
    property bool clutter: false
    readonly property alias screen: presenter

    implicitWidth: 980
    implicitHeight: 720

    CleanupPresenter {
        id: presenter
        model: root.model
        clutter: root.clutter
    }

    Component {
        id: intro
        ModuleIntro {
            place: presenter.place
            title: Lang.words(presenter.introTitle)
            line: Lang.words(presenter.introLine)
            rows: presenter.introRows
            ColumnLayout {
                // The column's width, so that a long progress sentence wraps.
                width: parent.width
                spacing: KV.space.s3
                Busy {
                    objectName: "introBusy"
                    visible: presenter.scanning
                    sentence: Lang.words(presenter.busySentence)
                }
                StopNote {
                    note: Lang.words(presenter.stopNote)
                    onDismiss: presenter.dismissStopNote()
                }
            }
        }
    }
    Component {
        id: tiles
        CleanupTiles { screen: presenter }
    }
    Component {
        id: review
        ReviewList { screen: presenter }
    }
    Component {
        id: nothing
        NothingToClean { screen: presenter }
    }

    Loader {
        objectName: "face"
        anchors.fill: parent
        readonly property string face: presenter.face
        sourceComponent: face === "tiles" ? tiles : face === "review" ? review : face === "nothing" ? nothing : intro
    }
}
