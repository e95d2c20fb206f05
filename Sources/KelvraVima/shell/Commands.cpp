#include "shell/Commands.h"

#include <algorithm>
#include <array>

#include <QPointer>

#include "foundation/Localization.h"
#include "model/AppModel.h"

namespace {

// The sidebar's two groups joined; Settings has a window of its own.
constexpr std::array<Place, 10> viewPlaces = {Place::overview, Place::cleanup,   Place::checkup,
                                              Place::performance, Place::apps, Place::clutter,
                                              Place::spaceLens, Place::cloud,  Place::tools,
                                              Place::activity};

}  // namespace

std::vector<Command> menuCommands(AppModel& model) {
    QPointer<AppModel> self(&model);
    std::vector<Command> commands;
    // "Check for Updates..." belongs first, but only with a self-updater to
    // ask, and this platform has none (AppModel::hasUpdater).
    commands.push_back({"actions.scan", T("Actions", "동작"), T("Scan", "스캔"), "Ctrl+R", [self] {
                            if (!self) return;
                            self->go(Place::overview);
                            // Returns at once while any scan still runs, as
                            // when the user kept the running one.
                            (void)self->runSmartVima();
                        }});
    for (Place place : viewPlaces) {
        commands.push_back({"view." + std::string(name(place)), T("View", "보기"), title(place), "", [self, place] {
                                if (self) self->go(place);
                            }});
    }
    return commands;
}

std::vector<Command> applicationCommands(std::function<void()> settings, std::function<void()> menu,
                                         std::function<void()> quit) {
    const std::string app = "Kelvra Vima";
    return {
        {"app.settings", app, T("Settings...", "설정..."), "Ctrl+,", std::move(settings)},
        {"app.menu", app, T("Kelvra Vima Menu", "Kelvra Vima 메뉴"), "", std::move(menu)},
        {"app.quit", app, T("Quit", "종료"), "Ctrl+Q", std::move(quit)},
    };
}

bool runCommand(const std::vector<Command>& commands, const std::string& id) {
    auto found = std::find_if(commands.begin(), commands.end(), [&](const Command& c) { return c.id == id; });
    if (found == commands.end()) return false;
    found->run();
    return true;
}
