/*
 * Turns macOS's background-task store files into BTMRecord values. btmRecords picks the highest
 * version among the store file names in btmFolder, then reads the file for the current user's
 * identity and the one for all users. BTMRecord::decode parses each file through KeyedArchive,
 * walking from the top "userStore" object down to its records and their nested items. Every step
 * into a referenced object is bracketed by enter and leave, so the archive can refuse cycles, deep
 * chains and excess text; once it is broken, the whole file decodes to nothing. The records are
 * then flattened parent first and indexed by identifier, so that relative locations can be
 * resolved against their containers.
 */
#include "system/BackgroundTaskStore.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "base/FileIO.h"
#include "foundation/PropertyList.h"
#include "system/BackgroundItems.h"
#include "system/KeyedArchive.h"

namespace {

// Store files are named prefix, version digits, "-", identity, suffix; version() reads only the
// digits right after the prefix.
constexpr std::string_view filePrefix = "BackgroundItems-v";
constexpr std::string_view fileSuffix = ".btm";

// The archive's own classes, read the way the store writes them.
constexpr std::string_view storeClass = "BTMUserStore";
// recordList rejects a whole list when any one of its elements carries another class.
constexpr std::string_view recordClass = "ItemRecord";

// Types whose entries stand for something other than an item of their own.
constexpr std::int64_t hiddenType = 0x20;

// The raw fields of one archived record before they become a BTMRecord; integers that are missing
// read as 0, and items holds the nested records in archive order.
struct ArchivedRecord {
    std::optional<std::string> name, developer, team, executable, identifier, container;
    std::int64_t type = 0;
    std::int64_t disposition = 0;
    std::optional<ArchivedUrl> url;
    std::vector<ArchivedRecord> items;
};

using Ref = KeyedArchive::Ref;

// Resolves the field to an object reference and reads it inside enter/leave, so a reference loop
// or an over-deep chain marks the archive broken instead of recursing; a field that is not a
// reference, or a refused entry, gives nothing.
std::optional<std::string> text(KeyedArchive& archive, Ref ref, std::string_view key) {
    auto target = archive.fieldReference(ref, key);
    if (!target || !archive.enter(*target)) return std::nullopt;
    auto value = archive.string(*target);
    archive.leave();
    return value;
}

// Only a plain integer counts; a missing field or any other kind reads as 0, so flag tests on type
// and disposition then see no bits set.
std::int64_t integer(const KeyedArchive& archive, Ref ref, std::string_view key) {
    const PlistValue* value = archive.field(ref, key);
    return value && value->is(PlistValue::Kind::integer) ? value->integer : 0;
}

// Declared ahead because decodeRecord and recordList call each other to reach nested items.
ArchivedRecord decodeRecord(KeyedArchive& archive, Ref ref);

// A list whose every element is a record; nothing otherwise.
std::optional<std::vector<ArchivedRecord>> recordList(KeyedArchive& archive, Ref listRef) {
    // array() accepts only the array and set classes, and only when every element is a reference.
    auto refs = archive.array(listRef);
    if (!refs) return std::nullopt;
    // Every class is checked before any record is decoded, so a mixed list yields nothing rather
    // than a partial list.
    for (Ref element : *refs)
        if (archive.className(element) != recordClass) return std::nullopt;
    std::vector<ArchivedRecord> records;
    for (Ref element : *refs) {
        // A refused entry drops the whole list; the archive is then broken, so decode fails
        // anyway.
        if (!archive.enter(element)) return std::nullopt;
        records.push_back(decodeRecord(archive, element));
        archive.leave();
    }
    return records;
}

// Values of unexpected kinds read as missing; the caller checks broken().
ArchivedRecord decodeRecord(KeyedArchive& archive, Ref ref) {
    ArchivedRecord record;
    record.name = text(archive, ref, "name");
    record.developer = text(archive, ref, "developerName");
    record.team = text(archive, ref, "teamIdentifier");
    record.executable = text(archive, ref, "executablePath");
    record.identifier = text(archive, ref, "identifier");
    record.container = text(archive, ref, "container");
    record.type = integer(archive, ref, "type");
    record.disposition = integer(archive, ref, "disposition");
    // The url stays absent unless the field refers to an NSURL whose relative part reads as text.
    if (auto urlRef = archive.fieldReference(ref, "url"); urlRef && archive.enter(*urlRef)) {
        record.url = archive.url(*urlRef);
        archive.leave();
    }
    if (auto itemsRef = archive.fieldReference(ref, "items"); itemsRef && archive.enter(*itemsRef)) {
        // An "items" field that is not a list made only of records leaves items empty without
        // failing this record.
        if (auto items = recordList(archive, *itemsRef)) record.items = std::move(*items);
        archive.leave();
    }
    return record;
}

// A list of records, or a map whose values that are lists of records are
// joined in archive order.
std::vector<ArchivedRecord> storeRecords(KeyedArchive& archive, Ref storeRef) {
    auto recordsRef = archive.fieldReference(storeRef, "records");
    // A missing or unenterable records field gives an empty list here; decode still checks
    // broken() afterwards.
    if (!recordsRef || !archive.enter(*recordsRef)) return {};
    std::vector<ArchivedRecord> records;
    if (auto list = recordList(archive, *recordsRef)) {
        records = std::move(*list);
    } else if (auto entries = archive.dictionary(*recordsRef)) {
        for (const auto& [key, value] : *entries) {
            (void)key;
            // The first refused entry stops the walk; the archive is broken by then, so decode
            // discards the result.
            if (!archive.enter(value)) break;
            if (auto part = recordList(archive, value))
                records.insert(records.end(), std::make_move_iterator(part->begin()),
                               std::make_move_iterator(part->end()));
            archive.leave();
        }
    }
    archive.leave();
    return records;
}

// Depth-first, parent before children: P with children C1 (holding D) and C2 gives P, C1, D, C2.
// The pointers point into records, which must outlive out and stay unchanged while out is used.
void flatten(const std::vector<ArchivedRecord>& records, std::vector<const ArchivedRecord*>& out) {
    for (const auto& record : records) {
        out.push_back(&record);
        flatten(record.items, out);
    }
}

// Items that macOS keeps relative to the application carrying them get the
// application's location in front.
std::optional<std::string> resolvedPath(const ArchivedRecord& record,
                                        const std::map<std::string, const ArchivedRecord*>& byIdentifier) {
    if (!record.url) return std::nullopt;
    const ArchivedUrl& url = *record.url;
    // A base whose own path is not the root is an ordinary base, already applied by path().
    if (!url.base || ArchivedUrl{*url.base, std::nullopt}.path() != "/") return url.path();
    std::string relative = url.relativePath();
    if (relative.starts_with("/") || !record.container) return url.path();
    auto found = byIdentifier.find(*record.container);
    if (found == byIdentifier.end() || !found->second->url) return url.path();
    std::string folder = found->second->url->path();
    // A separator is added only when missing, so a container path with or without a trailing slash
    // joins the same way; an empty path becomes "/".
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + relative;
}

}  // namespace

