/*
 * Checks healthFactors against each threshold, at the limit and just past it. Each case starts
 * from healthy() and changes one fact. The test also checks that AppModel::factors gathers those
 * facts from a fixture home: the uptime file, the Trash, a wired capacity call, settings, and the
 * apps, updates and disk-access state the model is given.
 */
#include "model/HealthFactors.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QDateTime>

#include "ModelFixture.h"

namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

// Midnight UTC on 14 December 2026. Every age in the cases is measured back from this instant.
const TimePoint kNow = TimePoint(std::chrono::sys_days(std::chrono::December / 14 / 2026).time_since_epoch());

// Only lastUsed and isProtected vary between cases. Name and path stay fixed.
AppInfo app(std::optional<TimePoint> lastUsed, bool isProtected = false) {
    AppInfo info;
    info.name = "Notes";
    info.path = "/Applications/Notes.app";
    info.lastUsed = lastUsed;
    info.isProtected = isProtected;
    return info;
}

// A Mac in good shape: nothing to report.
FactorFacts healthy() {
    FactorFacts facts;
    facts.fullDiskAccess = true;
    facts.trashBytes = 1'000;
    facts.uptime = 3'600;
    facts.available = 500'000'000'000;
    facts.apps = {app(kNow - 24h)};
    facts.lastSmartVima = kNow - 24h;
    return facts;
}

// Limits traced from the cases: Trash over 2,000,000,000 bytes, uptime over 604,800 s (7 days),
// free space under 100,000,000,000 bytes, an app unused over 15,552,000 s (180 days), Smart Vima
// last run over 604,800 s ago or never. Every value exactly at a limit reports nothing.
TEST(HealthFactors, EachConditionAtAndPastItsLimit) {
    struct Case {
        const char* name;
        void (*change)(FactorFacts&);
        std::set<Factor> expected;
    };
    const Case cases[] = {
        {"healthy", [](FactorFacts&) {}, {}},
        {"no Full Disk Access", [](FactorFacts& f) { f.fullDiskAccess = false; }, {Factor::noFullDiskAccess}},
        {"Trash exactly at the limit", [](FactorFacts& f) { f.trashBytes = 2'000'000'000; }, {}},
        {"Trash past the limit", [](FactorFacts& f) { f.trashBytes = 2'000'000'001; }, {Factor::trashOverfill}},
        {"up exactly a week", [](FactorFacts& f) { f.uptime = 604'800; }, {}},
        {"up longer than a week", [](FactorFacts& f) { f.uptime = 604'800.5; }, {Factor::uptime}},
        {"free space exactly at the limit", [](FactorFacts& f) { f.available = 100'000'000'000; }, {}},
        {"free space under the limit", [](FactorFacts& f) { f.available = 99'999'999'999; }, {Factor::outOfDiskSpace}},
        {"free space unreadable", [](FactorFacts& f) { f.available.reset(); }, {}},
        {"app unused exactly 180 days", [](FactorFacts& f) { f.apps = {app(kNow - 15'552'000s)}; }, {}},
        {"app unused longer", [](FactorFacts& f) { f.apps = {app(kNow - 15'552'001s)}; }, {Factor::unusedApps}},
        {"protected app however old", [](FactorFacts& f) { f.apps = {app(kNow - 5000 * 24h, true)}; }, {}},
        {"app never opened", [](FactorFacts& f) { f.apps = {app(std::nullopt)}; }, {}},
        {"an old app after a recent one",
         [](FactorFacts& f) {
             // A recent app first in the list must not stop the check from reaching the
             // 400-day-old one after it.
             f.apps = {app(kNow), app(kNow - 400 * 24h)};
         },
         {Factor::unusedApps}},
        {"updates waiting", [](FactorFacts& f) { f.updates = true; }, {Factor::appsToUpdate}},
        {"Smart Vima never ran", [](FactorFacts& f) { f.lastSmartVima.reset(); }, {Factor::noSmartVimaRecently}},
        {"Smart Vima exactly a week ago", [](FactorFacts& f) { f.lastSmartVima = kNow - 604'800s; }, {}},
        {"Smart Vima longer ago",
         [](FactorFacts& f) { f.lastSmartVima = kNow - 604'801s; },
         {Factor::noSmartVimaRecently}},
        {"everything at once",
         [](FactorFacts& f) {
             // Starts from a default FactorFacts rather than healthy(). The defaults alone supply
             // noFullDiskAccess and noSmartVimaRecently, since the expected set needs both and
             // neither is set below.
             f = FactorFacts{};
             f.trashBytes = 3'000'000'000;
             f.uptime = 1e7;
             f.available = 0;
             f.apps = {app(kNow - 365 * 24h)};
             f.updates = true;
         },
         {Factor::noFullDiskAccess, Factor::trashOverfill, Factor::uptime, Factor::outOfDiskSpace, Factor::unusedApps,
          Factor::appsToUpdate, Factor::noSmartVimaRecently}},
    };
    for (const Case& c : cases) {
        FactorFacts facts = healthy();
        c.change(facts);
        const auto found = healthFactors(facts, kNow);
        EXPECT_EQ(found, c.expected) << c.name;
        // The score takes malware from the threat scan, never from here.
        EXPECT_FALSE(found.count(Factor::malwareDetected)) << c.name;
    }
}

// The model gathers the facts from the fixture Mac: its Trash, the
// kernel's uptime, the volume's free space, the published lists and the
// date of the last Smart Vima run.
TEST(HealthFactors, TheModelGathersThemFromTheMac) {
    // First pass: uptime 700,000.25 s is over a week, 50 GB free is under the limit, the 64 KiB
    // Trash is well under, and there is no disk access and no lastSmartVima setting.
    ModelFixture f;
    f.home.text("proc/uptime", "700000.25 1234.5\n");
    f.home.file(".Trash/old.iso", 64 * 1024);
    auto wiring = f.wiring();
    wiring.clock = [] { return QDateTime::fromString(QStringLiteral("2026-12-14T12:00:00Z"), Qt::ISODate); };
    wiring.capacity = [](const std::filesystem::path&) { return HealthSource::Capacity{50'000'000'000, std::nullopt}; };
    auto model = std::make_unique<AppModel>(std::move(wiring));

    EXPECT_EQ(QCoro::waitFor(model->factors()),
              (std::set<Factor>{Factor::noFullDiskAccess, Factor::uptime, Factor::outOfDiskSpace,
                                Factor::noSmartVimaRecently}));

    // Second pass: disk access granted, an app last used 1 January 2025 (well over 180 days before
    // the clock), an update for it, and Smart Vima one day ago, which clears that factor.
    model->setFda({true, 0});
    model->setApps({app(TimePoint(std::chrono::sys_days(std::chrono::January / 1 / 2025).time_since_epoch()))});
    AppUpdate update;
    update.app = "/Applications/Notes.app";
    model->setUpdates({update});
    f.settings->set(QStringLiteral("lastSmartVima"),
                    QDateTime::fromString(QStringLiteral("2026-12-13T12:00:00Z"), Qt::ISODate));
    EXPECT_EQ(QCoro::waitFor(model->factors()),
              (std::set<Factor>{Factor::uptime, Factor::outOfDiskSpace, Factor::unusedApps, Factor::appsToUpdate}));
}

}  // namespace
