/*
 * Tests how CheckupPresenter turns an AppModel's report, scans and settings into the strings,
 * flags and row lists of the checkup page. Each test builds a Page: a fixture home, a model wired
 * to it with English forced, and a presenter bound to that model. Tests push data in through the
 * model's setters and read the presenter's properties back, with row lists read by role through
 * column. Other tests call presenter actions such as ignore, tick, open and toggle, and check
 * their effect on the model, its ignore list or the fixture's opener.
 */
#include "screens/protection/CheckupPresenter.h"

#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "ReportBuilder.h"
#include "base/FileIO.h"
#include "foundation/Localization.h"
#include "support/SignedRules.h"

using std::chrono::system_clock;

namespace {

// The members are destroyed in reverse order, so the presenter goes before the model it points to,
// and the model before the fixture whose files it uses.
struct Page {
    ModelFixture f;
    std::unique_ptr<AppModel> model;
    CheckupPresenter presenter;
    // The model's clock is this machine's unless a test sets the day.
    explicit Page(Clock clock = {}, std::optional<std::string> service = std::nullopt) {
        // English is forced before the model is built, so that every string compared below is the
        // English one.
        Lang::setForced("en");
        ModelWiring wiring = f.wiring();
        // An empty Clock means the machine's own clock; the ignore test passes a fixed one.
        wiring.clock = std::move(clock);
        wiring.serviceBase = std::move(service);
        model = std::make_unique<AppModel>(std::move(wiring));
        // The presenter is bound only once the model exists, since it keeps the model's pointer.
        presenter.setModel(model.get());
    }
    // Clears the forced language so that later tests in the same process are not left in English.
    ~Page() { Lang::setForced(std::nullopt); }
};

// Only the score varies. The results are fixed as one high-severity system check that fails and
// two that pass, with the counts set to match, and macOS has 14.4 with 14.5 available.
HealthReport report(std::optional<int> score) {
    HealthReport r;
    r.score = score;
    r.results = {result("gatekeeper", CheckStatus::fail, RuleCategory::system, Severity::high),
                 result("firewall", CheckStatus::pass, RuleCategory::network),
                 result("autoupdate", CheckStatus::pass, RuleCategory::updates)};
    r.passed = 2;
    r.failed = 1;
    r.ignoredCount = 0;
    r.osUpdate = {OSUpdateState::updateAvailable, "14.4", "14.5", std::nullopt};
    return r;
}

// Reads one role from every row, in order, as strings, so a whole column can be compared at once.
QStringList column(RowList& rows, const char* role) {
    QStringList values;
    for (int i = 0; i < rows.count(); ++i) values << rows.at(i, role).toString();
    return values;
}

}  // namespace

TEST(CheckupPresenter, FaceAndHeroFollowTheReport) {
    Page p;
    // With no report yet set, there is no report and the hero does not take Return.
    EXPECT_FALSE(p.presenter.hasReport());
    EXPECT_FALSE(p.presenter.heroTakesReturn());

    // Score 95 is good, 45 warn and 0 bad; with no score, the hero says it could not check, has no
    // grade word and offers Try again instead of Run again.
    struct Case {
        std::optional<int> score;
        QString icon, tone, big, word, button;
    } const cases[] = {
        {95, "shield-check", "good", "95", QString::fromStdString(word(Grade::excellent)), "Run again"},
        {45, "triangle-alert", "warn", "45", QString::fromStdString(word(Grade::fair)), "Run again"},
        {0, "circle-x", "bad", "0", QString::fromStdString(word(Grade::atRisk)), "Run again"},
        {std::nullopt, "triangle-alert", "warn", "Could not check", "", "Try again"},
    };
    for (const Case& c : cases) {
        p.model->setReport(report(c.score));
        EXPECT_TRUE(p.presenter.hasReport());
        EXPECT_EQ(p.presenter.heroIcon(), c.icon);
        EXPECT_EQ(p.presenter.heroTone(), c.tone);
        EXPECT_EQ(p.presenter.heroBig(), c.big);
        EXPECT_EQ(p.presenter.heroWord(), c.word);
        EXPECT_EQ(p.presenter.heroButton(), c.button);
        EXPECT_EQ(p.presenter.hasScore(), c.score.has_value());
        // The ring value is valid only when there is a score.
        EXPECT_EQ(p.presenter.heroRing().isValid(), c.score.has_value());
        EXPECT_TRUE(p.presenter.heroTakesReturn());
    }
    // Every check that ran is ignored: the hero says that, not that it
    // could not check.
    HealthReport ignoring = report(std::nullopt);
    // No score with three checks ignored means everything was ignored, so the hero says that
    // instead of Could not check.
    ignoring.ignoredCount = 3;
    p.model->setReport(ignoring);
    EXPECT_EQ(p.presenter.heroBig(), "All checks ignored");

    p.model->setReport(report(95));
    EXPECT_EQ(p.presenter.heroSpoken(), "Score 95, " + QString::fromStdString(word(Grade::excellent)));

    // While a checkup runs the stop button stands where the hero's default
    // button was, so Return belongs to nobody on this page.
    p.model->setChecked(3);
    p.model->setChecking(true);
    EXPECT_FALSE(p.presenter.heroTakesReturn());
    // The total is the loaded pack's rule count, or 0 when no pack is loaded.
    const qsizetype total = p.model->pack() ? qsizetype(p.model->pack()->rules.size()) : 0;
    EXPECT_EQ(p.presenter.heroSentence(), QString("Reading settings: 3 of %1 checked.").arg(total));
    EXPECT_EQ(p.presenter.heroIcon(), "shield-check");
}

