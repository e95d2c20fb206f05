/*
 * Reads a file's facts through Qt and runs a describer that works on a pool thread and reports
 * back on the main thread. InsightRequest starts one request per press and tags it with a
 * generation, so a path change discards late answers. It keeps only answers that are not the
 * fallback. The describer is a process-wide function that useDescriber() replaces.
 */
#include "design/InsightRequest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QThreadPool>

namespace {

InsightDescriber& currentDescriber() {
    // Built on first use; useDescriber() assigns through this same reference, so the replacement
    // applies to every request made after it.
    static InsightDescriber describer = deviceDescriber();
    return describer;
}

}  // namespace

FileFacts readFileFacts(const QString& path) {
    FileFacts facts;
    const QFileInfo info(path);
    if (!info.exists()) return facts;
    // Size is read only for regular files; for a folder it stays empty, and insightFacts then
    // writes it as "0 bytes".
    if (info.isFile()) facts.size = info.size();
    facts.type = QMimeDatabase().mimeTypeForFile(info).name().toStdString();
    const QDateTime read = info.lastRead();
    if (read.isValid())
        facts.accessed = std::chrono::system_clock::time_point(std::chrono::milliseconds(read.toMSecsSinceEpoch()));
    return facts;
}

InsightDescriber deviceDescriber() {
    return [](const QString& path, QObject* context, std::function<void(InsightAnswer)> done) {
        QPointer<QObject> guard(context);
        QThreadPool::globalInstance()->start([path, guard, done = std::move(done)] {
            // The facts are what a language model would be given; there is
            // none on this system to give them to.
            (void)insightFacts(path.toStdString(), readFileFacts(path), QDir::homePath().toStdString());
            InsightAnswer answer{QString::fromStdString(insightFallback()), true};
            // The row may be gone by then: the guard is read on the main thread only.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [guard, done, answer] { if (guard) done(answer); }, Qt::QueuedConnection);
        });
    };
}

InsightRequest::InsightRequest(QObject* parent) : QObject(parent) {}

void InsightRequest::setPath(const QString& path) {
    if (path == path_) return;
    path_ = path;
    // Bumping the generation makes the previous path's callback return early, since pending_ is
    // cleared here and a new ask() may already be running.
    ++generation_;
    text_.clear();
    kept_ = false;
    pending_ = false;
    emit pathChanged();
    emit changed();
}

void InsightRequest::ask() {
    if (kept_ || pending_ || path_.isEmpty()) return;
    pending_ = true;
    text_.clear();
    emit changed();
    const int generation = generation_;
    QPointer<InsightRequest> self(this);
    currentDescriber()(path_, this, [self, generation](InsightAnswer answer) {
        if (!self || self->generation_ != generation) return;
        self->pending_ = false;
        self->text_ = answer.text;
        self->kept_ = !answer.fallback;
        emit self->changed();
    });
}

void InsightRequest::useDescriber(InsightDescriber describer) { currentDescriber() = std::move(describer); }
