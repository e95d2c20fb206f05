#pragma once

// A model for the Protection and Performance actions: sounds kept, the
// administrator scripted, every program failing as not scripted.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QDateTime>

#include "ModelFixture.h"
#include "foundation/Localization.h"
#include "support/ScriptedRunner.h"

// A model over the fixture home whose sounds are kept, whose administrator
// is recorded and answers `adminAnswer`, and whose programs answer from
// `programs` (not scripted: they fail). The home folder is the fixture's
// root unless `homeAt` names one inside it. Without `prompt` the model has
// the administrator the program wires itself with, which finds no prompt
// program under the fixture's system root.
struct Actions : ModelFixture {
    RecordingAdmin administrator;
    // Runs on the engine's thread before the administrator answers; a test
    // holds the administrator there to act while the action is under way.
    std::function<void()> beforeAdmin;
    ScriptedRunner programs;
    std::shared_ptr<ScriptedApps> apps = std::make_shared<ScriptedApps>();
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    std::unique_ptr<AppModel> model;

    explicit Actions(bool adminAnswer = true, std::string_view homeAt = {}, bool prompt = true) {
        Lang::setForced(std::string("en"));
        administrator.result = adminAnswer;
        ModelWiring w = wiring();
        w.env = home.environment(homeAt);
        w.env.runnerFor = programs.maker();
        w.env.admin = [this, recorded = administrator.closure()](const std::string& line) {
            if (beforeAdmin) beforeAdmin();
            return recorded(line);
        };
        if (!prompt) standardAdministrator(w.env);
        w.runningApps = apps;
        w.clock = [this] { return now; };
        model = std::make_unique<AppModel>(std::move(w));
    }
    ~Actions() { Lang::setForced(std::nullopt); }

    std::filesystem::path trashed(const std::string& name) const { return home / ".Trash" / name; }
};