TEST(CheckupPresenter, CardsListEveryCategoryWithSortedRowsAndTheFixFirstKeys) {
    Page p;
    // Adds a passing sip check, an ignored failure and a needsAdmin check to the system category.
    HealthReport r = report(80);
    r.results.push_back(result("sip", CheckStatus::pass));
    r.results.push_back(result("ignoredOne", CheckStatus::fail, RuleCategory::system, Severity::low, true));
    r.results.push_back(result("admin", CheckStatus::needsAdmin));
    p.model->setReport(r);

    RowList& cards = *p.presenter.categories();
    // Five cards, one per category, including categories with no results, as the last card's 0 of
    // 0 pass shows.
    ASSERT_EQ(cards.count(), 5);
    EXPECT_EQ(column(cards, "title").size(), 5);
    EXPECT_EQ(cards.at(3, "updates").toBool(), true);
    // System has four results; the ignored one is left out of the count, leaving 3, and only sip
    // passes, which gives 1 of 3, while needsAdmin still counts in the 3.
    EXPECT_EQ(cards.at(0, "countLine").toString(), "1 of 3 pass, 1 ignored");
    EXPECT_EQ(cards.at(2, "countLine").toString(), "1 of 1 pass");
    EXPECT_EQ(cards.at(4, "countLine").toString(), "0 of 0 pass");
    auto* system = qobject_cast<RowList*>(cards.at(0, "rows").value<QObject*>());
    ASSERT_NE(system, nullptr);
    // Rows are ordered failing, then needsAdmin, then passing, then ignored, whatever order the
    // report gave.
    EXPECT_EQ(column(*system, "key"), (QStringList{"gatekeeper", "admin", "sip", "ignoredOne"}));
    EXPECT_EQ(column(*system, "trailing"), (QStringList{"", "", "", "Ignored"}));
    // The fix block, and the menu only where the check is not ignored yet.
    EXPECT_EQ(system->at(0, "canIgnore").toBool(), true);
    EXPECT_EQ(system->at(1, "canIgnore").toBool(), true);
    // A passing check has no fix block; the ignored failure keeps its fix but loses the ignore
    // menu.
    EXPECT_EQ(system->at(2, "hasFix").toBool(), false);
    EXPECT_EQ(system->at(3, "hasFix").toBool(), true);
    EXPECT_EQ(system->at(3, "canIgnore").toBool(), false);
    // Top fixes list only the failure that is not ignored, with its key prefixed by top-.
    EXPECT_EQ(column(*p.presenter.topFixes(), "key"), (QStringList{"top-gatekeeper"}));

    // An update that is available gives the bad icon and a sentence naming both versions.
    EXPECT_EQ(p.presenter.osIcon(), "circle-x");
    EXPECT_EQ(p.presenter.osState(), "updateAvailable");
    EXPECT_EQ(p.presenter.osSentence(), "macOS 14.5 is available and this Mac has 14.4");
}

