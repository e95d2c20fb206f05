import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// A development page, not part of the product: the cleaning widgets in each
// of their states, for screenshots.
Rectangle {
    id: page
    implicitWidth: 900
    implicitHeight: column.implicitHeight + 64
    color: KV.color.groundSubtle

    component Section: Text {
        Layout.topMargin: 12
        font: KV.type.title
        color: KV.color.ink
    }
    component Note: Text {
        font: KV.type.caption
        color: KV.color.ink3
    }

    function skips(count) {
        const reasons = ["The file is in use by another application.", "Permission denied.",
                         "The item is on the ignore list.", "사용 중인 파일입니다.",
                         "The original folder is protected by the system and cannot be changed."]
        const list = []
        for (let i = 0; i < count; ++i)
            list.push({ path: "/Users/bobby/Library/Caches/com.example.app" + (i + 1) + "/Cache" + (i + 1) + ".db", reason: reasons[i % reasons.length] })
        return list
    }

    ColumnLayout {
        id: column
        x: 32
        y: 32
        width: page.width - 64
        spacing: 16

        Section { text: "ResultCard" }
        Note { text: "A clean without skipped items, with Undo (its own batch)" }
        ResultCard {
            result: ({ moved: 214, bytes: 3400000000, skipped: [], notRestored: 0 })
            canUndo: true
            batch: "b2"
            lastBatch: "b2"
        }
        Note { text: "Five skipped; Undo hidden: the last batch is an older clean's" }
        ResultCard {
            result: ({ moved: 12, bytes: 48000000, skipped: page.skips(5), notRestored: 0 })
            canUndo: true
            batch: ""
            lastBatch: "b1"
        }
        Note { text: "Six skipped, with Undo" }
        ResultCard {
            result: ({ moved: 40, bytes: 920000000, skipped: page.skips(6), notRestored: 0 })
            canUndo: true
            batch: "b3"
            lastBatch: "b3"
        }
        Note { text: "Every item skipped: the warning look" }
        ResultCard {
            result: ({ moved: 0, bytes: 0, skipped: page.skips(2), notRestored: 0 })
            canUndo: true
            lastBatch: "b1"
        }
        Note { text: "An undo with items not restored; an undo that put nothing back" }
        ResultCard {
            result: ({ moved: 0, bytes: 0, skipped: [], restored: 9, notRestored: 3 })
            canUndo: true
        }
        ResultCard {
            result: ({ moved: 0, bytes: 0, skipped: [], restored: 0, notRestored: 4 })
        }

        Section { text: "StopNote" }
        StopNote { note: Lang.t("The scan was stopped. The results of the last full scan are shown.", "검사를 중지했습니다. 마지막으로 끝난 검사의 결과를 보여 줍니다.") }
        StopNote { note: "" }

        Section { text: "ItemRow" }
        Card {
            ItemRow {
                item: ({ path: "/Users/bobby/Library/Caches/com.example.Browser", label: "Browser cache", bytes: 734000000, kind: "cache" })
                ticked: true
                tag: "Cache"
                ignorable: true
            }
            ItemRow {
                item: ({ path: "/Users/bobby/Downloads/Installer.dmg", label: "Installer.dmg", bytes: 0, kind: "other",
                         lastUsed: new Date(2026, 2, 4) })
                ignorable: true
            }
            ItemRow {
                item: ({ path: "/Users/bobby/Library/Application Support/Some Very Long Application Name That Does Not Fit/Data/Storage.sqlite",
                         label: "Some Very Long Application Name That Does Not Fit — Storage.sqlite in Application Support",
                         bytes: 1250000, kind: "appSupport",
                         note: Lang.t("Used by an application that is still running. Quit it first, or the file comes back as soon as the application writes to it again.",
                                      "아직 실행 중인 앱이 쓰는 파일입니다. 먼저 앱을 종료하지 않으면 앱이 다시 쓰는 즉시 파일이 돌아옵니다.") })
                tag: "로그인 항목"
                ignorable: true
            }
            ItemRow {
                item: ({ path: "/Users/bobby/Library/Logs/old.log", label: "old.log (no Ignore List here)", bytes: 999, kind: "log" })
                ticked: true
            }
            ItemRow {
                item: ({ path: "/Users/bobby/Library/Logs/hover.log", label: "Hovered row", bytes: 1, kind: "log" })
                previewOver: true
                ignorable: true
            }
        }

        Section { text: "ConfirmBar" }
        Card {
            padding: 0
            ConfirmBar { items: [] }
            ConfirmBar { items: [{ bytes: 734000000 }, { bytes: 1250000 }, { bytes: 999 }] }
        }

        Section { text: "ResultCard log" }
        Note { text: "The log popover lists every skipped item." }
        ResultCard {
            id: logged
            result: ({ moved: 40, bytes: 920000000, skipped: page.skips(7), notRestored: 0 })
        }
        // The window is there only once the page is shown.
        Timer { interval: 0; running: true; onTriggered: logged.showLog = true }
        Item { implicitHeight: 320 }
    }
}
