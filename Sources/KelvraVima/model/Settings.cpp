#include "model/Settings.h"

#include <QJsonArray>

namespace {

// The INI store writes a list of one text as that text and an empty list as
// no value, so neither reads back as a list. A list goes in as a JSON array,
// which the store keeps whole whatever its length, and comes out as a list.
QVariant storable(const QVariant& value) {
    const int type = value.typeId();
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList)
        return QJsonArray::fromVariantList(value.toList());
    return value;
}

QVariant readable(const QVariant& stored) {
    if (stored.typeId() == QMetaType::QJsonArray) return stored.toJsonArray().toVariantList();
    return stored;
}

}  // namespace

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
    if (store_->contains(key)) return readable(store_->value(key));
    return defaults_.value(key);
}

// The INI format stores every scalar as text, so a read converts it back to
// the type the caller asks for.
bool Settings::flag(const QString& key) const { return value(key).toBool(); }
int Settings::number(const QString& key) const { return value(key).toInt(); }
QString Settings::text(const QString& key) const { return value(key).toString(); }

bool Settings::stored(const QString& key) const { return store_->contains(key); }

void Settings::set(const QString& key, const QVariant& value) {
    store_->setValue(key, storable(value));
    store_->sync();
    emit changed(key);
}

void Settings::remove(const QString& key) {
    store_->remove(key);
    store_->sync();
    emit changed(key);
}
