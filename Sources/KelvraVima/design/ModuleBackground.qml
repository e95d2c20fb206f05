import QtQuick
import KelvraVima.Native

// The page's ground, with the seasonal snow while it is the season.
Rectangle {
    id: root
    // The place shown; every place has the same ground.
    property string place
    // From the window's clock, so that a given day can be shown.
    property date now: new Date()
    // The "themes" setting.
    property bool themes: true
    readonly property bool season: Rules.seasonActive(now, themes)
    property alias seasonal: snow

    color: KV.color.groundSubtle

    SeasonalTheme {
        id: snow
        anchors.fill: parent
        visible: root.season && !reduce
    }
}
