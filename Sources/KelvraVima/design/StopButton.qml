import QtQuick
import KelvraVima.Native

// Stops a running scan; Escape does the same while it is on screen.
Pill {
    id: control
    kind: "outline"
    text: Lang.t("Stop", "멈추기")
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: control.visible && control.enabled
        onActivated: control.clicked()
    }
}
