// Applications, the space map and Cloud Cleanup through the window: the
// example application is chosen with the mouse and uninstalled with its
// ticked leftovers by the main button, the home folder is measured and one
// of its bubbles entered and left, and the cloud folders are looked for.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <QTest>

#include "WindowDriver.h"
#include "shell/KelvraVimaApp.h"
#include "shell/ModelBridge.h"

namespace fs = std::filesystem;

namespace {

// Every entry under `root` by its path relative to it, with the size of a
// file's contents (-1 for anything else); links are not followed.
std::map<std::string, std::int64_t> tree(const fs::path& root) {
    std::map<std::string, std::int64_t> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::none, error), end; !error && it != end;
         it.increment(error)) {
        const bool file = it->is_regular_file(error) && !it->is_symlink(error);
        entries[fs::relative(it->path(), root).string()] = file ? std::int64_t(it->file_size(error)) : -1;
    }
    return entries;
}

// What an entry takes on disk, what is below it included, each path once:
// measured here apart from the application, the way `du` would.
std::int64_t allocated(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    std::int64_t bytes = std::int64_t(st.st_blocks) * 512;
    if (S_ISDIR(st.st_mode)) {
        std::error_code error;
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
            bytes += allocated(it->path());
    }
    return bytes;
}

bool under(const std::string& path, const std::string& folder) {
    return path == folder || path.starts_with(folder + "/");
}

bool pressMain(QQuickWindow& window, KelvraVimaApp& shell, const QString& title) {
    return shell.bridge().mainButton().title == title && click(window, findItem(window, QStringLiteral("mainButton")));
}

void walkApplications(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    AppModel& model = shell.model();
    const fs::path home = model.home();
    const fs::path bundle = home / "Applications/Example.app";
    const std::string support = (home / "Library/Application Support/Example").string();
    const std::string preferences = (home / "Library/Preferences/com.example.app.plist").string();
    const std::string cache = (home / "Library/Caches/com.example.app").string();

    walk.check(goTo(window, shell, QStringLiteral("apps")), "the sidebar does not show Applications");
    walk.shot(window, QStringLiteral("apps-intro"));
    walk.check(pressMain(window, shell, QStringLiteral("Scan")), "Applications does not offer Scan");
    walk.check(waitFor([&] { return !model.apps().empty() && !model.loadingApps(); }), "the applications are never listed");
    auto rowOf = [&](const QString& name) -> QQuickItem* {
        const auto rows = findItems(window, [&](QQuickItem* i) {
            return i->objectName() == QStringLiteral("appRow") && i->property("title").toString() == name;
        });
        return rows.isEmpty() ? nullptr : rows.first();
    };
    walk.check(waitFor([&] { return rowOf(QStringLiteral("Example")) && rowOf(QStringLiteral("Sketchpad")); }),
               "the generated home's applications have no rows in the list");
    walk.shot(window, QStringLiteral("apps-list"));

    // The other application first: its files must not stay behind for the
    // Uninstall of the one chosen next.
    auto choose = [&](const QString& name) {
        walk.check(click(window, rowOf(name)), "an application's row cannot be clicked");
        walk.check(waitFor([&] {
            return model.selectedApp() && model.selectedApp()->name == name.toStdString() && !model.leftovers().empty();
        }), "choosing an application lists none of its files");
    };
    choose(QStringLiteral("Sketchpad"));
    choose(QStringLiteral("Example"));
    QQuickItem* row = rowOf(QStringLiteral("Example"));
    walk.check(row && row->property("chosen").toBool(), "the chosen row is not shown selected");
    // Each file the application leaves behind has its row in the detail
    // column, ticked as its kind says: the cache stays unless the user ticks it.
    QQuickItem* detail = findItem(window, QStringLiteral("detailColumn"));
    std::map<std::string, bool> shownTicks;
    if (detail)
        for (QQuickItem* item : findItems(window, [](QQuickItem* i) { return i->property("item").toMap().contains("path"); }, detail))
            shownTicks[item->property("item").toMap()["path"].toString().toStdString()] = item->property("ticked").toBool();
    const std::map<std::string, bool> expected{
        {bundle.string(), true}, {support, true}, {preferences, true}, {cache, false}};
    walk.check(shownTicks == expected, "the detail column does not show the application's files with their ticks");
    walk.shot(window, QStringLiteral("apps-selected"));

    // Uninstall: the bundle and the ticked files go to the Trash, nothing else moves.
    const auto before = tree(home);
    std::map<std::string, std::map<std::string, std::int64_t>> leaving;
    for (const auto& [path, ticked] : expected)
        if (ticked) leaving[path] = tree(path);
    walk.check(pressMain(window, shell, QStringLiteral("Uninstall")), "the main button does not offer Uninstall");
    walk.check(waitFor([&] { return model.result().has_value(); }), "the uninstall gives no result");
    walk.check(model.result() && model.result()->moved == 3 && model.result()->skipped.empty(),
               "the uninstall did not move exactly the application and its two ticked files");
    walk.check(!model.selectedApp() && std::none_of(model.apps().begin(), model.apps().end(),
                                                    [&](const AppInfo& a) { return a.path == bundle.string(); }),
               "the removed application is still listed or selected");
    const fs::path trash = home / ".Trash";
    for (const auto& [path, contents] : leaving) {
        walk.check(!fs::exists(fs::symlink_status(path)), "an uninstalled item is still in its place");
        const fs::path trashed = trash / fs::path(path).filename();
        walk.check(fs::exists(trashed) && tree(trashed) == contents, "an uninstalled item is not whole in the Trash");
    }
    const auto after = tree(home);
    for (const auto& [path, size] : before) {
        const std::string full = (home / path).string();
        const bool gone = std::any_of(leaving.begin(), leaving.end(), [&](const auto& l) { return under(full, l.first); });
        const auto now = after.find(path);
        if (gone) continue;
        walk.check(now != after.end() && now->second == size, "an item that was not ticked moved or changed");
    }
    for (const auto& [path, size] : after)
        walk.check(before.contains(path) || under(path, ".Trash"), "the uninstall left something new outside the Trash");
    // The other application stays listed, and the outcome shows beside it.
    walk.check(std::any_of(model.apps().begin(), model.apps().end(),
                           [](const AppInfo& a) { return a.name == "Sketchpad"; }),
               "the application that was not chosen left the list");
    detail = findItem(window, QStringLiteral("detailColumn"));
    auto* outcome = detail ? findItem(window, QStringLiteral("outcomeIcon"), detail) : nullptr;
    walk.check(outcome && outcome->isVisible(), "the detail column does not show the uninstall's outcome");
    walk.shot(window, QStringLiteral("apps-uninstalled"));
}

