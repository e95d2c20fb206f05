pragma Singleton
import QtQuick
import KelvraVima.Native

// Every colour, length, duration, shadow, radius and font of the windows.
// Lengths are logical pixels: one point at scale 1.
QtObject {
    id: kv

    readonly property bool dark: Appearance.dark
    readonly property string family: "Inter"

    // The light value unless the appearance is dark; both are 24-bit sRGB.
    function dyn(light, darkValue) {
        const v = kv.dark ? darkValue : light
        return Qt.rgba(((v >> 16) & 0xFF) / 255, ((v >> 8) & 0xFF) / 255, (v & 0xFF) / 255, 1)
    }

    // A plain object rather than a QtObject: QML would read a property named
    // onSolid as a signal handler.
    readonly property var color: ({
        ground: kv.dyn(0xFFFFFF, 0x0C111D),
        groundSubtle: kv.dyn(0xF9FAFB, 0x0C111D),
        groundSunken: kv.dyn(0xF2F4F7, 0x1F242F),
        card: kv.dyn(0xFFFFFF, 0x161B26),
        ink: kv.dyn(0x101828, 0xF5F5F6),
        ink2: kv.dyn(0x475467, 0xCECFD2),
        ink3: kv.dyn(0x667085, 0x94969C),
        rule: kv.dyn(0xEAECF0, 0x333741),
        ruleStrong: kv.dyn(0xD0D5DD, 0x475467),
        field: kv.dyn(0x7C8597, 0x85888E),
        solid: kv.dyn(0x6A4AE6, 0x9A82FF),
        solidHover: kv.dyn(0x5B3BD6, 0xAD99FF),
        onSolid: kv.dyn(0xFFFFFF, 0x0C111D),
        accent: kv.dyn(0x6A4AE6, 0x9A82FF),
        accentSoft: kv.dyn(0xF4F1FF, 0x2A2350),
        good: kv.dyn(0x067647, 0x47CD89),
        goodSoft: kv.dyn(0xECFDF3, 0x053321),
        warn: kv.dyn(0xB54708, 0xFDB022),
        warnSoft: kv.dyn(0xFFFAEB, 0x4E1D09),
        bad: kv.dyn(0xB42318, 0xF97066),
        badSoft: kv.dyn(0xFEF3F2, 0x55160C),
        bloom1: kv.dyn(0xD9D4FF, 0x3B3470),
        bloom2: kv.dyn(0xFFE4D1, 0x5A3D2A),
        bloom3: kv.dyn(0xCFE6FF, 0x243F5C),
        // Screen Cleaning: black in either appearance, with white text.
        blank: kv.dyn(0x000000, 0x000000),
        onBlank: kv.dyn(0xFFFFFF, 0xFFFFFF)
    })

    readonly property QtObject space: QtObject {
        readonly property int s1: 4
        readonly property int s2: 8
        readonly property int s3: 12
        readonly property int s4: 16
        readonly property int s5: 20
        readonly property int s6: 24
        readonly property int s8: 32
        readonly property int s10: 40
        readonly property int s12: 48
        readonly property int s16: 64
    }

    readonly property QtObject size: QtObject {
        readonly property int sidebar: 220
        readonly property int target: 44
        readonly property int control: 40
        readonly property int controlSm: 32
        readonly property int heroIcon: 56
        readonly property int icon: 18
        readonly property int reading: 620
        readonly property int power: 240
        readonly property int statCard: 127
        readonly property int cardIcon: 42
        readonly property int cta: 52
        // The least width of a pop-up menu; a longer choice widens it.
        readonly property int picker: 170
        // The band at the card's foot that the round main button hangs over
        // (its top 64.5 above the edge) with some air: a page that scrolls
        // down to the card's edge ends its content this far above it.
        readonly property int buttonRoom: 76
    }

    // Seconds, as the tokens are written; Motion gives milliseconds.
    readonly property QtObject motion: QtObject {
        readonly property real fast: 0.15
        readonly property real base: 0.3
        readonly property real slow: 0.5
    }

    readonly property QtObject shadow: QtObject {
        readonly property var card: ({ y: 16, radius: 15, opacity: 0.08, opacityDark: 0.4 })
        readonly property var raised: ({ y: 4, radius: 6, opacity: 0.06, opacityDark: 0.3 })
        // The main window's own, which this system's windows do not throw:
        // drawn around the card inside the window.
        readonly property var window: ({ y: 10, radius: 20, opacity: 0.25, opacityDark: 0.5 })
    }

    readonly property QtObject radius: QtObject {
        readonly property int sm: 6
        readonly property int md: 10
        readonly property int lg: 14
        readonly property int xl: 24
        readonly property int pill: 999
    }

    // The settings window keeps the system's small fixed sizes rather than
    // the page type scale.
    readonly property QtObject settings: QtObject {
        readonly property int width: 720
        readonly property int tabBar: 64
        readonly property int paneHeight: 560
        readonly property int paneX: 40
        readonly property int paneY: 30
        readonly property int groupTitle: 160
        readonly property int groupGap: 20
        readonly property int groupAfter: 22
        readonly property int noteIndent: 20
        readonly property int listWidth: 200
        readonly property int listHeight: 330
        readonly property int listRow: 28
        readonly property int badge: 76
        readonly property int badgeIcon: 40
        readonly property int cardCircle: 24
        readonly property int cardIcon: 14
        readonly property int intervalPicker: 120
        readonly property int sizePicker: 90
        readonly property int modePicker: 140
        readonly property int picker: 26
        readonly property int menuColumns: 30
        readonly property int sectionGap: 18
        readonly property int rows: 6
        readonly property int gap: 10
        readonly property real outline: 0.3
        readonly property font section: kv.font(14, Font.DemiBold)
        readonly property font small: kv.font(12, Font.Normal)
        readonly property font control: kv.font(13, Font.Normal)
    }

    function font(size, weight) {
        return Qt.font({ family: kv.family, pixelSize: size, weight: weight })
    }

    readonly property QtObject type: QtObject {
        readonly property font display: kv.font(44, Font.Bold)
        readonly property font title: kv.font(28, Font.Bold)
        readonly property font heading: kv.font(20, Font.DemiBold)
        readonly property font stat: kv.font(20, Font.Bold)
        readonly property font body: kv.font(15, Font.Normal)
        readonly property font label: kv.font(13, Font.Medium)
        readonly property font caption: kv.font(12, Font.Normal)
    }

    // The type scale as text styles, in order, each with the platform text
    // style it scales with. The desktop has no text-size preference to follow,
    // so textScale stays 1 unless a window sets it.
    readonly property var textStyles: [
        { name: "display", size: 44, weight: Font.Bold, scalesWith: "largeTitle" },
        { name: "title", size: 28, weight: Font.Bold, scalesWith: "title" },
        { name: "heading", size: 20, weight: Font.DemiBold, scalesWith: "title3" },
        { name: "stat", size: 20, weight: Font.Bold, scalesWith: "title3" },
        { name: "body", size: 15, weight: Font.Normal, scalesWith: "body" },
        { name: "label", size: 13, weight: Font.Medium, scalesWith: "subheadline" },
        { name: "caption", size: 12, weight: Font.Normal, scalesWith: "caption" }
    ]
    property real textScale: 1

    function textStyle(name) {
        for (const s of kv.textStyles)
            if (s.name === name) return s
        return undefined
    }

    // The scalable alternative to the fixed fonts of `type`.
    function kvType(name) {
        const s = kv.textStyle(name)
        return kv.font(Math.round(s.size * kv.textScale), s.weight)
    }
}
