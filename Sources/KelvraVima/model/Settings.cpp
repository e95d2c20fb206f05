#include "model/Settings.h"

Settings::Settings(std::shared_ptr<QSettings> store) : store_(std::move(store)) {}

std::shared_ptr<Settings> Settings::standard() {
    auto store = std::make_shared<QSettings>(QStringLiteral("Kelvra"), QStringLiteral("Kelvra Vima"));
    return std::make_shared<Settings>(std::move(store));
}

std::shared_ptr<Settings> Settings::file(const QString& path) {
    return std::make_shared<Settings>(std::make_shared<QSettings>(path, QSettings::IniFormat));
}

void Settings::registerDefaults(const QVariantMap& defaults) {
    for (auto it = defaults.begin(); it != defaults.end(); ++it) defaults_.insert(it.key(), it.value());
}

QVariant Settings::value(const QString& key) const {
    if (store_->contains(key)) return store_->value(key);
    return defaults_.value(key);
}

// The INI format stores every scalar as text, so a read converts it back to
// the type the caller asks for.
bool Settings::flag(const QString& key) const { return value(key).toBool(); }
int Settings::number(const QString& key) const { return value(key).toInt(); }
QString Settings::text(const QString& key) const { return value(key).toString(); }

bool Settings::stored(const QString& key) const { return store_->contains(key); }

void Settings::set(const QString& key, const QVariant& value) {
    store_->setValue(key, value);
    store_->sync();
}

void Settings::remove(const QString& key) {
    store_->remove(key);
    store_->sync();
}
