/*
 * Tests LeftoverKind's names, labels, default selection and path classification, and CleanItem,
 * which pairs a path with a label, size, kind, selection flag and three optional values and
 * converts to and from JSON. Names must round-trip and labels must stay distinct in each language.
 * Classification is checked with one path per rule. The JSON tests cover the field names, the
 * omission of absent optionals and the rejection of bad input.
 */
#include "foundation/CleanItem.h"

#include <set>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "foundation/Iso8601.h"
#include "foundation/Localization.h"
#include "fixtures/FakeHome.h"
#include "support/EnumRoundTrip.h"

namespace {

using nlohmann::json;

struct LanguageReset {
    // Clears the forced language when the test ends, whatever its outcome.
    ~LanguageReset() { Lang::setForced(std::nullopt); }
};

TEST(LeftoverKind, NamesLabelsAndPreselectionFollowTheTable) {
    expectNamesRoundTrip<LeftoverKind>(leftoverKind);
    EXPECT_EQ(name(LeftoverKind::groupContainer), "groupContainer");
    EXPECT_EQ(name(LeftoverKind::savedState), "savedState");
    // Kinds that may hold something the user still wants start unticked.
    const std::set<LeftoverKind> unticked = {LeftoverKind::groupContainer, LeftoverKind::cache, LeftoverKind::log,
                                             LeftoverKind::other};
    // Every kind except the four listed is ticked by default.
    for (LeftoverKind kind : Enums::allCases<LeftoverKind>())
        EXPECT_EQ(LeftoverKinds::autoSelected(kind), !unticked.contains(kind)) << name(kind);
    LanguageReset reset;
    for (const char* language : {"en", "ko"}) {
        Lang::setForced(language);
        // No two kinds share a label in either language.
        expectDistinctTexts<LeftoverKind>(LeftoverKinds::label);
    }
    Lang::setForced("en");
    EXPECT_EQ(LeftoverKinds::label(LeftoverKind::log), "Logs");
    EXPECT_EQ(LeftoverKinds::label(LeftoverKind::crash), "Crash Reports");
    Lang::setForced("ko");
    EXPECT_EQ(LeftoverKinds::label(LeftoverKind::appSupport), "앱 지원 파일");
    // Lookup is case-sensitive, and the empty name matches no kind.
    EXPECT_EQ(leftoverKind("Cache"), std::nullopt);
    EXPECT_EQ(leftoverKind(""), std::nullopt);
}

TEST(LeftoverKind, ClassifiesByTheFirstLibraryFolderThatMatches) {
    struct Case {
        const char* path;
        LeftoverKind kind;
    };
    // Order matters: an .app bundle is an application even inside Caches, DiagnosticReports under
    // Logs is crash rather than log, and Caches inside a container counts as container. Matching
    // is case-sensitive, and the Caches folder itself, with nothing below it, is other.
    const Case cases[] = {
        {"/Applications/Foo.app", LeftoverKind::application},
        {"/Users/me/Library/Caches/Foo.app", LeftoverKind::application},
        {"/Library/Caches/com.foo", LeftoverKind::system},
        {"/Library/LaunchDaemons/com.foo.plist", LeftoverKind::system},
        {"/Users/me/Library/Logs/DiagnosticReports/Foo.ips", LeftoverKind::crash},
        {"/Users/me/Library/Saved Application State/com.foo.savedState", LeftoverKind::savedState},
        {"/Users/me/Library/HTTPStorages/com.foo", LeftoverKind::cookies},
        {"/Users/me/Library/Cookies/com.foo.binarycookies", LeftoverKind::cookies},
        {"/Users/me/Library/Internet Plug-Ins/Foo.plugin", LeftoverKind::plugin},
        {"/Users/me/Library/Audio/Plug-Ins/Components/Foo.component", LeftoverKind::plugin},
        {"/Users/me/Library/QuickLook/Foo.qlgenerator", LeftoverKind::plugin},
        {"/Users/me/Library/Spotlight/Foo.mdimporter", LeftoverKind::plugin},
        {"/Users/me/Library/PreferencePanes/Foo.prefPane", LeftoverKind::plugin},
        {"/Users/me/Library/Group Containers/group.com.foo", LeftoverKind::groupContainer},
        {"/Users/me/Library/Containers/com.foo/Data/Library/Caches/x", LeftoverKind::container},
        {"/Users/me/Library/Application Support/Foo", LeftoverKind::appSupport},
        {"/Users/me/Library/Preferences/com.foo.plist", LeftoverKind::preferences},
        {"/Users/me/Library/Application Scripts/com.foo", LeftoverKind::helper},
        {"/Users/me/Library/LaunchAgents/com.foo.plist", LeftoverKind::loginItem},
        {"/Users/me/Library/Caches/com.foo", LeftoverKind::cache},
        {"/Users/me/Library/WebKit/com.foo", LeftoverKind::cache},
        {"/Users/me/Library/Logs/Foo", LeftoverKind::log},
        {"/Users/me/Library/Caches", LeftoverKind::other},
        {"/Users/me/library/caches/com.foo", LeftoverKind::other},
        {"/Users/me/Documents/report.pdf", LeftoverKind::other},
    };
    for (const Case& c : cases) EXPECT_EQ(LeftoverKinds::classify(c.path), c.kind) << c.path;
}

TEST(CleanItem, FileWrapsAPathWithItsNameAndAllocatedSize) {
    FakeHome home;
    const auto path = home.file("Downloads/setup.dmg", 12345);
    const CleanItem item = CleanItem::file(path);
    // The label is the file name, the size is allocatedSize of the path, the kind is other, it is
    // selected by default, and it has no optional values.
    EXPECT_EQ(item, (CleanItem{path.string(), "setup.dmg", allocatedSize(path), LeftoverKind::other, true, std::nullopt,
                               std::nullopt, std::nullopt}));
    // The allocated size is at least the 12345 bytes written, since allocation can round up.
    EXPECT_GE(item.bytes, 12345);
}

TEST(CleanItem, IdentityIsThePathWhileEqualityTakesEveryField) {
    CleanItem a{"/Users/me/a", "a", 10, LeftoverKind::cache, false, {}, {}, {}};
    CleanItem b = a;
    b.bytes = 20;
    // id() depends on the path alone, so a size change keeps the identity but breaks equality.
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
}

TEST(CleanItem, JsonUsesTheFieldNamesAndLeavesOutAbsentValues) {
    using namespace std::chrono;
    const auto used = *parseIso8601("2026-03-01T10:00:00Z");
    const CleanItem full{"/p", "P", 42, LeftoverKind::savedState, true, "Xcode", "a note", used};
    const CleanItem bare{"/q", "Q", 0, LeftoverKind::other, false, {}, {}, {}};

    EXPECT_EQ(json(full), json::parse(R"({"path":"/p","label":"P","bytes":42,"kind":"savedState",
        "selectedByDefault":true,"group":"Xcode","note":"a note","lastUsed":"2026-03-01T10:00:00Z"})"));
    // Absent optionals are left out of the object entirely rather than written as null.
    EXPECT_EQ(json(bare), json::parse(R"({"path":"/q","label":"Q","bytes":0,"kind":"other",
        "selectedByDefault":false})"));
    EXPECT_EQ(json(full).get<CleanItem>(), full);
    EXPECT_EQ(json(bare).get<CleanItem>(), bare);

    json nulls = json(bare);
    // A null optional reads back as absent, making the item equal to the bare one.
    nulls["group"] = nullptr;
    EXPECT_EQ(nulls.get<CleanItem>(), bare);

    // A size beyond 64 bits fails the item instead of turning negative.
    for (const char* bytes : {"9223372036854775808", "18446744073709551615", "18446744073709551616"}) {
        json huge = json(bare);
        huge["bytes"] = json::parse(bytes);
        EXPECT_THROW((void)huge.get<CleanItem>(), json::exception) << bytes;
    }
    json unknown = json(bare);
    unknown["kind"] = "junk";
    // An unknown kind name, like a missing required field, throws json::exception.
    EXPECT_THROW(unknown.get<CleanItem>(), json::exception);
    json missing = json(bare);
    missing.erase("bytes");
    EXPECT_THROW(missing.get<CleanItem>(), json::exception);
}

}  // namespace
