import QtQuick
import KelvraVima.Design

// The page of a place whose screen is not built yet: its name, centred.
Item {
    property string title
    Heading {
        objectName: "placeTitle"
        anchors.centerIn: parent
        text: parent.title
    }
}
