import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// Every category of the place as a card, under the toolbar. The cards are
// lines of one list, so that only the lines in view are made however many
// items the scan found.
ColumnLayout {
    id: root
    required property QtObject screen
    spacing: 0

    // The toolbar sits in a plain item: a row inside this column would not
    // lay itself out again when it hides an item for want of room, and it
    // never widens the list.
    Item {
        Layout.fillWidth: true
        Layout.topMargin: KV.space.s12 + KV.space.s3
        Layout.leftMargin: KV.space.s8
        Layout.rightMargin: KV.space.s8
        Layout.bottomMargin: KV.space.s4
        implicitWidth: toolbar.implicitWidth
        implicitHeight: toolbar.implicitHeight
        ReviewToolbar {
            id: toolbar
            anchors.fill: parent
            screen: root.screen
        }
    }
    ListView {
        id: list
        objectName: "cards"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.screen.rows
        ScrollBar.vertical: Scroller {}

        header: Item {
            id: notices
            width: list.width
            implicitHeight: top.implicitHeight + (top.implicitHeight > 0 ? KV.space.s4 : 0)
            height: implicitHeight
            // The list keeps its first card in place when the notices above
            // it grow (a sentence wrapping, a result arriving): while any of
            // them was in view, show them whole.
            property real was: 0
            // A clean is started far down the list as often as not: its
            // outcome and its Undo are brought into view, and kept there as
            // the notices settle, until the user scrolls.
            property bool pinned: false
            onHeightChanged: {
                if (pinned || list.contentY - list.originY < was + 1) Qt.callLater(list.positionViewAtBeginning)
                was = height
            }
            ColumnLayout {
                id: top
                x: KV.space.s8
                width: parent.width - 2 * KV.space.s8
                spacing: KV.space.s4
                RowLayout {
                    objectName: "busyRow"
                    Layout.alignment: Qt.AlignHCenter
                    visible: root.screen.scanning
                    spacing: KV.space.s3
                    Busy {
                        Layout.fillWidth: false
                        sentence: Lang.words(root.screen.busySentence)
                    }
                    StopButton { onClicked: root.screen.stop() }
                }
                StopNote {
                    note: Lang.words(root.screen.stopNote)
                    onDismiss: root.screen.dismissStopNote()
                }
                ResultCard {
                    visible: root.screen.hasResult
                    onVisibleChanged: {
                        notices.pinned = visible
                        if (visible) Qt.callLater(list.positionViewAtBeginning)
                    }
                    result: root.screen.result
                    canUndo: root.screen.canUndo
                    batch: root.screen.resultBatch
                    lastBatch: root.screen.lastBatch
                    onUndo: root.screen.undo()
                    onDismiss: root.screen.dismissResult()
                }
                FolderBar {
                    visible: !root.screen.scanning && notice.shown
                    screen: root.screen
                }
            }
        }
        footer: Item { width: list.width; height: KV.space.s5 }
        onMovementStarted: if (headerItem) headerItem.pinned = false

        // A new search, filter or order shows what it kept from the top, at
        // once: left where it was, the list held on to the cards it ended
        // with and the rows found above them stayed out of sight, and lines
        // caught fading in as it moved stayed see-through. A tick changes
        // none of these.
        readonly property string shaping: [root.screen.query, root.screen.oldOnly, root.screen.kind,
                                           root.screen.sort].join("\n")
        property bool reshaping: false
        onShapingChanged: {
            reshaping = true
            // Lays the new lines out before it moves.
            positionViewAtBeginning()
            reshaping = false
        }

        delegate: CategoryLine {
            width: list.width
            screen: root.screen
        }

        // The open part of a card fades in, sliding down from just above it
        // unless Reduce Motion is on; the cards below make room. A line's
        // place is known to the transition, not to its animations.
        readonly property Transition opening: Transition {
            id: opening
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.base; easing.type: Easing.BezierSpline; easing.bezierCurve: Motion.curve }
            NumberAnimation {
                property: "y"
                from: opening.ViewTransition.destination.y - (Motion.reduce ? 0 : KV.space.s2)
                duration: Motion.reduce ? 0 : Motion.base
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Motion.curve
            }
        }
        readonly property Transition closing: Transition {
            NumberAnimation { property: "opacity"; to: 0; duration: Motion.base; easing.type: Easing.BezierSpline; easing.bezierCurve: Motion.curve }
        }
        // A line moved on while it still fades in ends opaque: the list
        // stops the fade it interrupts.
        readonly property Transition makingRoom: Transition {
            NumberAnimation { property: "y"; duration: Motion.reduce ? 0 : Motion.base; easing.type: Easing.BezierSpline; easing.bezierCurve: Motion.curve }
            NumberAnimation { property: "opacity"; to: 1; duration: Motion.reduce ? 0 : Motion.base }
        }
        add: reshaping ? null : opening
        remove: reshaping ? null : closing
        displaced: reshaping ? null : makingRoom
    }
    ConfirmBar {
        summary: root.screen.selectionSummary
    }
}
