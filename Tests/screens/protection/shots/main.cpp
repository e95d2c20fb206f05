// protection-shot STATE OUT.png [HEIGHT]
// Renders the Protection page offscreen over a model built on a fixture home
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

// Each import links a statically built QML plugin into the program, so the Design, Native and
// Protection modules resolve without being loaded from disk.
Q_IMPORT_QML_PLUGIN(KelvraVima_DesignPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_NativePlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_ProtectionPlugin)

namespace {

using std::chrono::system_clock;

// A report over the real rule pack: the first rules of each category fail,
// one needs an administrator, one is ignored.
HealthReport baseReport(const AppModel& model, std::optional<int> score) {
    // The report's time is a fixed instant and the macOS row reads up to date at 15.2, so every
    // shot shows the same header.
    HealthReport report;
    report.generatedAt = system_clock::from_time_t(1'797'760'800);  // 20 December 2026
    report.osUpdate = {OSUpdateState::upToDate, "15.2", "15.2", std::nullopt};
    std::map<RuleCategory, int> seen;
    std::set<std::string> ignored;
    // Without a loaded pack the report has no results, and only the time, the update row and the
    // score are filled.
    if (model.pack()) {
        for (const Rule& rule : model.pack()->rules) {
            RuleResult result;
            result.rule = rule;
            // n is the rule's index within its category: index 0 fails, index 1 of access needs an
            // administrator, index 2 of system fails and is ignored; system rules s0, s1, s2, s3
            // come out fail, pass, fail and ignored, pass.
            const int n = seen[rule.category]++;
            result.status = n == 0 ? CheckStatus::fail : CheckStatus::pass;
            if (rule.category == RuleCategory::access && n == 1) result.status = CheckStatus::needsAdmin;
            if (rule.category == RuleCategory::system && n == 2) {
                result.status = CheckStatus::fail;
                ignored.insert(rule.id);
            }
            report.results.push_back(result);
        }
    }
    report.apply(ignored, std::nullopt);
    // The score is assigned after apply, so the report carries the caller's value, or no score
    // when nullopt is given.
    report.score = score;
    return report;
}

// The same report where no setting could be read, as on a system without
// the Mac's tools.
HealthReport unreadReport(const AppModel& model) {
    HealthReport report = baseReport(model, std::nullopt);
    for (RuleResult& result : report.results) {
        // Each result becomes an error marked unsupported; apply is then run again with an empty
        // ignore set, and the score is cleared.
        result.status = CheckStatus::error;
        result.notRun = NotRun::unsupported;
    }
    report.apply({}, std::nullopt);
    report.score.reset();
    return report;
}

ThreatScan threatScan(ThreatScan::State state, bool matches) {
    ThreatScan scan;
    scan.state = state;
    // Fixed counts of 186 rules, 2417 files read and 3 unreadable, with downloads false; the two
    // matches are a malware one tied to an item and a tool with none.
    scan.rules = 186;
    scan.read = 2417;
    scan.unreadable = 3;
    scan.downloads = false;
    if (matches) {
        scan.matches = {
            ThreatMatch{"MacOS_Stealer_Atomic", ThreatKind::malware, "Atomic Stealer", "100DaysofYARA",
                        "/Users/mina/Library/Application Support/.helper/updater", "com.apple.updater.plist"},
            ThreatMatch{"Chainbreaker_Keychain", ThreatKind::tool, "Chainbreaker", "BinaryAlert",
                        "/Users/mina/Downloads/chainbreaker/chainbreaker.py", std::nullopt},
        };
    }
    return scan;
}

PrivacyItem trace(std::string browser, PrivacyItem::Kind kind, std::int64_t bytes) {
    // One browser trace of a kind and a size in bytes; a size of 0 is used below for an empty one.
    PrivacyItem item;
    item.browser = std::move(browser);
    item.kind = kind;
    item.bytes = bytes;
    return item;
}

PermissionScan permissions(PermissionScan::State state, bool grants) {
    PermissionScan scan;
    scan.state = state;
    if (grants) {
        // Grants go to the first two services in Permissions::services(): one app holds both with
        // a change time, and a command-line path holds the second without one, so both kinds of
        // client appear.
        const auto& services = Permissions::services();
        const auto grant = [](const std::string& service, std::string client, std::string name, bool dated) {
            AppPermission permission;
            permission.service = service;
            permission.client = std::move(client);
            permission.allowed = true;
            permission.appName = std::move(name);
            if (dated) permission.changed = system_clock::from_time_t(1'780'000'000);
            return permission;
        };
        scan.grants = {grant(services.at(0).key, "us.zoom.xos", "zoom.us", true),
                       grant(services.at(1).key, "us.zoom.xos", "zoom.us", true),
                       grant(services.at(1).key, "/usr/local/bin/recorder", "recorder", false)};
    }
    return scan;
}

// Two matches, the malware one open, in view.
void matchesOpen(AppModel& m) {
    // Shared by two states: threats-no-file-manager also clicks the reveal button after show,
    // through kActs. The open id is threat-, rule, colon and path of the malware match, the first
    // in the list.
    HealthReport r = baseReport(m, 0);
    r.threats = threatScan(ThreatScan::State::ran, true);
    m.setReport(r);
    m.setOpenFindings({"threat-MacOS_Stealer_Atomic:" + r.threats->matches[0].path});
    m.setScrollTo(std::string("threats"));
}

// Each state sets what the checkup would have published.
const std::map<std::string, std::function<void(AppModel&)>> kStates = {
    {"intro-idle", [](AppModel&) {}},
    {"intro-checking", [](AppModel& m) { m.setChecked(12); m.setChecking(true); }},
    {"intro-failed", [](AppModel& m) { m.setCheckupFailed(true); }},
    {"hero-excellent", [](AppModel& m) { m.setReport(baseReport(m, 95)); }},
    {"hero-fair", [](AppModel& m) { m.setReport(baseReport(m, 45)); }},
    {"hero-atrisk",
     [](AppModel& m) {
         HealthReport r = baseReport(m, 0);
         r.threats = threatScan(ThreatScan::State::ran, true);
         m.setReport(r);
     }},
    {"hero-nocheck", [](AppModel& m) { m.setReport(unreadReport(m)); }},
    {"hero-checking",
     [](AppModel& m) {
         // A report stays on screen while a new checkup runs, 12 checks in.
         m.setReport(baseReport(m, 82));
         m.setChecked(12);
         m.setChecking(true);
     }},
    {"threats-off",
     [](AppModel& m) {
         HealthReport r = baseReport(m, 82);
         // A scan that timed out with no matches, its threat-off finding open and the page
         // scrolled to the threats card.
         r.threats = threatScan(ThreatScan::State::timedOut, false);
         m.setReport(r);
         m.setOpenFindings({"threat-off"});
         m.setScrollTo(std::string("threats"));
     }},
    {"threats-clean",
     [](AppModel& m) {
         HealthReport r = baseReport(m, 82);
         // A clean scan, with the threat-none finding open.
         r.threats = threatScan(ThreatScan::State::ran, false);
         m.setReport(r);
         m.setOpenFindings({"threat-none"});
         m.setScrollTo(std::string("threats"));
     }},
    {"threats-matches", matchesOpen},
    // Show in Finder asked of a match where this system has nothing that
    // shows folders.
    {"threats-no-file-manager", matchesOpen},
    // A Mac whose settings could not be read, where the scan found the test
    // file planted in Downloads.
    {"threats-testfile",
     [](AppModel& m) {
         HealthReport r = unreadReport(m);
         ThreatScan scan = threatScan(ThreatScan::State::ran, false);
         // The scan reaches the report through apply rather than by assignment to r.threats,
         // unlike the other states.
         scan.downloads = true;
         scan.matches = {ThreatMatch{"EICAR_Test_File", ThreatKind::tool, "EICAR test file", "Kelvra Vima",
                                     "/Users/mina/Downloads/eicar.com", std::nullopt}};
         r.apply({}, scan);
         m.setReport(r);
         m.setOpenFindings({"threat-EICAR_Test_File:/Users/mina/Downloads/eicar.com"});
         m.setScrollTo(std::string("threats"));
     }},
    {"threats-homepage",
     [](AppModel& m) {
         HealthReport r = baseReport(m, 82);
         r.threats = threatScan(ThreatScan::State::ran, false);
         m.setReport(r);
         HomepageFinding finding;
         finding.browser = "Google Chrome";
         finding.field = "search";
         finding.value = "https://search.hijack-example.test/?q={searchTerms}";
         finding.domain = "hijack-example.test";
         finding.file = "/Users/mina/Library/Application Support/Google/Chrome/Default/Preferences";
         m.setHomepages({finding});
         // The finding's id with hp- put in front is the open id for its row.
         m.setOpenFindings({finding.id().insert(0, "hp-")});
         m.setScrollTo(std::string("threats"));
     }},
    {"rules-open",
     [](AppModel& m) {
         HealthReport r = baseReport(m, 82);
         m.setReport(r);
         std::set<std::string> open;
         // With baseReport's pattern these are the system category's first and third rules, the
         // failing one and the ignored one.
         for (const RuleResult& result : r.results)
             if (result.rule.category == RuleCategory::system &&
                 (result.status == CheckStatus::fail || result.isIgnored()))
                 open.insert(result.id());
         m.setOpenFindings(open);
     }},
    {"privacy-full",
     [](AppModel& m) {
         m.setReport(baseReport(m, 82));
         // Five traces over two browsers and the system, one of them 0 bytes; the only ticked
         // trace is named browser, colon, kind.
         m.setPrivacy({trace("Safari", PrivacyItem::Kind::history, 4'200'000),
                       trace("Safari", PrivacyItem::Kind::cookies, 1'300'000),
                       trace("Google Chrome", PrivacyItem::Kind::history, 12'800'000),
                       trace("Google Chrome", PrivacyItem::Kind::autofill, 0),
                       trace("macOS", PrivacyItem::Kind::recent, 24'000)});
         m.setPrivacyTicked({"Safari:history"});
         m.setWifi({"Airport_Free_WiFi", "Cafe Mila", "Home"});
         m.setOpenFindings({"priv-Safari", "priv-wifi"});
         m.setScrollTo(std::string("privacy"));
     }},
    {"privacy-wifi",
     [](AppModel& m) {
         m.setReport(baseReport(m, 82));
         // Networks without any browser traces and with nothing open.
         m.setWifi({"Airport_Free_WiFi", "Cafe Mila"});
         m.setScrollTo(std::string("privacy"));
     }},
    {"permissions-fda",
     [](AppModel& m) {
         m.setReport(baseReport(m, 82));
         // Permissions that need Full Disk Access and list no grants, with the tcc-off finding
         // open.
         m.setPermissions(permissions(PermissionScan::State::needsFullDiskAccess, false));
         m.setOpenFindings({"tcc-off"});
         m.setScrollTo(std::string("permissions"));
     }},
    {"permissions-none",
     [](AppModel& m) {
         m.setReport(baseReport(m, 82));
         m.setPermissions(permissions(PermissionScan::State::read, false));
         m.setScrollTo(std::string("permissions"));
     }},
    {"permissions-services",
     [](AppModel& m) {
         m.setReport(baseReport(m, 82));
         m.setPermissions(permissions(PermissionScan::State::read, true));
         // tcc- and the second service's key opens that service, the one with two grants.
         m.setOpenFindings({"tcc-" + Permissions::services().at(1).key});
         m.setScrollTo(std::string("permissions"));
     }},
    // The page's end: the maker's other product under the permissions card.
    {"crosssell",
     [](AppModel& m) {
         m.setReport(baseReport(m, 82));
         m.setPermissions(permissions(PermissionScan::State::read, false));
         RemoteConfig remote;
         // A card with its id, English and Korean titles and bodies, and the link its button would
         // open.
         remote.crossSell = {{"notes",
                              {"Kelvra Notes", "Kelvra 노트"},
                              {"Quick notes that stay on your Mac.", "맥에만 남는 빠른 메모."},
                              "https://example.invalid/notes"}};
         m.setRemote(remote);
         m.setScrollTo(std::string("permissions"));
     }},
};

// What is done on the page once it is shown, by state.
const std::map<std::string, std::function<void(QQuickView&)>> kActs = {
    {"threats-no-file-manager",
     [](QQuickView& view) { clickAndAwait(view, QStringLiteral("revealButton"), QStringLiteral("revealNote")); }},
};

// The macOS row's four states, opened, in the updates card.
void osState(AppModel& m, OSUpdateState state, std::string installed, std::optional<std::string> latest) {
    HealthReport r = baseReport(m, 82);
    // Each os- state keeps baseReport's results and replaces only the update row, then opens its
    // os finding.
    r.osUpdate = {state, std::move(installed), std::move(latest), std::nullopt};
    m.setReport(r);
    m.setOpenFindings({"os"});
}

}  // namespace

int main(int argc, char** argv) {
    useOffscreen();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // arguments() includes the program's name, so fewer than three entries means STATE or OUT.png
    // is missing; both this and an unknown state exit with 2.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: protection-shot STATE OUT.png [HEIGHT]\n");
        return 2;
    }
    prepareShot();

    ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.make();
    const std::string state = args[1].toStdString();
    // The os- states are handled here with their versions, for example os-available shows 15.1
    // installed against 15.2 and os-unknown has no latest version; any other name is looked up in
    // kStates.
    if (state == "os-uptodate")
        osState(*model, OSUpdateState::upToDate, "15.2", "15.2");
    else if (state == "os-available")
        osState(*model, OSUpdateState::updateAvailable, "15.1", "15.2");
    else if (state == "os-newer")
        osState(*model, OSUpdateState::newerThanFeed, "15.3", "15.2");
    else if (state == "os-unknown")
        osState(*model, OSUpdateState::unknown, "15.2", std::nullopt);
    else if (const auto found = kStates.find(state); found != kStates.end())
        found->second(*model);
    else {
        std::fprintf(stderr, "protection-shot: no state %s\n", state.c_str());
        return 2;
    }

    // The optional fourth argument sets the height and the width stays 980; toInt gives 0 for an
    // argument that is not a number.
    const QSize size(980, args.size() > 3 ? args[3].toInt() : 720);
    // States without an act pass an empty std::function.
    const auto act = kActs.find(state);
    return renderModelPage(app, "protection-shot", model.get(), QStringLiteral(PROTECTION_SHOT_PAGE), size, args[2],
                           act == kActs.end() ? std::function<void(QQuickView&)>() : act->second);
}
