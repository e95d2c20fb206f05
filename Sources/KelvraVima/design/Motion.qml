pragma Singleton
import QtQuick
import KelvraVima.Native

// The two shared animations: one curve at two durations (milliseconds).
// Components that honour Reduce Motion switch their Behavior off instead.
QtObject {
    readonly property list<real> curve: [0.22, 1, 0.36, 1, 1, 1]
    readonly property int fast: Math.round(KV.motion.fast * 1000)
    readonly property int base: Math.round(KV.motion.base * 1000)
    readonly property bool reduce: Appearance.reduceMotion
}
