#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "design/InsightText.h"

// The facts of a file as the file system gives them.
FileFacts readFileFacts(const QString& path);

// Explains one file: the text, and whether it is only the fallback sentence.
struct InsightAnswer {
    QString text;
    bool fallback = true;
};

// Asks for the description of `path` off the main thread and calls `done`
// on the main thread with the answer; never fails.
using InsightDescriber = std::function<void(const QString& path, QObject* context,
                                            std::function<void(InsightAnswer)> done)>;

// On this system: the facts are read and built, and with no language model
// to hand them to, the answer is the fallback sentence.
InsightDescriber deviceDescriber();

// The description shown in one row's Smart Insights popover. One request at
// a time: pressing again while it runs does nothing. A real description is
// kept for the row's life; the fallback sentence is shown but not kept, so
// the next press asks again.
class InsightRequest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool pending READ pending NOTIFY changed)
public:
    explicit InsightRequest(QObject* parent = nullptr);

    QString path() const { return path_; }
    void setPath(const QString& path);
    // Empty while no answer is there to show.
    QString text() const { return text_; }
    bool pending() const { return pending_; }

    Q_INVOKABLE void ask();

    // Every request from now on goes to `describer`; tests script it.
    static void useDescriber(InsightDescriber describer);

signals:
    void pathChanged();
    void changed();

private:
    QString path_;
    QString text_;
    bool kept_ = false;
    bool pending_ = false;
    // Which path the running request is for; a new path drops its answer.
    int generation_ = 0;
};
