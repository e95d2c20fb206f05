import QtQuick
import KelvraVima.Native

// The maker's small line in the window's corner.
Text {
    text: "by Kelvra"
    font: KV.font(13, Font.DemiBold)
    color: Ref.ink3
    Accessible.ignored: true
}