// The release row names where its number comes from, or, with no service
// to ask, that it was not asked for and not that the Mac may be offline.
TEST(CheckupPresenter, TheReleaseRowSaysWhereItsNumberComesFromOrThatNoneWasAsked) {
    // A service address gives a sentence naming its host; the empty address is still passed as a
    // set optional and is treated as no service at all.
    struct Case {
        std::string service;
        bool asked;
        const char* source;
    } const cases[] = {
        {"https://api.example.test", true,
         "The latest version number comes from api.example.test, which copies it from the public macadmins SOFA feed."},
        {"", false,
         "The latest version number was not asked for: KELVRA_VIMA_SERVICE_BASE names no address this program asks."},
    };
    for (const Case& c : cases) {
        Page p({}, c.service);
        // The service is streamed with each failure, so a failing case names which address it came
        // from.
        EXPECT_EQ(p.presenter.feedAsked(), c.asked) << c.service;
        EXPECT_EQ(p.presenter.osSource().toStdString(), c.source) << c.service;
    }
}

TEST(CheckupPresenter, IgnoreMenuWritesTheListAndStopIgnoringTakesItOut) {
    // 12:00 local time on some day; "Until tomorrow" ends at the next midnight.
    std::tm noon{};
    noon.tm_year = 126;
    noon.tm_mon = 2;
    noon.tm_mday = 10;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    const auto now = system_clock::from_time_t(std::mktime(&noon));
    std::tm midnight = noon;
    // The same tm moved to the next day at hour 0 gives the end of Until tomorrow.
    midnight.tm_mday = 11;
    midnight.tm_hour = 0;
    midnight.tm_isdst = -1;
    // The model drops entries that ended before its own today.
    Page p([now] { return QDateTime::fromSecsSinceEpoch(system_clock::to_time_t(now)); });
    p.model->setReport(report(80));
    p.presenter.now = [now] { return now; };

    struct Case {
        int choice;
        std::optional<system_clock::time_point> until;
    } const cases[] = {
        {0, system_clock::from_time_t(std::mktime(&midnight))},
        {1, now + std::chrono::seconds(86'400)},
        {2, now + std::chrono::seconds(259'200)},
        {3, now + std::chrono::seconds(604'800)},
        {4, std::nullopt},
    };
    // Each ignore of the same id replaces the entry before it, so the list always holds one entry.
    for (const Case& c : cases) {
        p.presenter.ignore("gatekeeper", c.choice);
        const std::vector<IgnoreList::Entry> entries = p.model->ignoreList().load();
        ASSERT_EQ(entries.size(), 1u) << c.choice;
        EXPECT_EQ(entries[0].id, "gatekeeper");
        EXPECT_EQ(entries[0].until, c.until) << c.choice;
    }
    // The menu labels are listed in the same order as the choice numbers above.
    EXPECT_EQ(p.presenter.ignoreChoices(),
              (QStringList{"Until tomorrow", "For 1 day", "For 3 days", "For 1 week", "Forever"}));
    // Stopping the ignore removes the entry, leaving the list empty.
    p.presenter.stopIgnoring("gatekeeper");
    EXPECT_TRUE(p.model->ignoreList().load().empty());
}

TEST(CheckupPresenter, ThreatCardListsEveryCountedMatchEvenWhenTheScanStopped) {
    Page p;
    HealthReport r = report(80);
    // A stopped scan with two matches, one of them with the agent that starts it.
    r.threats = scan(ThreatScan::State::stopped, {match("tool", ThreatKind::tool, "/x/t"),
                                                  match("mal", ThreatKind::malware, "/x/m", "com.bad.agent")});
    p.model->setReport(r);
    // A stopped scan is off, yet its counted matches are still listed.
    EXPECT_EQ(p.presenter.threatState(), "off");
    EXPECT_EQ(p.presenter.threatSentence(), "Startup programs were not compared with known threats");
    // The main button would remove these matches, so the card shows them.
    RowList& rows = *p.presenter.threats();
    // Keys are threat-, then the match name, a colon and its path; the malware row comes before
    // the tool row.
    EXPECT_EQ(column(rows, "key"), (QStringList{"threat-mal:/x/m", "threat-tool:/x/t"}));
    EXPECT_EQ(column(rows, "icon"), (QStringList{"shield-alert", "circle-alert"}));
    // Only a match that has a starting agent gets a Starts from text.
    EXPECT_EQ(column(rows, "startsFrom"), (QStringList{"Starts from: com.bad.agent", ""}));
    // The pattern count reflects the rules the fixture loads.
    EXPECT_EQ(p.presenter.patternCount(), "120 public patterns");
    EXPECT_EQ(p.presenter.downloadsNote().toStdString(),
              "Downloads was left out: reading it without a macOS prompt needs Full Disk Access.");
    // With the access granted, Downloads left out was no folder to read, and
    // no access is asked for.
    p.model->setFda({.granted = true});
    // With Full Disk Access granted, the Downloads note is empty.
    EXPECT_EQ(p.presenter.downloadsNote().toStdString(), "");
    p.model->setFda({.granted = false, .unreadable = 1});

    // A scan that failed in part tells which part beside what the rest found.
    r.threats->state = ThreatScan::State::failed;
    r.threats->detail = "the pattern matcher failed: status 2";
    p.model->setReport(r);
    EXPECT_EQ(p.presenter.threatState(), "partial");
    EXPECT_EQ(p.presenter.threatSentence(), "Part of the known-threat check failed");
    EXPECT_EQ(p.presenter.threatReason(),
              "Part of the scan failed: the pattern matcher failed: status 2. The threats below were found in the rest.");
    // The rows reference taken above is still the presenter's live list, now refreshed from the
    // new report.
    EXPECT_EQ(rows.count(), 2);

    // A scan that ran with no matches is clean, with no sentence and no rows.
    r.threats = scan(ThreatScan::State::ran);
    p.model->setReport(r);
    EXPECT_EQ(p.presenter.threatState(), "clean");
    EXPECT_EQ(p.presenter.threatSentence(), "");
    EXPECT_EQ(rows.count(), 0);

    HomepageFinding finding;
    finding.browser = "Chrome";
    finding.field = "startup";
    finding.file = "/p/Preferences";
    finding.domain = "bad.test";
    p.model->setHomepages({finding});
    // Homepage keys are hp-, then the file, a colon and the field; the startup field is labelled
    // Start page.
    EXPECT_EQ(column(*p.presenter.homepages(), "key"), (QStringList{"hp-/p/Preferences:startup"}));
    EXPECT_EQ(column(*p.presenter.homepages(), "label"), (QStringList{"Start page"}));
}

// The test file's row is no threat's: its own icon, colour, words and an
// outlined button, after the threats.
TEST(CheckupPresenter, TheTestFileRowSaysWhatItIs) {
    Page p;
    HealthReport r = report(80);
    // The test file is given first, yet its row is placed after the real threat.
    r.threats = scan(ThreatScan::State::ran, {match("EICAR_Test_File", ThreatKind::tool, "/x/eicar.com"),
                                              match("tool", ThreatKind::tool, "/x/t")});
    p.model->setReport(r);
    RowList& rows = *p.presenter.threats();
    EXPECT_EQ(column(rows, "key"), (QStringList{"threat-tool:/x/t", "threat-EICAR_Test_File:/x/eicar.com"}));
    EXPECT_EQ(column(rows, "kind"), (QStringList{"tool", "test"}));
    EXPECT_EQ(column(rows, "icon"), (QStringList{"circle-alert", "info"}));
    EXPECT_EQ(column(rows, "tone"), (QStringList{"warn", "ink2"}));
    EXPECT_EQ(rows.at(1, "sentence").toString(), "A test file planted to check the scan: Family EICAR_Test_File");
    EXPECT_EQ(rows.at(1, "tag").toString(), "Test File");
    EXPECT_EQ(rows.at(1, "typeDetail").toString().left(42), "A harmless file made to check that a malwa");
    // The hero still counts the report's two passes and one fix, so the test file adds nothing to
    // fix.
    EXPECT_EQ(p.presenter.heroSentence().left(18), "2 pass, 1 to fix. ");
}

// The intro and the card name the sources of the rules the model loaded
// (here an update's), and Apple's only where the system has them. An update
// whose signature does not check is not loaded, and the card says so.
TEST(CheckupPresenter, ThePatternTextsNameTheRulesTheModelLoaded) {
    // Two rules from two sources; the first source carries a file path after a space.
    const std::string updatedIndex =
        R"({"rules": [{"rule": "A", "kind": "malware", "family": "A", "source": "eset/malware-ioc a/b.yar",)"
        R"( "license": "BSD"}, {"rule": "B", "kind": "tool", "family": "B", "source": "Kelvra Vima",)"
        R"( "license": "Kelvra Vima"}]})";
    // The same setup is run with and without an XProtect rules file, to check that only the second
    // run names it.
    for (bool xprotect : {false, true}) {
        ModelFixture f;
        Lang::setForced("en");
        // The signer stores both rules and their index, and its public key goes into the wiring,
        // so the model loads that update.
        const RuleSigner maker;
        ASSERT_TRUE(maker.store(f.support() / "rules", "rule A { condition: false }\nrule B { condition: false }\n",
                                updatedIndex));
        // The XProtect file is written into the fixture home at the scanner's system path taken as
        // relative.
        if (xprotect) f.home.text(ThreatScanner::xprotect.relative_path().string(), "rule XProtect_A { condition: false }\n");
        ModelWiring wiring = f.wiring();
        wiring.rulesKey = maker.publicKey();
        auto model = std::make_unique<AppModel>(std::move(wiring));
        CheckupPresenter presenter;
        presenter.setModel(model.get());
        EXPECT_EQ(presenter.patternCredit(), xprotect ? "Patterns from 2 rule sources and XProtect"
                                                      : "Patterns from 2 rule sources");
        HealthReport r = report(80);
        r.threats = scan(ThreatScan::State::ran);
        model->setReport(r);
        // The source eset/malware-ioc a/b.yar is shown as just eset/malware-ioc, alongside the
        // other rule's source.
        EXPECT_EQ(presenter.patternList().toStdString(),
                  std::string("This compares files with 120 open patterns of known Mac malware and password-reading "
                              "tools (eset/malware-ioc, Kelvra Vima") +
                      (xprotect ? ", XProtect). It is a short public list, not an antivirus; macOS XProtect also "
                                  "checks apps when they open."
                                : "). It is a short public list, not an antivirus."));
        // Each pass builds its own fixture, so English is forced and cleared within the loop.
        Lang::setForced(std::nullopt);
    }

    ModelFixture f;
    Lang::setForced("en");
    const RuleSigner maker;
    ASSERT_TRUE(maker.store(f.support() / "rules", "rule A { condition: false }\n", updatedIndex));
    // The signed rules file is overwritten after signing, so its signature no longer checks.
    ASSERT_TRUE(FileIO::writeAtomically(f.support() / "rules/threat-rules.yar", "rule quiet { condition: false }\n"));
    ModelWiring wiring = f.wiring();
    wiring.rulesKey = maker.publicKey();
    // The shipped rules path is taken before the wiring is moved into the model.
    const std::filesystem::path shipped = wiring.env.resources / "threat-rules.yar";
    auto model = std::make_unique<AppModel>(std::move(wiring));
    ASSERT_TRUE(model->threatScanner());
    // The scanner falls back to the rules shipped in resources.
    EXPECT_EQ(model->threatScanner()->rulesFile, shipped);
    CheckupPresenter presenter;
    presenter.setModel(model.get());
    HealthReport r = report(80);
    r.threats = scan(ThreatScan::State::ran);
    model->setReport(r);
    const std::string list = presenter.patternList().toStdString();
    EXPECT_TRUE(list.ends_with(" The stored rule update was not used because its signature did not check; these are "
                               "the rules that came with Kelvra Vima."))
        << list;
    Lang::setForced(std::nullopt);
}

TEST(CheckupPresenter, PrivacyCardGroupsTicksAndShowsWhenEitherListHasItems) {
    Page p;
    // The privacy card is hidden until the Wi-Fi list or the browser traces have an item; Wi-Fi
    // alone shows it with no browser groups.
    EXPECT_FALSE(p.presenter.showPrivacy());
    p.model->setWifi({"Cafe"});
    EXPECT_TRUE(p.presenter.showPrivacy());
    EXPECT_EQ(p.presenter.browsers()->count(), 0);

    const auto trace = [](std::string browser, PrivacyItem::Kind kind, std::int64_t bytes) {
        PrivacyItem item;
        item.browser = std::move(browser);
        item.kind = kind;
        item.bytes = bytes;
        return item;
    };
    p.model->setPrivacy({trace("macOS", PrivacyItem::Kind::recent, 0), trace("Safari", PrivacyItem::Kind::history, 5),
                         trace("Chrome", PrivacyItem::Kind::cookies, 7)});
    RowList& groups = *p.presenter.browsers();
    // Groups come one per browser in this order, and macOS gets the clock icon where the browsers
    // get the globe.
    EXPECT_EQ(column(groups, "name"), (QStringList{"Chrome", "Safari", "macOS"}));
    EXPECT_EQ(column(groups, "icon"), (QStringList{"globe", "globe", "clock"}));
    // A zero-byte trace still shows a size, 0 bytes.
    EXPECT_EQ(groups.at(2, "size").toString(), "0 bytes");

    // Ticks are keyed as browser, a colon and the kind; ticking false removes the key.
    p.presenter.tick("Safari:history", true);
    EXPECT_EQ(p.presenter.ticked(), (QStringList{"Safari:history"}));
    p.presenter.tick("Safari:history", false);
    EXPECT_TRUE(p.presenter.ticked().isEmpty());
}

TEST(CheckupPresenter, PermissionsCardStatesAndLinksGoThroughTheOpener) {
    Page p;
    // With no scan, the state is none; a scan lacking Full Disk Access is off, and a failed scan
    // gets its own sentence.
    EXPECT_EQ(p.presenter.permissionState(), "none");
    PermissionScan off;
    off.state = PermissionScan::State::needsFullDiskAccess;
    p.model->setPermissions(off);
    EXPECT_EQ(p.presenter.permissionState(), "off");
    EXPECT_EQ(p.presenter.permissionOff(), "App permissions could not be read: Full Disk Access is off");
    off.state = PermissionScan::State::failed;
    p.model->setPermissions(off);
    EXPECT_EQ(p.presenter.permissionOff(), "App permissions could not be read on this Mac");

    const Permissions::Service& first = Permissions::services().front();
    PermissionScan read;
    read.state = PermissionScan::State::read;
    AppPermission grant;
    grant.service = first.key;
    grant.client = "/usr/local/bin/tool";
    grant.allowed = true;
    grant.appName = "tool";
    read.grants = {grant};
    p.model->setPermissions(read);
    // One grant to one app gives the singular summary and one service row.
    EXPECT_EQ(p.presenter.permissionSummary(), "1 app holds 1 permission.");
    ASSERT_EQ(p.presenter.services()->count(), 1);
    auto* apps = qobject_cast<RowList*>(p.presenter.services()->at(0, "apps").value<QObject*>());
    ASSERT_NE(apps, nullptr);
    EXPECT_EQ(apps->at(0, "revocable").toBool(), false);
    EXPECT_EQ(apps->at(0, "allowed").toString(), "");

    p.presenter.openService(QString::fromStdString(first.key));
    // Only the service link and the settings address reach the opener; the text that is no address
    // is not opened.
    p.presenter.open("not an address");
    p.presenter.open("x-apple.systempreferences:com.apple.Software-Update-Settings.extension");
    EXPECT_EQ(p.f.opener->opened, (std::vector<std::string>{
                                      Permissions::settingsURL(first),
                                      "x-apple.systempreferences:com.apple.Software-Update-Settings.extension"}));
}

TEST(CheckupPresenter, ScrollRequestIsUsedOnceAndSettingsOpenOnTheProtectionTab) {
    Page p;
    // The scroll request is read once; scrolled clears it in the model, so the target goes back to
    // empty.
    p.model->setScrollTo(std::string("threats"));
    EXPECT_EQ(p.presenter.scrollTarget(), "threats");
    p.presenter.scrolled();
    EXPECT_EQ(p.model->scrollTo(), std::nullopt);
    EXPECT_EQ(p.presenter.scrollTarget(), "");

    int asked = 0;
    QObject::connect(&p.presenter, &CheckupPresenter::settingsRequested, [&] { ++asked; });
    // Opening scan settings selects tab 4 and emits settingsRequested exactly once.
    p.presenter.openScanSettings();
    EXPECT_EQ(p.model->settingsTab(), 4);
    EXPECT_EQ(asked, 1);

    EXPECT_EQ(p.presenter.ownStatus(),
              "Kelvra Vima itself is not registered to start at login and has no background helper.");
    // An autostart entry written into the fixture home changes the status to registered at login.
    p.f.home.file(".config/autostart/kelvra-vima.desktop", 10);
    EXPECT_EQ(p.presenter.ownStatus(), "Kelvra Vima is registered to open at login.");

    // Toggling a key twice closes it again, leaving only threat-none open.
    p.presenter.toggle("os");
    p.presenter.toggle("threat-none");
    p.presenter.toggle("os");
    EXPECT_EQ(p.presenter.openKeys(), (QStringList{"threat-none"}));
}
