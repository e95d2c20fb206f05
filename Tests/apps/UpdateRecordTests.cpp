/*
 * Tests how an update is marked vital from its notes and how a list of updates is ordered. It also
 * defines the PrintTo that all update tests use to show a record's fields when an expectation
 * fails.
 */
#include "apps/UpdateRecord.h"

#include <gtest/gtest.h>

#include <ostream>

// Failures of every update test show the record, not its bytes.
void PrintTo(const AppUpdate& u, std::ostream* out) {
    *out << "{" << u.app << ", " << u.name << ", " << u.current << " -> " << u.latest << ", " << u.url << ", "
         << u.vital << "}";
}

namespace {

// CVE counts only with its dash; the security and vulnerability words match in any letter case;
// empty notes are not vital.
TEST(UpdateRecord, SecurityNotesAreVitalInAnyCase) {
    struct Case { const char* notes; bool vital; };
    const Case cases[] = {
        {"Fixes CVE-2024-1234.", true},
        {"Important SECURITY update", true},
        {"Addresses a vulnerability in the parser", true},
        {"Vulnerabilities fixed", true},
        {"CVE 2024 mentioned without a dash", false},
        {"Faster start-up", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Updates::vital(c.notes), c.vital) << c.notes;
}

// Beta and alpha are vital, so they lead, with Beta first since B precedes a. The two identical
// beta entries keep their input order, /a before /e.
TEST(UpdateRecord, VitalFirstThenNamesByCharacterCodeKeepingTies) {
    auto update = [](std::string app, std::string name, bool vital) {
        return AppUpdate{std::move(app), std::move(name), "1", "2", "", vital};
    };
    std::vector<AppUpdate> updates = {
        update("/a", "beta", false), update("/b", "Zed", false), update("/c", "alpha", true),
        update("/d", "Beta", true),  update("/e", "beta", false),
    };
    Updates::sort(updates);
    std::vector<std::string> order;
    for (const auto& u : updates) order.push_back(u.app);
    EXPECT_EQ(order, (std::vector<std::string>{"/d", "/c", "/b", "/a", "/e"}));
}

}  // namespace
