#pragma once

// What a model test is built from: a fixture home, a private data folder and
// settings file, and scripted stand-ins for everything the windows or the
// system would answer. Tests change the wiring before `make()` where they
// need another answer.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QStringList>

#include "fixtures/FakeHome.h"
#include "fixtures/ScratchFolder.h"
#include "foundation/Analytics.h"
#include "model/AppModel.h"
#include "model/RunningApps.h"
#include "model/Settings.h"
#include "platform/SettingsPanes.h"

// Answers each question with the next scripted button (the first one once the
// script runs out) and keeps the questions.
class ScriptedAlerts final : public Alerts {
public:
    std::vector<std::size_t> answers;
    std::vector<Alert> asked;
    std::size_t ask(const Alert& alert) override {
        asked.push_back(alert);
        return asked.size() <= answers.size() ? answers[asked.size() - 1] : 0;
    }
};

class KeptCenter final : public NotificationCenter {
public:
    std::vector<Notice> posted;
    int permissionRequests = 0;
    void requestPermission() override { ++permissionRequests; }
    void post(const Notice& notice) override { posted.push_back(notice); }
};

class FakeDock final : public Dock {
public:
    std::vector<Window> open;
    std::optional<bool> regular;
    // A Mac has one; a test of this system's settings takes it away.
    bool present = true;
    std::vector<Window> windows() const override { return open; }
    void setRegular(bool on) override { regular = on; }
    bool exists() const override { return present; }
};

class KeptOpener final : public Opener {
public:
    std::vector<std::string> opened;
    // Whether this system has the settings panes, as a Mac has.
    bool panes = true;
    // Whether a file manager answers on the session bus, and what it was
    // asked to show.
    bool fileManager = false;
    std::vector<std::string> shown;
    void open(const std::string& url) override { opened.push_back(url); }
    bool canOpen(const std::string& url) const override { return panes || !SettingsPanes::isPane(url); }
    bool showItem(const std::string& path) override {
        if (fileManager) shown.push_back(path);
        return fileManager;
    }
};

// Keeps the names of the sounds asked for; no audio is loaded.
class KeptSounds final : public SoundPlayer {
public:
    std::vector<std::string> played;
    void play(const std::string& name) override { played.push_back(name); }
};

// Lists the applications a test says are running and keeps what was asked
// of them.
class ScriptedApps final : public RunningApps {
public:
    std::vector<RunningApp> running;
    std::vector<std::pair<std::string, bool>> quits;  // bundle ID, forced
    std::vector<RunningApp> list() override { return running; }
    void quit(const RunningApp& app, bool force) override { quits.emplace_back(app.bundleID, force); }
};

// The administrator the program wires itself with, over the environment's
// system root: it can be asked for only where the prompt program is there.
inline void standardAdministrator(Environment& env) { env.admin = Environment::standard(env.root).admin; }

// A prompt program in the fixture's system root that shows no prompt and
// ends as pkexec does when it asks nobody: with `status`, having said `said`
// on standard error (what it says when it reaches no authority, no agent, or
// a user who dismisses it). With the standard administrator, every line goes
// there.
inline constexpr const char* noAuthority =
    "Error getting authority: Error initializing authority: Could not connect: No such file or directory";
inline constexpr const char* noAgent = "Error executing command as another user: No authentication agent found.";
inline constexpr const char* promptDismissed = "Error executing command as another user: Request dismissed";
inline void unansweredPrompt(FakeHome& root, int status, std::string_view said) {
    const std::filesystem::path program =
        root.text("usr/bin/pkexec", "#!/bin/sh\necho '" + std::string(said) + "' >&2\nexit " + std::to_string(status) + "\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

struct ModelFixture {
    FakeHome home;
    ScratchFolder scratch{"model"};
    std::shared_ptr<Settings> settings = Settings::file(QString::fromStdString((scratch / "settings.ini").string()));
    std::shared_ptr<ScriptedAlerts> alerts = std::make_shared<ScriptedAlerts>();
    std::shared_ptr<KeptCenter> center = std::make_shared<KeptCenter>();
    std::shared_ptr<FakeDock> dock = std::make_shared<FakeDock>();
    std::shared_ptr<KeptOpener> opener = std::make_shared<KeptOpener>();
    std::shared_ptr<KeptSounds> sounds = std::make_shared<KeptSounds>();
    Analytics analytics;

    ModelFixture() { analytics.setEnabled(true); }
    std::filesystem::path support() const { return scratch / "support"; }

    ModelWiring wiring(QStringList arguments = {}) {
        ModelWiring w;
        w.env = home.environment();
        w.support = support();
        w.settings = settings;
        w.arguments = std::move(arguments);
        w.alerts = alerts;
        w.analytics = &analytics;
        w.notifications = center;
        w.dock = dock;
        w.opener = opener;
        w.sounds = sounds;
        return w;
    }
    std::unique_ptr<AppModel> make(QStringList arguments = {}) {
        return std::make_unique<AppModel>(wiring(std::move(arguments)));
    }
};
