#pragma once

#include <filesystem>

#include <QString>
#include <QTemporaryDir>

#include "model/AppModel.h"
#include "model/Settings.h"

// A model's wiring over an empty home, support folder and settings file in
// `scratch`: nothing of this user's is read or written. Each tool adds what
// its states want on top.
inline ModelWiring scratchWiring(const QTemporaryDir& scratch) {
    const std::filesystem::path folder = scratch.path().toStdString();
    std::filesystem::create_directories(folder / "home");
    ModelWiring wiring;
    wiring.env = Environment::standard();
    wiring.env.home = folder / "home";
    wiring.support = folder / "support";
    wiring.settings = Settings::file(scratch.filePath(QStringLiteral("settings.ini")));
    return wiring;
}
