import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Protection
import KelvraVima.Performance

// The eight maintenance tasks with their ticks and how the last run went.
// Ticks stay usable during a run: a change counts for the next one. An
// administrator's task is greyed where no administrator can be asked.
Card {
    id: root
    property PerformancePresenter presenter

    padding: KV.space.s5

    RowLayout {
        Layout.fillWidth: true
        Heading { Layout.fillWidth: true; text: Lang.t("Maintenance Tasks", "유지보수 작업") }
        Busy {
            objectName: "maintSpinner"
            Layout.fillWidth: false
            visible: root.presenter.maintBusy
            sentence: ""
        }
    }

    Repeater {
        model: root.presenter.tasks
        delegate: RowLayout {
            id: task
            required property var model
            objectName: "task-" + model.key
            Layout.fillWidth: true
            spacing: KV.space.s3

            TickBox {
                objectName: "tick-" + task.model.key
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 1
                label: task.model.title
                enabled: task.model.canRun
                opacity: enabled ? 1 : 0.45
                checked: task.model.ticked
                onToggled: root.presenter.tick(task.model.key, checked)
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                RowLayout {
                    spacing: KV.space.s2
                    Text {
                        text: task.model.title
                        font: KV.type.label
                        color: task.model.canRun ? KV.color.ink : KV.color.ink3
                    }
                    Tag {
                        visible: task.model.admin
                        text: Lang.t("Administrator", "관리자")
                        color: KV.color.ink2
                    }
                    Tag {
                        objectName: "runTag"
                        visible: task.model.tag !== ""
                        text: task.model.tag
                        color: Tones.color(task.model.tagTone)
                        // Apart from the grey Administrator tag at a glance.
                        fill: Tones.soft(task.model.tagTone)
                    }
                }
                Caption {
                    objectName: "detail"
                    Layout.fillWidth: true
                    text: Lang.words(task.model.detail)
                }
            }
        }
    }

    Caption {
        objectName: "maintNote"
        Layout.fillWidth: true
        text: Lang.words(root.presenter.maintNote)
    }
}
