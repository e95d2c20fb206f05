#pragma once

#include <memory>

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The user's settings: a stored value wins over the registered default of its
// key, and removing it brings the default back. Defaults live in memory for
// the process only and are never written to the store. Read a setting each
// time it is needed, so that a change made in the settings window takes
// effect at the next read; what shows a setting follows `changed`.
class Settings : public QObject {
    Q_OBJECT
public:
    explicit Settings(std::shared_ptr<QSettings> store);
    // This user's store of the application.
    static std::shared_ptr<Settings> standard();
    // The store in the INI file at `path`, for tests and tools.
    static std::shared_ptr<Settings> file(const QString& path);

    // Adds to the defaults already registered; a key registered again takes
    // the new default.
    void registerDefaults(const QVariantMap& defaults);

    // The stored value, else the registered default, else an invalid value.
    // A list reads back as a list of the same length.
    QVariant value(const QString& key) const;
    // An absent Bool reads false, an absent Int 0, an absent text empty.
    bool flag(const QString& key) const;
    int number(const QString& key) const;
    QString text(const QString& key) const;
    // True only for a value in the store, not for a default.
    bool stored(const QString& key) const;

    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);

    Q_SIGNAL void changed(const QString& key);

private:
    std::shared_ptr<QSettings> store_;
    QVariantMap defaults_;
};
