/*
 * Keeps the four consent choices as JSON bytes under one settings key. save writes the JSON from
 * json(), load reads those bytes back through decode, and anything missing or malformed comes back
 * as no consent at all.
 */
#include "model/Consent.h"

#include <QByteArray>
#include <nlohmann/json.hpp>

#include "model/Settings.h"

namespace {
const QString key = QStringLiteral("consent");
}

std::string Consent::json() const {
    // The ordered type writes members in the order set here, not sorted by name.
    nlohmann::ordered_json j;
    j["menuAtLogin"] = menuAtLogin;
    j["autoUpdate"] = autoUpdate;
    j["smartVimaReminder"] = smartVimaReminder;
    j["statistics"] = statistics;
    return j.dump();
}

std::optional<Consent> Consent::decode(std::string_view json) {
    // With exceptions off, bad JSON parses to a discarded value, which fails the object check.
    const auto j = nlohmann::json::parse(json, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto member = [&](const char* name) -> std::optional<bool> {
        const auto it = j.find(name);
        if (it == j.end() || !it->is_boolean()) return std::nullopt;
        return it->get<bool>();
    };
    const auto menuAtLogin = member("menuAtLogin");
    const auto autoUpdate = member("autoUpdate");
    const auto smartVimaReminder = member("smartVimaReminder");
    const auto statistics = member("statistics");
    // One missing or non-boolean member rejects the whole record; no defaults are filled in.
    if (!menuAtLogin || !autoUpdate || !smartVimaReminder || !statistics) return std::nullopt;
    return Consent{*menuAtLogin, *autoUpdate, *smartVimaReminder, *statistics};
}

void Consent::save(Settings& settings) const { settings.set(key, QByteArray::fromStdString(json())); }

std::optional<Consent> Consent::load(const Settings& settings) {
    const QVariant stored = settings.value(key);
    // A stored value of any other type counts as no consent.
    if (stored.typeId() != QMetaType::QByteArray) return std::nullopt;
    return decode(stored.toByteArray().toStdString());
}
