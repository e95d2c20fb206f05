import QtQuick
import KelvraVima.Design

// The primary button of an onboarding step: the solid, large pill.
Pill {
    kind: "solid"
    large: true
}
