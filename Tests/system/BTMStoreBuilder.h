/*
 * Builds keyed-archive byte streams shaped like the background task store, through ArchiveBuilder.
 * `record` turns a `Rec` into an ItemRecord object and returns its uid. `store` wraps a list of
 * such uids in a BTMUserStore under "records". `largeStore` generates paired app and helper
 * records in bulk. Every uid must come from the same builder that `store` later serialises, so
 * records are always built before `store` is called.
 */
#pragma once

// Background-task stores as the system writes them, for the tests and the
// benchmarks: records with their texts, URL and nested items.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveBuilder.h"

namespace btm {

// Every field is absent by default except type and disposition, which default to 1; record writes
// an absent optional as no key at all.
struct Rec {
    std::optional<std::string> name = std::nullopt;
    std::int64_t type = 1;
    std::int64_t disposition = 1;
    std::optional<std::string> executable = std::nullopt;
    std::optional<std::string> identifier = std::nullopt;
    std::optional<std::string> container = std::nullopt;
    std::optional<std::pair<std::string, bool>> url = std::nullopt;  // text, relative to the root folder
    // Uids of objects already built in the same builder; an empty vector writes no "items" key.
    std::vector<ArchiveBuilder::Uid> items = {};
    std::optional<std::string> developer = std::nullopt;
    std::optional<std::string> team = std::nullopt;
    // Fields the reader does not use, as the store writes them.
    std::vector<ArchiveBuilder::Field> extra = {};
};

// Fields are emitted in a fixed order: the six texts, type, disposition, url, items, and then the
// extra fields last.
inline ArchiveBuilder::Uid record(ArchiveBuilder& b, const Rec& r) {
    std::vector<ArchiveBuilder::Field> fields;
    // Each present string becomes its own archive object, and the field holds a reference to that
    // object's uid.
    auto text = [&](const char* key, const std::optional<std::string>& v) {
        if (v) fields.emplace_back(key, ArchiveBuilder::ref(b.string(*v)));
    };
    text("name", r.name);
    text("developerName", r.developer);
    text("teamIdentifier", r.team);
    text("executablePath", r.executable);
    text("identifier", r.identifier);
    text("container", r.container);
    fields.emplace_back("type", ArchiveBuilder::integer(r.type));
    fields.emplace_back("disposition", ArchiveBuilder::integer(r.disposition));
    if (r.url) {
        auto base = r.url->second ? b.url("file:///") : 0;
        fields.emplace_back("url", ArchiveBuilder::ref(b.url(r.url->first, base)));
    }
    if (!r.items.empty()) fields.emplace_back("items", ArchiveBuilder::ref(b.array(r.items)));
    // Extra fields are appended after the known keys and are not checked against them, so a
    // repeated key would appear twice.
    fields.insert(fields.end(), r.extra.begin(), r.extra.end());
    return b.object("ItemRecord", fields);
}

// With asMap the list sits in a dictionary under "someone", beside an "other" entry whose value is
// a string rather than an array.
inline std::string store(ArchiveBuilder& b, const std::vector<ArchiveBuilder::Uid>& records, bool asMap = false) {
    auto list = b.array(records);
    auto value = asMap ? b.dictionary({{b.string("someone"), list}, {b.string("other"), b.string("skipped")}}) : list;
    return b.bytes("userStore", b.object("BTMUserStore", {{"records", ArchiveBuilder::ref(value)}}));
}

// A store as a Mac with many registered items writes it: applications with
// their texts, URL, the fields the reader passes over and one nested helper
// each, `count` records in all (about 400 bytes a record).
inline std::string largeStore(int count) {
    ArchiveBuilder b(true);
    auto unused = [&](const std::string& n) {
        // 48 bytes, each equal to the length of n: for n = "12" that is 48 bytes of value 2.
        const std::string requirement(48, static_cast<char>(n.size()));
        return std::vector<ArchiveBuilder::Field>{
            {"uuid", ArchiveBuilder::ref(b.string("5A3B1C2D-0000-4E5F-8A9B-" + std::string(12 - n.size(), '0') + n))},
            {"bundleIdentifier", ArchiveBuilder::ref(b.string("com.example.tool" + n))},
            {"generation", ArchiveBuilder::integer(1)},
            {"associatedBundleIdentifiers",
             ArchiveBuilder::ref(b.array({b.string("com.example.group" + n)}, "NSSet"))},
            {"lightweightRequirement", plist_new_data(requirement.data(), requirement.size())},
        };
    };
    std::vector<ArchiveBuilder::Uid> records;
    // Each pass builds two records, but only the app goes into the top-level list; the helper is
    // reachable only through the app's items. count 5 gives 2 passes and 4 records.
    for (int i = 0; i < count / 2; ++i) {
        const std::string n = std::to_string(i);
        const std::string app = "/Applications/Tool" + n + ".app";
        // The helper is built first so that its uid exists when the app's items list is filled.
        auto helper = record(b, {.name = "Helper " + n, .type = 4,
                                 .executable = app + "/Contents/Library/LoginItems/Helper.app/Contents/MacOS/Helper" + n,
                                 .container = "com.example.tool" + n,
                                 .url = std::pair{"Contents/Library/LoginItems/Helper" + n + ".app", true},
                                 .extra = unused(n)});
        records.push_back(record(b, {.name = "Tool " + n, .type = 2, .disposition = 3,
                                     .executable = app + "/Contents/MacOS/Tool" + n,
                                     .identifier = "com.example.tool" + n, .url = std::pair{"file://" + app, false},
                                     .items = {helper}, .developer = "Example Ltd", .team = "ABCDE12345",
                                     .extra = unused(n)}));
    }
    return store(b, records);
}

}  // namespace btm
