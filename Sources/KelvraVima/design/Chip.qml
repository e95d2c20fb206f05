import QtQuick
import KelvraVima.Native

// A filter chip: an accent Pill when selected, an outline one otherwise.
Pill {
    property string title
    property bool selected: false
    text: title
    kind: selected ? "accent" : "outline"
    Accessible.selectable: true
    Accessible.selected: selected
}
