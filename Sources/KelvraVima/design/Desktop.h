#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What a row asks of the desktop for one file: a preview and its folder in the
// file manager. Neither waits, and a failure shows nothing.
class Desktop : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Opens the file in its default viewer, the nearest this desktop has to
    // a quick preview.
    Q_INVOKABLE static void quickLook(const QString& path);
    // Shows the file selected in a file-manager window.
    Q_INVOKABLE static void reveal(const QString& path);
};
