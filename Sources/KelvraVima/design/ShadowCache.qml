pragma Singleton
import QtQuick

// The stretched pictures of the drop shadows, one for each level, corner and
// appearance, kept for the life of the program: blurring was most of a
// page's first frame, and every card of one kind throws the same shadow. The
// first shadow to want a missing picture draws it; the others wait for it.
QtObject {
    // Data URLs by key; a handful in all.
    property var pictures: ({})
    // The keys some shadow is drawing now.
    property var drawing: ({})
    // The kinds that shadows not on show wait for, each {key, level, corner}:
    // they cannot draw them, a ShadowPainter does.
    property var wanted: []
    // A picture came, or a shadow stopped drawing one.
    signal changed()

    function picture(key) {
        return pictures[key] || ""
    }
    // True when the caller is to draw `key`: no picture and no one drawing it.
    function claim(key) {
        if (key === "" || pictures[key] !== undefined || drawing[key] === true) return false
        drawing[key] = true
        return true
    }
    function keep(key, url) {
        pictures[key] = url
        delete drawing[key]
        if (wanted.some(w => w.key === key)) wanted = wanted.filter(w => w.key !== key)
        changed()
    }
    function want(key, level, corner) {
        if (key === "" || pictures[key] !== undefined || wanted.some(w => w.key === key)) return
        wanted = wanted.concat([{ key: key, level: level, corner: corner }])
    }
    function giveUp(key) {
        delete drawing[key]
        changed()
    }
}
