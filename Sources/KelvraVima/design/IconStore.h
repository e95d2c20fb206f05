#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Lucide draws at stroke width 2; ours are a little finer. Only the exact
// attribute text is rewritten, so "2.0" or single quotes stay as drawn.
QByteArray thinStrokes(QByteArray svg);

// The icon drawings by name, each read and prepared at most once per process.
// A missing, unreadable or undrawable icon is kept as an empty drawing, which
// draws nothing, and is not looked up again.
class IconCache {
public:
    using Reader = std::function<std::optional<QByteArray>(const QString& name)>;
    explicit IconCache(Reader read);

    QByteArray svg(const QString& name);

    // The icon at `size` pixels, every stroke and fill of "currentColor"
    // painted `color`; a transparent image when the drawing is empty.
    QImage image(const QString& name, QSize size, const QColor& color);

    // The cache of the application, reading the bundled icons.
    static IconCache& shared();

private:
    Reader read_;
    std::mutex lock_;
    std::map<QString, QByteArray> svgs_;
};

// Hands QML the address of an icon image; makes the engine able to load it.
class IconStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static IconStore* create(QQmlEngine* engine, QJSEngine*);

    Q_INVOKABLE QString source(const QString& name, const QColor& color) const;

private:
    // Private, so that QML makes the singleton through create().
    IconStore() = default;
};
