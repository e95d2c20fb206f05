#pragma once

// The model tests of the cleanup scan, the clean and undo: a home folder at
// "Users/me" of a fixture system root, so that the system's cache and
// preference folders beside it are the ones only an administrator may touch,
// with scripted running applications, sounds and consent answers.

#include <unistd.h>

#include <QEventLoop>

#include "ModelFixture.h"
#include "support/ScriptedRunner.h"

struct CleaningFixture : ModelFixture {
    std::filesystem::path me = home.folder("Users/me");
    std::shared_ptr<ScriptedApps> apps = std::make_shared<ScriptedApps>();
    std::vector<double> pauses;
    // The consent answer of each protected folder by name; readable when absent.
    std::map<std::string, FolderConsent> consents;
    std::vector<std::string> asked;
    // Refuses unless a test says otherwise.
    RecordingAdmin administrator = [] {
        RecordingAdmin refusing;
        refusing.result = false;
        return refusing;
    }();

    // Whether the system has an administrator prompt at all; without one
    // the model gets the administrator the program wires itself with, and
    // the fixture's root has no prompt program.
    bool prompt = true;

    CleaningFixture() { home.folder("Users/me/.Trash"); }

    ModelWiring cleaningWiring() {
        ModelWiring w = wiring();
        w.env = home.environment("Users/me");
        w.env.admin = administrator.closure();
        if (!prompt) standardAdministrator(w.env);
        w.runningApps = apps;
        w.quitWait = [this](double seconds) { pauses.push_back(seconds); };
        // Asked off the main thread, one folder at a time.
        w.folderConsent = [this](const std::filesystem::path& folder, const std::shared_ptr<StopFlag>&) {
            asked.push_back(folder.filename().string());
            const auto found = consents.find(folder.filename().string());
            return found == consents.end() ? FolderConsent::readable : found->second;
        };
        return w;
    }
    std::unique_ptr<AppModel> model() { return std::make_unique<AppModel>(cleaningWiring()); }

    std::string at(std::string_view relative) const { return (me / relative).string(); }
};

// Lets the event loop run until the model's scan, started elsewhere, ends.
inline void awaitScanEnd(AppModel& model) {
    QEventLoop loop;
    QObject::connect(&model, &AppModel::scanningChanged, &loop, [&] {
        if (!model.scanning()) loop.quit();
    });
    // A scan started later by a posted call begins once the loop runs.
    loop.exec();
}

// The categories' identifiers in order.
inline std::vector<std::string> idsOf(const Categories& categories) {
    std::vector<std::string> ids;
    for (const CacheCategory& c : categories) ids.push_back(c.id);
    return ids;
}

inline const CacheCategory* categoryOf(const Categories& categories, std::string_view id) {
    for (const CacheCategory& c : categories)
        if (c.id == id) return &c;
    return nullptr;
}

inline std::vector<std::string> pathsOf(const std::vector<CleanItem>& items) {
    std::vector<std::string> paths;
    for (const CleanItem& item : items) paths.push_back(item.path);
    return paths;
}