// The children of the folder on display against the disk.
bool measuredAsOnDisk(const AppModel& model) {
    if (!model.lensFolder()) return false;
    std::map<std::string, std::int64_t> shown, onDisk;
    for (const LensItem& item : model.lensItems()) shown[item.url.string()] = item.bytes;
    std::error_code error;
    for (fs::directory_iterator it(*model.lensFolder(), error), end; !error && it != end; it.increment(error))
        onDisk[it->path().string()] = allocated(it->path());
    return !shown.empty() && shown == onDisk;
}

void walkSpaceMap(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    AppModel& model = shell.model();
    const fs::path home = model.home();
    walk.check(goTo(window, shell, QStringLiteral("spaceLens")), "the sidebar does not show Durer Oded");
    walk.check(pageTitle(window).isEmpty() || pageTitle(window) == QStringLiteral("Durer Oded"),
               "the space map names another place");
    walk.shot(window, QStringLiteral("lens-intro"));

    walk.check(pressMain(window, shell, QStringLiteral("Scan")), "the space map does not offer Scan");
    walk.check(waitFor([&] { return model.lensFolder() == home && !model.lensBusy(); }, 60000),
               "the home folder is never measured");
    walk.check(measuredAsOnDisk(model), "the home folder's figures differ from the disk");
    const auto movies = std::find_if(model.lensItems().begin(), model.lensItems().end(),
                                     [&](const LensItem& i) { return i.url == home / "Movies"; });
    walk.check(movies != model.lensItems().end() && movies->folder && movies->bytes >= 160'000'000,
               "Movies is not measured with its large film");
    QQuickItem* page = shownPage(window);
    auto* title = page ? findItem(window, QStringLiteral("folderTitle"), page) : nullptr;
    walk.check(title && title->property("text").toString() == QStringLiteral("~"), "the home folder is not shown as ~");
    auto* back = page ? findItem(window, QStringLiteral("back"), page) : nullptr;
    walk.check(back && !back->isVisible(), "the home folder offers Back");
    walk.shot(window, QStringLiteral("lens-home"));

    // Into the bubble of Movies, then Back.
    QQuickItem* bubble = nullptr;
    for (QQuickItem* item : findItems(window, [](QQuickItem* i) { return i->objectName() == QStringLiteral("bubble"); }))
        if (item->property("path").toString().toStdString() == (home / "Movies").string()) bubble = item;
    walk.check(click(window, bubble), "Movies has no bubble to click");
    walk.check(waitFor([&] { return model.lensFolder() == home / "Movies" && !model.lensBusy(); }),
               "clicking the bubble of Movies does not measure it");
    walk.check(measuredAsOnDisk(model), "the figures of Movies differ from the disk");
    walk.check(title && title->property("text").toString() == QStringLiteral("~/Movies"),
               "the folder entered is not shown under ~");
    walk.shot(window, QStringLiteral("lens-movies"));
    walk.check(back && back->isVisible() && click(window, back), "the folder entered offers no Back");
    walk.check(waitFor([&] { return model.lensFolder() == home && !model.lensBusy(); }), "Back does not lead home");
    walk.check(measuredAsOnDisk(model), "the home folder's figures differ from the disk after Back");
    walk.shot(window, QStringLiteral("lens-back"));
}

void walkCloud(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    AppModel& model = shell.model();
    walk.check(goTo(window, shell, QStringLiteral("cloud")), "the sidebar does not show Cloud Cleanup");
    walk.check(!model.cloud(), "Cloud Cleanup has results before its first scan");
    walk.shot(window, QStringLiteral("cloud-intro"));
    walk.check(pressMain(window, shell, QStringLiteral("Scan")), "Cloud Cleanup does not offer Scan");
    walk.check(waitFor([&] { return model.cloud().has_value() && !model.cloudBusy(); }), "the cloud scan never ends");
    // The generated home keeps no cloud folder.
    walk.check(model.cloud() && model.cloud()->empty(), "cloud folders are found where the home has none");
    QQuickItem* page = shownPage(window);
    auto* empty = page ? findItem(window, QStringLiteral("empty"), page) : nullptr;
    walk.check(empty && empty->isVisible(), "Cloud Cleanup does not show its empty state");
    walk.shot(window, QStringLiteral("cloud-empty"));
}

void walkApps(Walk& walk) {
    KelvraVimaApp shell(walk.wiring());
    if (!shell.showMain()) return walk.check(false, "the main window does not load");
    QQuickWindow& window = *shell.mainWindow();
    walk.check(QTest::qWaitForWindowExposed(&window), "the main window is never shown");
    walkApplications(walk, shell, window);
    walkSpaceMap(walk, shell, window);
    walkCloud(walk, shell, window);
}

const ScenarioEntry apps("apps", walkApps);

}  // namespace
