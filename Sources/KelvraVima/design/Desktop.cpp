/*
 * Opens a file with xdg-open as a detached process whose output is discarded, and reveals a path
 * through the model in a coroutine, keeping the path when the reveal fails so the asking row can
 * show sentence().
 */
#include "design/Desktop.h"

#include <QProcess>
#include <qcoro/qcorotask.h>

#include "foundation/Localization.h"
#include "model/AppModel.h"

void Desktop::quickLook(const QString& path) {
    QProcess process;
    process.setProgram(QStringLiteral("xdg-open"));
    process.setArguments({path});
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    (void)process.startDetached();
}

Revealer::Revealer(QObject* parent) : QObject(parent) {}

void Revealer::setModel(AppModel* model) { model_ = model; }

QString Revealer::sentence() const {
    return QString::fromStdString(
        T("This system has no file manager to show it in.", "이 시스템에는 이 항목을 보여 줄 파일 관리자가 없습니다."));
}

void Revealer::show(const QString& path) {
    if (!model_) return;
    // Clearing the old failure before asking means only the row asked last can carry it.
    if (!failed_.isEmpty()) {
        failed_.clear();
        emit changed();
    }
    (void)[](QPointer<Revealer> self, AppModel* model, QString path) -> QCoro::Task<> {
        const bool shown = co_await model->reveal(path.toStdString());
        if (!self || shown) co_return;
        self->failed_ = path;
        emit self->changed();
    }(this, model_, path);
}
