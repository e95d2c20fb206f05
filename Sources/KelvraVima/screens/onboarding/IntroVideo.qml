import QtQuick
import QtMultimedia
import KelvraVima.Design

// The introduction film, once, over black, with nothing to press: it cannot
// be paused, sought or skipped. Its end, an error or the presenter's
// watchdog moves the flow on.
Rectangle {
    id: page
    objectName: "video"
    property var presenter: null
    color: "black"

    MediaPlayer {
        id: player
        objectName: "player"
        source: page.presenter ? page.presenter.video : ""
        videoOutput: output
        // A file the player cannot open fails at once, while this page is
        // still being made; a step change then would not reach the flow's
        // Loader and leave a black page. So the flow moves on from the event
        // loop.
        onMediaStatusChanged: {
            if (mediaStatus === MediaPlayer.EndOfMedia) Qt.callLater(page.presenter.videoEnded)
            else if (mediaStatus === MediaPlayer.InvalidMedia) Qt.callLater(page.presenter.videoFailed)
        }
        onErrorOccurred: Qt.callLater(page.presenter.videoFailed)
    }
    VideoOutput {
        id: output
        objectName: "output"
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectFit
    }
    // The player takes seconds to its first frame on some machines; until
    // that frame is drawn the page shows the product's art, not black.
    ModuleArt {
        objectName: "filmArt"
        anchors.centerIn: parent
        place: "overview"
        size: 300
        visible: output.sourceRect.width <= 0
    }
    // Swallows every click and key, so the film runs on.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
    Component.onCompleted: if (player.source.toString() !== "") player.play()
}
