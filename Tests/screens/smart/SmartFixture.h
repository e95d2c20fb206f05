/*
 * Builders for cleanup items, cache categories, threat matches and health reports, plus a `Smart`
 * fixture that forces a language and builds an `AppModel` whose clock reads a fixed moment.
 * Because the clock is fixed, age-based counts such as unused apps give the same answer on every
 * run. `home()` and `daysAgo()` turn relative paths and day counts into values measured against
 * that same fixture home and clock.
 */
#pragma once
// A model for the Smart Vima page's tests, and the records they feed it.
#include <string>
#include <vector>

#include <QDateTime>

#include "ModelFixture.h"
#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "model/Settings.h"

namespace smartfixture {

// The label copies the path, so tests can name an item once. `ticked` sets whether it is selected
// by default.
inline CleanItem item(const std::string& path, std::int64_t bytes, bool ticked = true) {
    CleanItem each;
    each.path = path;
    each.label = path;
    each.bytes = bytes;
    each.selectedByDefault = ticked;
    return each;
}

inline CacheCategory category(const std::string& id, std::vector<CleanItem> items) {
    CacheCategory made;
    made.id = id;
    made.title = id;
    made.items = std::move(items);
    return made;
}

// Every match gets "Evil" as both rule and family, so tests differ only in path and kind.
inline ThreatMatch match(const std::string& path, ThreatKind kind = ThreatKind::malware) {
    ThreatMatch made;
    made.rule = "Evil";
    made.kind = kind;
    made.family = "Evil";
    made.path = path;
    return made;
}

// Passing `nullopt` leaves `threats` unset, meaning no threat scan at all. An empty vector gives a
// scan with no matches, which texts treat differently.
inline HealthReport report(std::optional<std::vector<ThreatMatch>> matches, int failed = 0,
                           ThreatScan::State state = ThreatScan::State::ran) {
    HealthReport made;
    made.failed = failed;
    if (matches) {
        ThreatScan scan;
        scan.state = state;
        scan.matches = std::move(*matches);
        made.threats = scan;
    }
    return made;
}

// The clock is fixed, so that "6 months" is counted from a known day.
struct Smart {
    ModelFixture f;
    QDateTime today{QDate(2026, 12, 14), QTime(12, 0), Qt::UTC};
    std::unique_ptr<AppModel> model;

    explicit Smart(const char* lang = "en") {
        Lang::setForced(std::string(lang));
        ModelWiring w = f.wiring();
        // The clock reads `today` through `this` on each call, so changing `today` later also
        // moves the model's clock.
        w.clock = [this] { return today; };
        model = std::make_unique<AppModel>(std::move(w));
    }
    ~Smart() { Lang::setForced(std::nullopt); }
    std::string home(const std::string& relative) const { return (f.home.root() / relative).string(); }
    // Counted back from `today` in whole 24-hour steps; for example, `daysAgo(200)` is 4800 hours
    // earlier.
    std::chrono::system_clock::time_point daysAgo(int days) const {
        return std::chrono::system_clock::time_point(std::chrono::milliseconds(today.toMSecsSinceEpoch())) -
               std::chrono::hours(24 * days);
    }
};

}  // namespace smartfixture