// The top "userStore" object must carry the store class before any record is read.
std::optional<std::vector<BTMRecord>> BTMRecord::decode(std::string_view bytes) {
    auto archive = KeyedArchive::parse(bytes);
    if (!archive) return std::nullopt;
    auto storeRef = archive->top("userStore");
    if (!storeRef || archive->className(*storeRef) != storeClass || !archive->enter(*storeRef)) return std::nullopt;
    std::vector<ArchivedRecord> records = storeRecords(*archive, *storeRef);
    archive->leave();
    // Checked only after all reading: a cycle, too much depth, too many entries or too much text
    // anywhere fails the whole file instead of returning part of it.
    if (archive->broken()) return std::nullopt;

    std::vector<const ArchivedRecord*> flat;
    flatten(records, flat);
    std::map<std::string, const ArchivedRecord*> byIdentifier;
    // emplace keeps the first record met in flattened order when identifiers repeat.
    for (const ArchivedRecord* record : flat)
        if (record->identifier) byIdentifier.emplace(*record->identifier, record);

    std::vector<BTMRecord> out;
    for (const ArchivedRecord* record : flat) {
        // Hidden records stay in byIdentifier, so they still serve as containers for the paths of
        // others.
        if (record->type & hiddenType) continue;
        BTMRecord r;
        // Name falls back to the executable's file name ("/usr/local/bin/tool" gives "tool") and
        // then to "?", keeping the name never empty.
        if (record->name) r.name = *record->name;
        else if (record->executable) r.name = std::filesystem::path(*record->executable).filename().string();
        if (r.name.empty()) r.name = "?";
        r.developer = record->developer;
        r.team = record->team;
        r.type = record->type;
        r.disposition = record->disposition;
        r.executable = record->executable;
        r.path = resolvedPath(*record, byIdentifier);
        // The file system would end such a path at the NUL and check another
        // file: it reads as missing.
        for (auto* path : {&r.executable, &r.path})
            if (*path && path->value().find('\0') != std::string::npos) path->reset();
        out.push_back(std::move(r));
    }
    return out;
}

namespace BackgroundTaskStore {

// Reads digits up to the first non-digit: "BackgroundItems-v8-X.btm" gives 8; no digits, or
// another prefix, gives 0.
std::int64_t version(std::string_view fileName) {
    if (!fileName.starts_with(filePrefix)) return 0;
    fileName.remove_prefix(filePrefix.size());
    std::int64_t value = 0;
    for (char c : fileName) {
        if (c < '0' || c > '9') break;
        // Returns 0 when the next digit would pass INT64_MAX, instead of overflowing.
        if (value > (INT64_MAX - (c - '0')) / 10) return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace BackgroundTaskStore

std::optional<std::vector<BTMRecord>> BackgroundItems::btmRecords() const {
    // Without an identity no file name can be built; the look-up of the identity happens
    // elsewhere.
    if (!btmUser) return std::nullopt;
    std::error_code ec;
    std::filesystem::directory_iterator it(btmFolder, ec);
    if (ec) return std::nullopt;
    std::optional<std::int64_t> newest;
    // A failed step leaves ec set and ends the loop, and then the whole read fails.
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.starts_with(filePrefix) && name.ends_with(fileSuffix))
            newest = std::max(newest.value_or(0), BackgroundTaskStore::version(name));
    }
    if (ec || !newest) return std::nullopt;

    std::optional<std::vector<BTMRecord>> result;
    // The user's file comes first, then the all-users file, and their records are joined; a file
    // missing or failing to decode is skipped, and the result stays absent only when neither
    // decodes.
    for (std::string_view identity : {std::string_view(*btmUser), BackgroundTaskStore::allUsers}) {
        std::filesystem::path file = btmFolder / (std::string(filePrefix) + std::to_string(*newest) + "-" +
                                                  std::string(identity) + std::string(fileSuffix));
        // Read capped at the property list limit, so a larger file reads as unreadable.
        auto bytes = FileIO::read(file, PropertyList::maxFileBytes);
        if (!bytes) continue;
        auto records = BTMRecord::decode(*bytes);
        if (!records) continue;
        if (!result) result.emplace();
        result->insert(result->end(), records->begin(), records->end());
    }
    return result;
}
