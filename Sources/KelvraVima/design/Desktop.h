#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppModel;

// What a row asks of the desktop for one file's preview. It does not wait,
// and a failure shows nothing.
class Desktop : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Opens the file in its default viewer, the nearest this desktop has to
    // a quick preview.
    Q_INVOKABLE static void quickLook(const QString& path);
};

// Show in Finder for the rows of one page, through the model: and where this
// desktop has nothing to show a folder with, the row it was asked from says
// so, until another row's folder is asked for.
class Revealer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by a page's presenter")
    // The path whose folder could not be shown; "" for none.
    Q_PROPERTY(QString failed READ failed NOTIFY changed)
    Q_PROPERTY(QString sentence READ sentence NOTIFY changed)
public:
    explicit Revealer(QObject* parent = nullptr);

    void setModel(AppModel* model);
    QString failed() const { return failed_; }
    QString sentence() const;

    Q_INVOKABLE void show(const QString& path);

signals:
    void changed();

private:
    QPointer<AppModel> model_;
    QString failed_;
};
