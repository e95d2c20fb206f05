import QtQuick
import QtMultimedia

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
        source: page.presenter ? page.presenter.video : ""
        videoOutput: output
        onMediaStatusChanged: {
            if (mediaStatus === MediaPlayer.EndOfMedia) page.presenter.videoEnded()
            else if (mediaStatus === MediaPlayer.InvalidMedia) page.presenter.videoFailed()
        }
        onErrorOccurred: page.presenter.videoFailed()
    }
    VideoOutput {
        id: output
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectFit
    }
    // Swallows every click and key, so the film runs on.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
    Component.onCompleted: if (player.source.toString() !== "") player.play()
}
