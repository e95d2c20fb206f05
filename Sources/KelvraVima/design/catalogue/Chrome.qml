import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// A development page, not part of the product: the window's frame (sidebar,
// announcements, seasonal ground, signature), for screenshots.
Rectangle {
    id: page
    implicitWidth: 1100
    implicitHeight: column.implicitHeight + 64
    color: KV.color.ground

    component Section: Text {
        Layout.topMargin: 12
        font: KV.type.title
        color: KV.color.ink
    }
    component Note: Text {
        font: KV.type.caption
        color: KV.color.ink3
    }

    readonly property var news: [
        { id: "n1", title: { en: "Welcome to Kelvra Vima", ko: "Kelvra Vima에 오신 것을 환영합니다" },
          body: { en: "Start with Smart Vima for a quick look at your whole Mac.", ko: "스마트 비마로 맥 전체를 빠르게 살펴보세요." },
          place: "overview", icon: "monitor" },
        { id: "n2", title: { en: "Cloud Cleanup is here", ko: "클라우드 정리가 나왔습니다" },
          body: { en: "Free space taken by files that are already safe in the cloud.", ko: "이미 클라우드에 안전하게 있는 파일이 차지한 공간을 비우세요." },
          place: "cloud" }
    ]

    ColumnLayout {
        id: column
        x: 32
        y: 32
        width: page.width - 64
        spacing: 16

        Section { text: "Sidebar, full and as a rail" }
        RowLayout {
            spacing: 32
            Rectangle {
                implicitWidth: full.width
                implicitHeight: 720
                border.width: 1
                border.color: KV.color.rule
                color: "transparent"
                Sidebar { id: full; height: 720; current: "cleanup" }
            }
            Rectangle {
                implicitWidth: rail.width
                implicitHeight: 720
                color: "transparent"
                Sidebar { id: rail; height: 720; current: "overview"; rail: true }
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: 16
                Note { text: "NewsPill: none (nothing drawn below)" }
                NewsPill { announcements: [] }
                Note { text: "NewsPill: the first read, the second featured, unread dot" }
                NewsPill { announcements: page.news; readNews: ["n1"] }
                Note { text: "NewsPill: all read, the first featured, no dot" }
                NewsPill { announcements: page.news; readNews: ["n1", "n2"] }
                Note { text: "NewsPill: its list" }
                NewsPill {
                    id: listed
                    Layout.alignment: Qt.AlignRight
                    announcements: page.news
                    readNews: ["n1"]
                }
                Item { implicitHeight: 220 }
                Note { text: "Signature" }
                Signature {}
            }
        }

        Section { text: "ModuleBackground on 20 December" }
        ModuleBackground {
            Layout.fillWidth: true
            Layout.preferredHeight: 260
            now: new Date(2026, 11, 20, 12, 0)
            seasonal.reduce: false
            seasonal.animate: false
            seasonal.time: 819460800
            Text {
                anchors.centerIn: parent
                text: "Snow falls from 15 December to 5 January"
                font: KV.type.heading
                color: KV.color.ink2
            }
        }
        Note { text: "ModuleBackground on 14 December: no snow" }
        ModuleBackground {
            Layout.fillWidth: true
            Layout.preferredHeight: 80
            now: new Date(2026, 11, 14, 12, 0)
            seasonal.reduce: false
            seasonal.animate: false
            seasonal.time: 819460800
        }
    }
    Timer { interval: 0; running: true; onTriggered: listed.open = true }
}
