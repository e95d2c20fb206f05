pragma Singleton
import QtQuick
import KelvraVima.Design

// The colours of the tone names the presenter gives: "good", "warn", "bad",
// "neutral" and "ink2".
QtObject {
    function color(tone) {
        if (tone === "good" || tone === "warn" || tone === "bad") return KV.color[tone]
        return tone === "ink2" ? KV.color.ink2 : KV.color.ink3
    }
    function soft(tone) {
        if (tone === "good") return KV.color.goodSoft
        if (tone === "bad") return KV.color.badSoft
        return KV.color.warnSoft
    }
}
