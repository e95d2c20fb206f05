// smart-shot STATE OUT.png [WIDTH]
// Renders the Smart Vima page offscreen over a model built on a fixture home
// and fed the published values of one named state, for people to look at.
// Appearance and language come from KELVRA_VIMA_APPEARANCE and
// KELVRA_VIMA_LANG, as for kv-shot.
#include <cstdio>
#include <functional>
#include <map>

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "ModelFixture.h"
#include "ModelShot.h"
#include "design/Fonts.h"
#include "foundation/Localization.h"
#include "model/Settings.h"

// The QML plugins are linked in statically and must be imported by name for their modules to load.
Q_IMPORT_QML_PLUGIN(KelvraVima_DesignPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_NativePlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_ProtectionPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_SmartPlugin)

namespace {

using std::chrono::system_clock;

// The label repeats the path and the item starts selected, so every fixture item counts toward a
// default cleanup.
CleanItem item(std::string path, std::int64_t bytes) {
    CleanItem each;
    each.path = std::move(path);
    each.label = each.path;
    each.bytes = bytes;
    each.selectedByDefault = true;
    return each;
}

// The title repeats the id, so a category shows its id on the page.
CacheCategory category(std::string id, std::vector<CleanItem> items) {
    CacheCategory made;
    made.id = std::move(id);
    made.title = made.id;
    made.items = std::move(items);
    return made;
}

// What the five scans of one run found.
void scanned(AppModel& m, bool large = true) {
    // Passing false leaves out the large category, which is how the no-clutter state differs from
    // results.
    std::vector<CacheCategory> categories{
        category("caches", {item("/Users/mina/Library/Caches/com.spotify.client", 1'840'000'000),
                            item("/Users/mina/Library/Caches/Google", 612'000'000)}),
        category("logs", {item("/Users/mina/Library/Logs/DiagnosticReports", 48'000'000)})};
    if (large) categories.push_back(category("large", {item("/Users/mina/Movies/trip.mov", 7'400'000'000)}));
    m.setCategories(categories);
    HealthReport report;
    // Three failed checks and forty passed.
    report.failed = 3;
    report.passed = 40;
    ThreatScan scan;
    scan.rules = 186;
    // Two malware matches out of 186 rules, neither with the last optional field set.
    scan.matches = {ThreatMatch{"MacOS_Stealer_Atomic", ThreatKind::malware, "Atomic Stealer", "100DaysofYARA",
                                "/Users/mina/Library/Application Support/.helper/updater", std::nullopt},
                    ThreatMatch{"MacOS_Adware_Pirrit", ThreatKind::malware, "Pirrit", "100DaysofYARA",
                                "/Users/mina/Library/LaunchAgents/com.pirrit.plist", std::nullopt}};
    report.threats = scan;
    report.factors = std::set<Factor>{Factor::uptime, Factor::noSmartVimaRecently, Factor::trashOverfill,
                                      Factor::appsToUpdate, Factor::unusedApps};
    m.setReport(report);
    BackgroundScan background;
    // Fourteen default-built items: only their number is set.
    background.items.resize(14);
    m.setBackground(background);
    AppInfo old;
    old.name = "Keynote";
    old.path = "/Applications/Keynote.app";
    // One app unused for 300 days is listed twice, next to one used just now.
    old.lastUsed = system_clock::now() - std::chrono::hours(24 * 300);
    AppInfo fresh = old;
    fresh.name = "Safari";
    fresh.lastUsed = system_clock::now();
    m.setApps({old, old, fresh});
}

// Each state sets what a run would have published.
const std::map<std::string, std::function<void(AppModel&)>> kStates = {
    {"intro-none", [](AppModel&) {}},
    {"intro-three",
     [](AppModel& m) {
         HealthReport report;
         report.factors = std::set<Factor>{Factor::uptime, Factor::noSmartVimaRecently, Factor::malwareDetected,
                                           Factor::trashOverfill, Factor::outOfDiskSpace};
         m.setReport(report);
     }},
    {"intro-stopped",
     [](AppModel& m) {
         // The note is given in English and Korean.
         m.setStopNote(std::string(T("Smart Vima was stopped. Nothing has been changed.",
                                     "스마트 비마를 멈췄습니다. 바뀐 것은 없습니다.")));
     }},
    {"scanning-0",
     [](AppModel& m) {
         // A long path in the scan note.
         m.setScanNote(std::string("/Users/mina/Library/Developer/Xcode/DerivedData/KelvraVima-abcdefghijklmnopqrstuvwx"
                                   "/Build/Intermediates.noindex"));
         m.setSmart(SmartStage::scanning(0));
     }},
    {"scanning-1",
     [](AppModel& m) {
         // Scanning-1 has one category of 2,452,000,000 bytes and a checked count of 12.
         m.setCategories({category("caches", {item("/a", 2'452'000'000)})});
         m.setChecked(12);
         m.setSmart(SmartStage::scanning(1));
     }},
    {"scanning-2",
     [](AppModel& m) {
         scanned(m);
         // Scanning-2 clears the background scan and the apps, scanning-3 clears only the apps,
         // and scanning-4 keeps all of what scanned() set.
         m.setBackground(std::nullopt);
         m.setApps({});
         m.setSmart(SmartStage::scanning(2));
     }},
    {"scanning-3",
     [](AppModel& m) {
         scanned(m);
         m.setApps({});
         m.setSmart(SmartStage::scanning(3));
     }},
    {"scanning-4",
     [](AppModel& m) {
         scanned(m);
         m.setSmart(SmartStage::scanning(4));
     }},
    {"results",
     [](AppModel& m) {
         scanned(m);
         m.setSmart(SmartStage{SmartStage::Kind::results});
     }},
    {"done",
     [](AppModel& m) {
         scanned(m);
         // A copy of the report from scanned() with its threat matches cleared, so the done page
         // shows no threats.
         HealthReport report = *m.report();
         report.threats->matches.clear();
         m.setReport(report);
         // The run record passed to the model, whose two numbers are shown as set here.
         m.setSmartRan(SmartRun{2'500'000'000, 2});
         m.setSmart(SmartStage{SmartStage::Kind::done});
     }},
    {"switched-off",
     [](AppModel& m) {
         scanned(m);
         // The smart.performance setting is turned off and the background scan is removed.
         m.settings().set(QStringLiteral("smart.performance"), false);
         m.setBackground(std::nullopt);
         m.setSmart(SmartStage{SmartStage::Kind::results});
     }},
    {"no-clutter",
     [](AppModel& m) {
         scanned(m, false);
         m.setSmart(SmartStage{SmartStage::Kind::results});
     }},
    // A Mac whose settings could not be read, where the scan found only the
    // test file planted in Downloads.
    {"results-testfile",
     [](AppModel& m) {
         scanned(m);
         HealthReport report;
         // Without a rule pack the report has no results. With one, every rule is recorded as an
         // error that did not run because it is unsupported.
         if (m.pack()) {
             for (const Rule& rule : m.pack()->rules) {
                 RuleResult result;
                 result.rule = rule;
                 result.status = CheckStatus::error;
                 result.notRun = NotRun::unsupported;
                 report.results.push_back(result);
             }
         }
         ThreatScan scan;
         scan.rules = 97;
         scan.downloads = true;
         scan.matches = {ThreatMatch{"EICAR_Test_File", ThreatKind::tool, "EICAR test file", "Kelvra Vima",
                                     "/Users/mina/Downloads/eicar.com", std::nullopt}};
         // No results are passed besides the scan, so the report holds the errored rules and the
         // single tool match found in Downloads.
         report.apply({}, scan);
         m.setReport(report);
         m.setSmart(SmartStage{SmartStage::Kind::results});
     }},
    // The applications' scan found none.
    {"no-apps",
     [](AppModel& m) {
         scanned(m);
         m.setApps({});
         m.setSmart(SmartStage{SmartStage::Kind::results});
     }},
};

}  // namespace

int main(int argc, char** argv) {
    // Called before QGuiApplication is constructed, so the offscreen choice can take effect when
    // Qt picks its platform.
    useOffscreen();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name, STATE and OUT.png are required, and a missing one exits with status 2.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: smart-shot STATE OUT.png [WIDTH]\n");
        return 2;
    }
    prepareShot();

    ModelFixture fixture;
    // The intro gathers the factors again from the Mac: this one has run for
    // over a week, is short of space, never ran Smart Vima and has no Full
    // Disk Access.
    fixture.home.text("proc/uptime", "700000.5 10.5\n");
    ModelWiring wiring = fixture.wiring();
    // Every path reports a capacity of 42,000,000,000 with no second value.
    wiring.capacity = [](const std::filesystem::path&) {
        return HealthSource::Capacity{42'000'000'000, std::nullopt};
    };
    std::unique_ptr<AppModel> model = std::make_unique<AppModel>(std::move(wiring));
    const std::string state = args[1].toStdString();
    const auto found = kStates.find(state);
    // An unknown state exits with status 2, the same as a usage error.
    if (found == kStates.end()) {
        std::fprintf(stderr, "smart-shot: no state %s\n", state.c_str());
        return 2;
    }
    // The state's values are published into the model before the page is rendered.
    found->second(*model);

    // The width defaults to 1116, the size the view tests use, while the height stays 720. A width
    // that is not a number reads as 0.
    const QSize size(args.size() > 3 ? args[3].toInt() : 1116, 720);
    // The page to render comes from the SMART_SHOT_PAGE build definition, and renderModelPage's
    // result becomes the exit status.
    return renderModelPage(app, "smart-shot", model.get(), QStringLiteral(SMART_SHOT_PAGE), size, args[2]);
}
