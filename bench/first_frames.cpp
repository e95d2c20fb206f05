// The first frame of each place after a click on its sidebar entry, in the
// real main window on the generated Mac home of scripts/demo-home, drawn on
// a private X server: what a user meets, set against 100 ms. Each place is
// reached from another one, five times over: the first visit, and the best
// of the later ones.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <utility>

#include <QApplication>
#include <QTest>

#include "FirstFrame.h"
#include "Timing.h"
#include "design/Fonts.h"
#include "foundation/Localization.h"
#include "shell/KelvraVimaApp.h"
#include "shell/ModelBridge.h"
#include "shell/Plugins.h"

namespace fs = std::filesystem;

namespace {

constexpr double aimMs = 100;
constexpr int rounds = 5;
const char* const inside = "VIMA_BENCH_FRAMES_INSIDE";

// Goes to `place` through its sidebar entry; false when it does not show.
bool goTo(QQuickWindow& window, KelvraVimaApp& shell, QQuickItem* sidebar, const QString& place) {
    const auto entries = frames::sidebarEntries(sidebar);
    const auto entry = entries.find(place);
    if (entry == entries.end()) return false;
    QQuickItem* item = entry->second;
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    // Its page drawn and its shadows taken before the click that is timed.
    QTest::qWait(100);
    return shell.bridge().place() == place;
}

// The timing itself, inside the X server and the generated home.
int measure(int argc, char** argv) {
    QApplication app(argc, argv);
    loadBundledFonts();
    Lang::setForced(std::string("en"));
    KelvraVimaApp shell(frames::quietWiring(app.arguments(), true));
    if (!bench::expect(shell.showMain(), "the main window loads")) return 1;
    QQuickWindow& window = *shell.mainWindow();
    if (!bench::expect(QTest::qWaitForWindowExposed(&window), "the main window shows")) return 1;
    QTest::qWait(500);
    QList<QQuickItem*> found;
    frames::collect(window.contentItem(), [](QQuickItem* i) { return i->objectName() == QStringLiteral("sidebar"); },
                    found);
    QQuickItem* sidebar = found.value(0);
    const auto places = frames::sidebarEntries(sidebar);
    bool right = bench::expect(places.size() > 1, "the sidebar lists the places");
    // The first visit of a place meets what is made once in the program's
    // life (its types, glyphs and shadows); the later ones, the page alone.
    std::map<QString, double> first, again;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& [place, entry] : places) {
            const QString away = QLatin1String(place == QStringLiteral("overview") ? "cleanup" : "overview");
            right = bench::expect(goTo(window, shell, sidebar, away), "a sidebar entry shows its place") && right;
            const double ms = frames::firstFrameAfterClick(window, frames::sidebarEntries(sidebar)[place]);
            right = bench::expect(ms >= 0 && shell.bridge().place() == place, "a click draws a frame of its place") &&
                    right;
            if (round == 0) first[place] = ms;
            else again[place] = std::min(again.contains(place) ? again[place] : 1e300, ms);
        }
    }
    for (const auto& [place, ms] : first)
        bench::figure(("first frame, first visit: " + place.toStdString()).c_str(), ms, "ms", aimMs);
    for (const auto& [place, ms] : again)
        bench::figure(("first frame, later visits: " + place.toStdString()).c_str(), ms, "ms", aimMs);
    return right ? 0 : 1;
}

}  // namespace

// Run plainly, makes the home and the private folders, and runs itself again
// inside them on a private X server.
int main(int argc, char** argv) {
    if (std::getenv(inside)) return measure(argc, argv);
    char pattern[] = "/tmp/kelvra-vima-frames.XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) return 1;
    const fs::path work = made;
    int status = 1;
    if (bench::runInto({VIMA_DEMO_HOME, (work / "home").string()}, work / "demo-home.log")) {
        fs::create_directories(work / "runtime");
        fs::permissions(work / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        const std::pair<const char*, const char*> folders[] = {
            {"HOME", "home"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
            {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}};
        for (const auto& [name, folder] : folders) ::setenv(name, (work / folder).c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("KELVRA_VIMA_REDUCE_MOTION", "1", 1);
        ::setenv("KELVRA_VIMA_SERVICE_BASE", "http://127.0.0.1:9", 1);
        ::setenv(inside, "1", 1);
        const fs::path out = work / "figures.txt";
        status = bench::runInto({"xvfb-run", "-a", "-s", "-screen 0 1400x900x24",
                                 fs::canonical("/proc/self/exe").string()}, out) ? 0 : 1;
        std::cout << std::ifstream(out).rdbuf() << std::flush;
        bench::expect(status == 0, "the window ran its places on a private X server (xvfb-run)");
    } else {
        std::printf("WRONG: scripts/demo-home did not make the home\n");
    }
    fs::remove_all(work);
    return status;
}
