#pragma once

#include <QString>
#include <QVariant>
#include <vector>

class Settings;

// The application's settings and their defaults.
namespace Pref {

struct Default {
    QString key;
    QVariant value;
};

// Every registered setting with its default, in the order of registration:
// the switches and limits, then one "smart." key per Smart Vima card.
const std::vector<Default>& defaults();

// Registers the defaults with `settings` in one call; writes nothing to the
// store. Made at every launch, before any setting is read.
void registerDefaults(Settings& settings);

}  // namespace Pref
