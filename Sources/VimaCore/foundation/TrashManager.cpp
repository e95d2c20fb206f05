#include "foundation/TrashManager.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "base/FileIO.h"
#include "base/SafeTree.h"
#include "base/SizeSum.h"
#include "base/StopFlag.h"
#include "base/UniqueFd.h"
#include "foundation/Iso8601.h"
#include "foundation/JsonFile.h"
#include "foundation/Localization.h"
#include "foundation/Sizer.h"
#include "platform/FileIdentity.h"
#include "platform/FileMove.h"
#include "platform/SystemPaths.h"
#include "platform/Trash.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The journal's lines. A clean writes, per item: "removing" then "removed"
// for what is deleted outright; "trashing" (each name tried) then "moved"
// for what goes to the Trash, with, when the Trash lies on another file
// system, "copying" (the copy's name "partial" before it is made, then with
// its identity "copy" once it exists) and "copied" (the copy whole at
// "trashed"; the source, "source", may be partly removed) in between, and
// "partly" when what stayed of the source could not be removed;
// "administratorTrashing" then "administratorMoved" for the administrator's
// moves. An undo writes "restoring" (each record, before its rename back),
// "copyingBack" and "copiedBack" across file systems, then "restored". A
// line inside a record being joined back names that record ("within").
// Both end with "end". A folder whose removal was stopped within it is
// "partlyRemoved", with the bytes that went; one cut short by the end of the
// process is settled so, what went measured then.
constexpr const char* kRemoving = "removing";
constexpr const char* kRemoved = "removed";
constexpr const char* kPartlyRemoved = "partlyRemoved";
constexpr const char* kTrashing = "trashing";
constexpr const char* kCopying = "copying";
constexpr const char* kCopied = "copied";
constexpr const char* kMoved = "moved";
constexpr const char* kPartly = "partly";
constexpr const char* kAdminTrashing = "administratorTrashing";
constexpr const char* kAdminMoved = "administratorMoved";
constexpr const char* kRestoring = "restoring";
constexpr const char* kCopyingBack = "copyingBack";
constexpr const char* kCopiedBack = "copiedBack";
constexpr const char* kRestored = "restored";
constexpr const char* kEnd = "end";

json encode(const TrashRecord& r) { return {{"original", r.original}, {"trashed", r.trashed}, {"bytes", r.bytes}}; }

json encode(const CleanupBatch& batch) {
    json records = json::array();
    for (const TrashRecord& r : batch.records) records.push_back(encode(r));
    return {{"date", iso8601(batch.date)}, {"records", std::move(records)}};
}

std::string text(const json& object, const char* key) {
    return object.is_object() ? JsonFile::text(object, key).value_or("") : std::string();
}

// A size: never below zero, whatever the file says.
std::int64_t bytesOf(const json& object) {
    auto it = object.find("bytes");
    return it == object.end() ? 0 : std::max<std::int64_t>(0, JsonFile::integer(*it).value_or(0));
}

json line(const char* op, const std::string& original, const std::string& trashed, std::int64_t bytes) {
    return {{"op", op}, {"original", original}, {"trashed", trashed}, {"bytes", bytes}};
}

json with(json object, const char* key, json value) {
    object[key] = std::move(value);
    return object;
}

// Every key is required; anything else makes the manifest unreadable.
std::optional<CleanupBatch> decode(const json& j) {
    if (!j.is_object()) return std::nullopt;
    auto date = j.find("date");
    auto records = j.find("records");
    if (date == j.end() || !date->is_string() || records == j.end() || !records->is_array()) return std::nullopt;
    auto parsed = parseIso8601(date->get<std::string>());
    if (!parsed) return std::nullopt;
    CleanupBatch batch{*parsed, {}};
    for (const json& r : *records) {
        if (!r.is_object()) return std::nullopt;
        auto original = r.find("original");
        auto trashed = r.find("trashed");
        auto bytes = r.find("bytes");
        if (original == r.end() || !original->is_string() || trashed == r.end() || !trashed->is_string() ||
            bytes == r.end())
            return std::nullopt;
        auto size = JsonFile::integer(*bytes);
        if (!size) return std::nullopt;
        batch.records.push_back({original->get<std::string>(), trashed->get<std::string>(), *size});
    }
    return batch;
}

bool inside(const fs::path& path, const fs::path& folder) {
    const std::string p = path.string();
    const std::string f = folder.string();
    return p == f || p.starts_with(f + "/");
}

std::string partlyMovedText() {
    return T("Partly moved to the Trash: what changed while it was being moved, or could not be removed, is still "
             "here.",
             "일부만 휴지통으로 옮겼습니다: 옮기는 동안 바뀌었거나 지울 수 없던 항목은 그대로 있습니다.");
}

std::string notRecordedText(int error) {
    const std::string why = FileIO::describeError(error != 0 ? error : EIO);
    return T("Not cleaned: the record of this cleanup could not be written (" + why + ").",
             "정리하지 않았습니다: 이번 정리의 기록을 쓸 수 없었습니다(" + why + ").");
}

std::string busyText() {
    return T("Not cleaned: another Kelvra Vima process is using the record of the last cleanup.",
             "정리하지 않았습니다: 다른 Kelvra Vima 프로세스가 마지막 정리 기록을 사용하고 있습니다.");
}

std::string unreadableText(int error) {
    const std::string why = FileIO::describeError(error != 0 ? error : EIO);
    return T("Not cleaned: the record of an earlier cleanup cannot be read for now (" + why + ").",
             "정리하지 않았습니다: 이전 정리 기록을 지금은 읽을 수 없습니다(" + why + ").");
}

std::string stoppedText() {
    return T("Not cleaned: the cleanup was stopped before this item.", "정리하지 않았습니다: 이 항목 전에 정리를 멈췄습니다.");
}

std::string partlyRemovedText() {
    return T("Removed only in part: the cleanup was stopped while deleting it.",
             "일부만 지웠습니다: 지우는 도중 정리를 멈췄습니다.");
}

// Tells `progress` of an item when it goes out of scope, so that every way
// out of the item's turn is counted.
struct Settled {
    const Progress& progress;
    std::size_t done;
    std::size_t total;
    const std::string& path;
    ~Settled() {
        if (progress) progress(static_cast<double>(done) / static_cast<double>(total), path);
    }
};

// Whether `trashed` is a name the Trash gives an item named `original`: the
// same, or numbered as on a clash ("report 2.pdf", "project 3").
bool trashNameOf(const std::string& trashed, const std::string& original) {
    if (trashed == original) return true;
    const std::size_t dot = original.rfind('.');
    const bool extension = dot != std::string::npos && dot != 0;
    const std::string stem = extension ? original.substr(0, dot) : original;
    const std::string ext = extension ? original.substr(dot) : std::string();
    if (trashed.size() <= stem.size() + 1 + ext.size() || !trashed.starts_with(stem + " ") || !trashed.ends_with(ext))
        return false;
    const std::string number = trashed.substr(stem.size() + 1, trashed.size() - stem.size() - 1 - ext.size());
    return !number.empty() && number.size() <= 5 && number.front() != '0' &&
           std::all_of(number.begin(), number.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The identity of what stands at `path`, the system's links above it followed.
std::optional<FileIdentity> identityAt(const fs::path& path) {
    SafeTree::Entry entry;
    FileIdentity id;
    if (SafeTree::reach(path, entry, SafeTree::Links::above) != 0 ||
        FileIdentities::of(entry.folder.fd, entry.name, id) != 0)
        return std::nullopt;
    return id;
}

// Whether `now` is the object `recorded` names, its change time left out:
// a rename changes it.
bool sameObject(const std::optional<FileIdentity>& recorded, const std::optional<FileIdentity>& now) {
    if (!recorded || !now) return false;
    FileIdentity kept = *recorded;
    kept.changed.reset();
    return FileIdentities::same(kept, *now);
}

// A manifest record's identity is kept flat beside its places.
json flat(json record, const FileIdentity& identity) {
    const json kept = TrashJournal::encode(FileIdentities::recorded(identity));
    for (const auto& [key, value] : kept.items()) record[key] = value;
    return record;
}

// Whether the object in the Trash is the one a record names. A record from
// before birth times were kept names a folder by its change time and a file
// by device and inode alone.
bool isRecordedItem(const json& record, const FileIdentity& now) {
    const std::optional<FileIdentity> id = TrashJournal::identity(record);
    if (!id || id->device != now.device || id->inode != now.inode) return false;
    if (!record.contains("born") && !record.contains("folder")) {
        if (!record.contains("changed")) return !now.folder;
        return now.folder && id->changed == now.changed;
    }
    return id->folder == now.folder && FileIdentities::same(*id, now);
}

// What a folded journal says was done.
struct Fold {
    std::string kind;
    std::vector<json> records;  // moved and partly moved, as the manifest keeps them
    std::int64_t count = 0;
    std::int64_t bytes = 0;
    std::int64_t trashed = 0;
    std::int64_t administrator = 0;
    std::int64_t restored = 0;
    std::int64_t partlyRemoved = 0;
    bool ended = false;
    bool stopped = false;
};

std::chrono::system_clock::time_point lastWritten(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::chrono::system_clock::now();
    return FileIO::date(st.st_mtim);
}

}  // namespace

fs::path appDataDirectory() { return SystemPaths::applicationSupport() / "Kelvra Vima"; }

std::int64_t TrashOutcome::bytesMoved() const {
    std::int64_t total = 0;
    for (const TrashRecord& r : moved) total = addSize(total, r.bytes);
    for (const TrashRecord& r : removed) total = addSize(total, r.bytes);
    return total;
}

TrashManager::TrashManager(SafetyGuard guardrail, fs::path manifest, std::optional<ActivityLog> history)
    : guardrail(std::move(guardrail)), manifest(std::move(manifest)), history(std::move(history)) {}

bool TrashManager::removesDirectly(const CleanItem& item) {
    return item.kind == LeftoverKind::cache || item.kind == LeftoverKind::log;
}

int TrashManager::reach(const fs::path& path, SafeTree::Entry& entry) const {
    fs::path normal = path.lexically_normal();
    if (!normal.has_filename()) normal = normal.parent_path();
    const fs::path parent = normal.parent_path();
    // Links above the home folder belong to the system (a Mac's /var is
    // one) and are resolved once, here; in the home folder none is taken.
    const fs::path folder = SafetyGuard::resolved(parent);
    if (inside(parent, guardrail.home) && folder != parent) return ELOOP;
    return SafeTree::reach(folder / normal.filename(), entry);
}

int TrashManager::openFolder(const fs::path& folder, UniqueFd& out, fs::path& opened) const {
    opened = SafetyGuard::resolved(folder);
    if (inside(folder, guardrail.home) && opened != folder.lexically_normal()) return ELOOP;
    return SafeTree::makeFolder(opened, out);
}

bool TrashManager::ownPlaces(const json& record) const {
    const std::string original = text(record, "original");
    const std::string trashed = text(record, "trashed");
    if (auto within = record.find("within"); within != record.end()) {
        // A part of a record being joined back: the same place below both.
        const std::string top = text(*within, "original");
        const std::string topTrashed = text(*within, "trashed");
        if (!ownPlaces(*within) || !inside(original, top) || !inside(trashed, topTrashed)) return false;
        return fs::path(original).lexically_relative(top) == fs::path(trashed).lexically_relative(topTrashed);
    }
    const fs::path o = fs::path(original).lexically_normal();
    const fs::path t = fs::path(trashed).lexically_normal();
    if (original.empty() || o != fs::path(original) || !o.is_absolute() || !o.has_filename() || t != fs::path(trashed))
        return false;
    return Trash::holds(t, guardrail.home) && trashNameOf(t.filename().string(), o.filename().string()) &&
           !guardrail.refusal(o) && !guardrail.reachedThroughLink(o);
}

void TrashManager::removePartial(const json& record, bool back) const {
    const fs::path partial = text(record, "partial");
    const fs::path folder = back ? fs::path(text(record, "original")).parent_path() : guardrail.home / ".Trash";
    if (!partial.filename().string().starts_with(".moving-") || partial.parent_path() != folder) return;
    SafeTree::Entry entry;
    if (reach(partial, entry) != 0) return;
    FileIdentity now;
    if (FileIdentities::of(entry.folder.fd, entry.name, now) != 0) return;
    if (auto copy = record.find("copy"); copy != record.end()) {
        if (!sameObject(TrashJournal::identity(*copy), now)) return;
        FileMove::openUp(entry);
        SafeTree::remove(entry);
        return;
    }
    // Made before its identity could be told: only an entry with nothing in
    // it can be that copy.
    const mode_t type = entry.identity.st_mode & S_IFMT;
    bool empty = type == S_IFLNK || (type == S_IFREG && entry.identity.st_size == 0);
    if (type == S_IFDIR) {
        UniqueFd opened(::openat(entry.folder.fd, entry.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const auto names = opened.fd >= 0 ? SafeTree::names(opened.fd) : std::nullopt;
        empty = names && names->empty();
    }
    if (empty) SafeTree::remove(entry);
}

void TrashManager::removeTwinned(const std::string& path, const std::string& twin, bool ownCopy,
                                 const std::optional<FileIdentity>& twinIs) const {
    SafeTree::Entry entry, other;
    if (reach(path, entry) != 0 || reach(twin, other) != 0) return;
    // What stands at the twin's place now may be another file system
    // mounted over its folder, even a mirror of the entry itself: the twin
    // counts only as the very object recorded there.
    FileIdentity found;
    if (twinIs && (FileIdentities::of(other.folder.fd, other.name, found) != 0 || !sameObject(twinIs, found))) return;
    if (ownCopy) FileMove::openUp(entry);
    FileMove::removeTwinned(entry, other);
}

json TrashManager::resolved(const json& record, bool act) const {
    const std::string op = text(record, "op");
    for (const char* final : {kMoved, kPartly, kRemoved, kPartlyRemoved, kAdminMoved, kRestored})
        if (op == final) return record;
    const std::string original = text(record, "original");
    const std::string trashed = text(record, "trashed");
    const auto copyOf = [&] {
        auto copy = record.find("copy");
        return copy == record.end() ? std::nullopt : TrashJournal::identity(*copy);
    };
    if (op == kRemoving) {
        // A special item leaves nothing to look at: it may or may not have gone.
        if (!fs::path(original).is_absolute()) return {};
        struct stat there {};
        if (::lstat(original.c_str(), &there) != 0) return errno == ENOENT ? with(record, "op", kRemoved) : json();
        // A folder whose removal was cut short: what went of the size it had
        // is what is missing now, as far as that can be told.
        if (!act || !S_ISDIR(there.st_mode)) return {};
        const std::int64_t left = Sizer::size(original).bytes;
        if (left >= bytesOf(record)) return {};
        return with(with(record, "op", kPartlyRemoved), "bytes", bytesOf(record) - left);
    }
    if (op == kAdminTrashing) {
        if (FileIO::entryExists(original) || !FileIO::entryExists(trashed)) return {};
        return with(record, "op", kAdminMoved);
    }
    if (!ownPlaces(record)) return {};
    if (op == kTrashing || op == kRestoring) {
        // A rename: done when what stands at the far end is what was renamed.
        const bool back = op == kRestoring;
        auto recorded = record.find(back ? "item" : "source");
        const auto now = identityAt(back ? original : trashed);
        if (recorded == record.end() || !sameObject(TrashJournal::identity(*recorded), now)) return {};
        return back ? with(record, "op", kRestored)
                    : with(with(record, "op", kMoved), "item", TrashJournal::encode(FileIdentities::recorded(*now)));
    }
    if (op == kCopying || op == kCopyingBack) {
        // The source was never touched: what there is of the copy goes, and
        // of one that arrived whole, only what the source holds the same.
        const bool back = op == kCopyingBack;
        if (act) {
            removePartial(record, back);
            const std::string arrived = back ? original : trashed;
            // The source was never touched: whatever the twin is, the
            // source stays whole.
            if (sameObject(copyOf(), identityAt(arrived))) removeTwinned(arrived, back ? trashed : original, true);
        }
        return {};
    }
    if (op == kCopied || op == kCopiedBack) {
        // The copy is whole: what is left of the source goes, only where the
        // copy holds it byte for byte. One try: whatever stays, stays.
        const bool back = op == kCopiedBack;
        const std::string copy = back ? original : trashed;
        const std::string source = back ? trashed : original;
        auto copyNow = identityAt(copy);
        if (!sameObject(copyOf(), copyNow)) return {};
        auto sourceId = record.find("source");
        const auto sourceIs = sourceId == record.end() ? std::nullopt : TrashJournal::identity(*sourceId);
        if (act && sameObject(sourceIs, identityAt(source))) {
            removeTwinned(source, copy, false, copyOf());
            // What stayed at the item's place (a read-only folder keeps what
            // it holds) is kept there alone: its second copy leaves the
            // Trash, and a copy whose source stayed whole goes entirely, as
            // a move that never happened.
            if (!back && FileIO::entryExists(source)) {
                removeTwinned(copy, source, true, sourceIs);
                // Its change time, where the item is known by it, moved on.
                copyNow = identityAt(copy);
                if (!sameObject(copyOf(), copyNow)) return {};
            }
        }
        if (back) return with(record, "op", kRestored);
        const bool whole = !FileIO::entryExists(source);
        return with(with(record, "op", whole ? kMoved : kPartly), "item",
                    TrashJournal::encode(FileIdentities::recorded(*copyNow)));
    }
    return {};
}

namespace {

// Folds a journal's lines, each item's last line settled by `settle`.
template <class Settle>
Fold fold(const std::vector<json>& lines, Settle settle) {
    Fold f;
    f.kind = text(lines.front(), "kind");
    std::vector<std::string> order;
    std::map<std::string, json> last;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const json& l = lines[i];
        if (text(l, "op") == kEnd) {
            f.ended = true;
            f.stopped = l.value("stopped", false);
            continue;
        }
        const std::string original = text(l, "original");
        if (original.empty()) continue;
        if (!last.contains(original)) order.push_back(original);
        last[original] = l;
    }
    for (const std::string& original : order) {
        const json l = settle(last[original]);
        // The parts of a record being joined back count with it.
        if (l.is_null() || l.contains("within")) continue;
        const std::string op = text(l, "op");
        const std::int64_t bytes = bytesOf(l);
        if (op == kMoved || op == kPartly) {
            json record = encode(TrashRecord{original, text(l, "trashed"), bytes});
            if (auto item = TrashJournal::identity(l.value("item", json())))
                record = flat(std::move(record), *item);
            if (op == kPartly) {
                record["partly"] = true;
                // What stayed is known by it, on the file system it was on.
                if (auto source = l.find("source"); source != l.end()) record["source"] = *source;
            }
            f.records.push_back(std::move(record));
            ++f.trashed;
        } else if (op == kAdminMoved) {
            ++f.administrator;
        } else if (op == kPartlyRemoved) {
            ++f.partlyRemoved;
        } else if (op == kRestored) {
            ++f.restored;
            continue;
        } else if (op != kRemoved) {
            continue;
        }
        ++f.count;
        f.bytes = addSize(f.bytes, bytes);
    }
    return f;
}

}  // namespace

Recovery TrashManager::settle() const {
    Recovery recovery;
    const fs::path journal = TrashJournal::of(manifest);
    // Moves of an earlier version cut short are kept in the manifest itself.
    json document;
    if (JsonFile::read(manifest, document) && document.is_object() && document.contains("records") &&
        document["records"].is_array()) {
        bool changed = false;
        json kept = json::array();
        for (json record : document["records"]) {
            const std::string state = text(record, "state");
            if (state.empty()) {
                kept.push_back(std::move(record));
                continue;
            }
            changed = true;
            const std::map<std::string, const char*> ops{
                {"copying", kCopying}, {"copied", kCopied}, {"restoring", kCopyingBack}, {"restored", kCopiedBack}};
            json l = record;
            l["op"] = ops.contains(state) ? ops.at(state) : "";
            if (record.contains("copyInode"))
                l["copy"] = {{"device", record.value("copyDevice", json(0))}, {"inode", record["copyInode"]}};
            if (record.contains("sourceInode"))
                l["source"] = {{"device", record.value("sourceDevice", json(0))}, {"inode", record["sourceInode"]}};
            resolved(l, true);
            // A move taken back into the Trash is no record; any other stays,
            // plain, as undo left or found it.
            if (state == "copying") continue;
            for (const char* key : {"state", "partial", "copyDevice", "copyInode", "sourceDevice", "sourceInode"})
                record.erase(key);
            kept.push_back(std::move(record));
        }
        if (changed) {
            if (kept.empty()) {
                std::error_code ec;
                fs::remove(manifest, ec);
            } else {
                document["records"] = std::move(kept);
                JsonFile::write(manifest, document);
            }
        }
    }

    const TrashJournal::Found found = TrashJournal::find(journal);
    switch (found.state) {
    case TrashJournal::Found::State::missing: return recovery;
    case TrashJournal::Found::State::empty: {
        std::error_code ec;
        fs::remove(journal, ec);
        return recovery;
    }
    case TrashJournal::Found::State::unreadable:
        // It may be the only record of moves: it stays, and no clean begins
        // over it until it can be read.
        recovery.blocked = RecordBlock{RecordBlock::Kind::unreadable, found.error};
        return recovery;
    case TrashJournal::Found::State::foreign: {
        // Never this program's: no later try settles it. It is kept, out
        // of the way, for whoever wants to look at it.
        int error = 0;
        recovery.keptAside = FileIO::keepAside(journal, error);
        if (!recovery.keptAside) recovery.blocked = RecordBlock{RecordBlock::Kind::unwritable, error};
        return recovery;
    }
    case TrashJournal::Found::State::journal: break;
    }
    const json& header = found.lines.front();
    const Fold f = fold(found.lines, [&](const json& l) { return resolved(l, true); });
    const std::string batch = text(header, "batch");
    const std::optional<std::string> entry = JsonFile::text(header, "entry");
    if (f.kind == "clean" && !f.records.empty()) {
        json current;
        if (!JsonFile::read(manifest, current) || text(current, "batch") != batch) {
            json written{{"date", iso8601(lastWritten(journal))}, {"records", f.records}, {"batch", batch}};
            if (entry) written["entry"] = *entry;
            // Until the manifest holds it, the journal is the record.
            if (!writeManifest(written, recovery.keptAside)) {
                recovery.blocked = RecordBlock{RecordBlock::Kind::unwritable, errno != 0 ? errno : EIO};
                return recovery;
            }
        }
    }
    const bool undo = f.kind == "undo";
    if (entry && history && (undo ? f.restored > 0 : f.count > 0)) {
        const std::vector<ActivityEntry> told = history->load();
        if (std::none_of(told.begin(), told.end(), [&](const ActivityEntry& e) { return e.id == *entry; })) {
            ActivityEntry e(lastWritten(journal), undo ? ActivityEntry::Kind::undo : ActivityEntry::Kind::cleanup,
                            undo ? f.restored : f.count, undo ? bytesOf(header) : f.bytes);
            e.id = *entry;
            if (!undo) {
                e.trashed = f.trashed;
                if (f.administrator > 0) e.administrator = f.administrator;
                if (f.partlyRemoved > 0) e.partly = f.partlyRemoved;
            }
            e.stopped = !f.ended || f.stopped;
            history->add(e);
            recovery.told = e;
        }
    }
    std::error_code ec;
    // Left in place, it would be settled again, and no new record may
    // replace it.
    if (!fs::remove(journal, ec) && ec) recovery.blocked = RecordBlock{RecordBlock::Kind::unwritable, ec.value()};
    return recovery;
}

bool TrashManager::writeManifest(const json& document, std::optional<fs::path>& keptAside) const {
    if (JsonFile::write(manifest, document)) return true;
    const int error = errno;
    // A folder in its place, which no write replaces, would keep the journal
    // from ever being settled: it is kept aside, once.
    struct stat there {};
    if (::lstat(manifest.c_str(), &there) != 0 || !S_ISDIR(there.st_mode)) {
        errno = error;
        return false;
    }
    int asideError = 0;
    std::optional<fs::path> aside = FileIO::keepAside(manifest, asideError);
    if (!aside) {
        errno = asideError;
        return false;
    }
    if (!keptAside) keptAside = std::move(aside);
    return JsonFile::write(manifest, document);
}

std::optional<FileLock> TrashManager::lock(std::optional<RecordBlock>& blocked, std::optional<fs::path>& keptAside,
                                           std::chrono::milliseconds patience) const {
    int error = 0;
    // What can never serve as the lock (a link, a folder, a pipe, a file
    // left by a run under sudo) would keep every later clean, undo and
    // start from the record: it is kept aside.
    std::optional<FileLock> taken = FileLock::claim(TrashJournal::lockOf(manifest), patience, &error, keptAside);
    if (!taken)
        blocked = RecordBlock{error == EWOULDBLOCK ? RecordBlock::Kind::busy : RecordBlock::Kind::unwritable, error};
    return taken;
}

Recovery TrashManager::recover(FileLock::Wait wait) const {
    Recovery recovery;
    std::optional<fs::path> lockAside;
    const std::optional<FileLock> taken = lock(
        recovery.blocked, lockAside, wait == FileLock::Wait::no ? std::chrono::milliseconds(0) : lockWait);
    if (!taken) {
        recovery.keptAside = std::move(lockAside);
        return recovery;
    }
    recovery = settle();
    if (!recovery.keptAside) recovery.keptAside = std::move(lockAside);
    return recovery;
}

namespace {

// What a skipped item says of a record that kept its clean from beginning.
std::string refusalOf(const RecordBlock& blocked) {
    switch (blocked.kind) {
    case RecordBlock::Kind::busy: return busyText();
    case RecordBlock::Kind::unreadable: return unreadableText(blocked.error);
    case RecordBlock::Kind::unwritable: break;
    }
    return notRecordedText(blocked.error);
}

}  // namespace

TrashManager::Clean TrashManager::begin(std::optional<std::string> entry) const {
    Clean clean(*this);
    // Caches and logs deleted without a record are still told.
    clean.entry_ = std::move(entry);
    const auto block = [&](const RecordBlock& blocked) {
        clean.blocked_ = blocked;
        clean.refused_ = refusalOf(blocked);
    };
    std::optional<RecordBlock> blocked;
    clean.lock_ = lock(blocked, clean.keptAside_, lockWait);
    if (!clean.lock_) {
        block(*blocked);
        return clean;
    }
    Recovery settled = settle();
    if (settled.keptAside) clean.keptAside_ = std::move(settled.keptAside);
    // An earlier record that could not be settled is still the truth.
    if (settled.blocked) {
        block(*settled.blocked);
        return clean;
    }
    const fs::path journal = TrashJournal::of(manifest);
    int error = 0;
    clean.batch_ = newUuid();
    json header{{"batch", clean.batch_}, {"kind", "clean"}, {"date", iso8601(std::chrono::system_clock::now())}};
    if (clean.entry_) header["entry"] = *clean.entry_;
    clean.journal_ = TrashJournal::Writer::begin(journal, header, error);
    if (!clean.journal_) block(RecordBlock{RecordBlock::Kind::unwritable, error});
    return clean;
}

TrashManager::Clean::Clean(Clean&& other) noexcept
    : manager_(other.manager_),
      lock_(std::move(other.lock_)),
      journal_(std::move(other.journal_)),
      refused_(std::move(other.refused_)),
      blocked_(std::move(other.blocked_)),
      keptAside_(std::move(other.keptAside_)),
      entry_(std::move(other.entry_)),
      batch_(std::move(other.batch_)),
      ended_(other.ended_),
      unrecordedCount_(other.unrecordedCount_),
      unrecordedBytes_(other.unrecordedBytes_) {
    // The record is this one's alone now.
    other.journal_.reset();
    other.lock_.reset();
    other.ended_ = true;
}

TrashManager::Clean::~Clean() {
    if (journal_ && !ended_) end(true);
}

std::optional<std::string> TrashManager::Clean::failure() const {
    if (refused_) return refused_;
    if (journal_ && journal_->error() != 0) return notRecordedText(journal_->error());
    return std::nullopt;
}

bool TrashManager::Clean::removing(const std::string& path, std::int64_t bytes) {
    return journal_ && journal_->append(line(kRemoving, path, "", bytes));
}

void TrashManager::Clean::removed(const std::string& path, std::int64_t bytes) {
    if (journal_) journal_->append(line(kRemoved, path, "", bytes));
}

bool TrashManager::Clean::administratorTrashing(const std::string& original, const std::string& trashed,
                                               std::int64_t bytes) {
    return journal_ && journal_->append(line(kAdminTrashing, original, trashed, bytes));
}

void TrashManager::Clean::administratorMoved(const std::string& original, const std::string& trashed,
                                             std::int64_t bytes) {
    if (journal_) journal_->append(line(kAdminMoved, original, trashed, bytes));
}

void TrashManager::Clean::trash(const std::vector<CleanItem>& items, TrashOutcome& outcome, const Progress& progress,
                                const StopFlag* stop) {
    const TrashManager& manager = *manager_;
    const SafetyGuard& guardrail = manager.guardrail;
    std::size_t settled = 0;
    // Another's record, an earlier one that cannot be read yet, or a lock
    // that cannot be had leaves this clean unstarted: without the lock,
    // nothing may be removed either.
    std::optional<std::string> halted;
    if (blocked_ && (blocked_->kind != RecordBlock::Kind::unwritable || !lock_)) halted = refused_;
    for (const CleanItem& item : items) {
        const Settled told{progress, ++settled, items.size(), item.path};
        // From the first item that cannot be recorded, or once stopped, the
        // rest stay as they are: the record says all that was done. Caches
        // and logs still go without a record, since nothing of them could be
        // undone and deleting them is what frees a full disk.
        if (!halted && stop && stop->stopped()) halted = stoppedText();
        const std::optional<std::string> unrecorded = halted ? std::nullopt : failure();
        if (halted || (unrecorded && !removesDirectly(item))) {
            outcome.skipped.push_back({item.path, halted ? *halted : *unrecorded});
            continue;
        }
        // Reached before it is judged, and acted on only while it is still
        // what was reached: a folder swapped for a link in between is never
        // followed.
        SafeTree::Entry entry;
        const int reachError = manager.reach(item.path, entry);
        if (auto reason = guardrail.refusal(item.path)) {
            outcome.skipped.push_back({item.path, refusalText(*reason), *reason});
            continue;
        }
        if (guardrail.reachedThroughLink(item.path)) {
            outcome.skipped.push_back({item.path, FileIO::describeError(ELOOP)});
            continue;
        }
        if (reachError != 0 || !SafeTree::unchanged(entry)) {
            outcome.skipped.push_back({item.path, FileIO::describeError(reachError != 0 ? reachError : ESTALE)});
            continue;
        }
        if (removesDirectly(item)) {
            const bool recorded = !unrecorded && removing(item.path, item.bytes);
            // A link goes as itself; its target is never reached. A folder
            // of many files is not finished once the clean is stopped: what
            // went of it is told, no more than its size.
            SafeTree::Removal removal{.stop = stop};
            if (int error = SafeTree::remove(entry, removal)) {
                const bool called = stop && stop->stopped();
                const std::int64_t went = std::min(removal.bytes, item.bytes);
                if (called && removal.entries > 0) {
                    outcome.skipped.push_back({item.path, partlyRemovedText()});
                    if (recorded) {
                        journal_->append(line(kPartlyRemoved, item.path, "", went));
                    } else {
                        ++unrecordedCount_;
                        unrecordedBytes_ = addSize(unrecordedBytes_, went);
                    }
                } else {
                    outcome.skipped.push_back({item.path, called ? stoppedText() : FileIO::describeError(error)});
                }
            } else {
                outcome.removed.push_back({item.path, "", item.bytes});
                if (recorded) {
                    removed(item.path, item.bytes);
                } else {
                    ++unrecordedCount_;
                    unrecordedBytes_ = addSize(unrecordedBytes_, item.bytes);
                }
            }
            continue;
        }
        FileIdentity source;
        FileIdentities::of(entry.folder.fd, entry.name, source);
        const json sourceId = TrashJournal::encode(FileIdentities::recorded(source));
        std::string destination;
        bool copied = false;
        FileMove::Steps steps;
        const auto note = [&](const char* op, const fs::path& to) {
            return line(op, item.path, to.string(), item.bytes);
        };
        steps.attempting = [&](const fs::path& to) {
            return journal_->append(with(note(kTrashing, to), "source", sourceId));
        };
        steps.cancelled = [stop] { return stop && stop->stopped(); };
        steps.preparing = [&](const fs::path& partial, const fs::path& to) {
            return journal_->append(with(note(kCopying, to), "partial", partial.string()));
        };
        steps.copying = [&](const fs::path& partial, const struct stat&, const fs::path& to) {
            const auto copy = identityAt(partial);
            return copy && journal_->append(with(with(note(kCopying, to), "partial", partial.string()), "copy",
                                                 TrashJournal::encode(*copy)));
        };
        steps.copied = [&](const fs::path& to) {
            const auto copy = identityAt(to);
            // Not written, the move is called off and its copy taken back.
            if (!copy || !journal_->append(with(with(note(kCopied, to), "copy", TrashJournal::encode(*copy)),
                                                "source", sourceId)) ||
                !journal_->flush())
                return false;
            destination = to.string();
            copied = true;
            return true;
        };
        steps.revoking = [&](const fs::path& to, const struct stat&) {
            // The source is whole again: the copy goes as one never finished.
            if (const auto copy = identityAt(to))
                journal_->append(with(note(kCopying, to), "copy", TrashJournal::encode(*copy)));
            copied = false;
        };
        const Trash::Result result = Trash::moveToTrash(entry, guardrail.home, steps);
        if (result.ok() || copied) {
            const std::string trashed = result.resultingItem ? result.resultingItem->string() : destination;
            const auto arrived = identityAt(trashed);
            json done = note(result.ok() ? kMoved : kPartly, trashed);
            if (arrived) done["item"] = TrashJournal::encode(FileIdentities::recorded(*arrived));
            if (!result.ok()) done["source"] = sourceId;
            journal_->append(done);
            const TrashRecord record{item.path, trashed, item.bytes};
            if (result.ok()) {
                outcome.moved.push_back(record);
            } else {
                // The copy is whole in the Trash and stays listed; what is
                // left at the item's place is not the mover's to remove.
                outcome.partly.push_back(record);
                outcome.skipped.push_back({item.path, partlyMovedText()});
            }
        } else {
            const bool called = stop && stop->stopped();
            outcome.skipped.push_back({item.path, called ? stoppedText() : failure().value_or(result.error)});
        }
    }
}

void TrashManager::Clean::end(bool stopped) {
    if (ended_ || !journal_) return;
    ended_ = true;
    journal_->append({{"op", kEnd}, {"stopped", stopped}});
    journal_->flush();
    const std::optional<std::vector<json>> lines = TrashJournal::read(TrashJournal::of(manager_->manifest));
    if (!lines) return;
    // Only the records of moves are kept here: a removal, which makes none,
    // is not looked at, nor a partly removed folder walked to measure it.
    const Fold f =
        fold(*lines, [&](const json& l) { return text(l, "op") == kRemoving ? json() : manager_->resolved(l, true); });
    if (f.records.empty()) return;
    // The last batch is this clean's from now on.
    json written{{"date", iso8601(std::chrono::system_clock::now())}, {"records", f.records}, {"batch", batch_}};
    if (entry_) written["entry"] = *entry_;
    JsonFile::write(manager_->manifest, written);
}

std::optional<ActivityEntry> TrashManager::Clean::summary() const {
    if (!entry_) return std::nullopt;
    Fold f;
    if (journal_) {
        if (const auto lines = TrashJournal::read(TrashJournal::of(manager_->manifest)))
            f = fold(*lines, [&](const json& l) { return manager_->resolved(l, false); });
    }
    if (f.count + unrecordedCount_ == 0) return std::nullopt;
    ActivityEntry e(std::chrono::system_clock::now(), ActivityEntry::Kind::cleanup, f.count + unrecordedCount_,
                    addSize(f.bytes, unrecordedBytes_));
    e.id = *entry_;
    e.trashed = f.trashed;
    if (f.administrator > 0) e.administrator = f.administrator;
    if (f.partlyRemoved > 0) e.partly = f.partlyRemoved;
    e.stopped = f.stopped || failure().has_value();
    return e;
}

TrashOutcome TrashManager::trash(const std::vector<CleanItem>& items, const Progress& progress,
                                 const StopFlag* stop) const {
    TrashOutcome outcome;
    Clean clean = begin(std::nullopt);
    clean.trash(items, outcome, progress, stop);
    clean.end(stop && stop->stopped());
    outcome.keptAside = clean.keptAside();
    // Its caller keeps its history: the record has served once the manifest
    // holds it.
    if (clean.journal_) settle();
    return outcome;
}

void TrashManager::save(const CleanupBatch& batch) const { JsonFile::write(manifest, encode(batch)); }

namespace {

// The journal of a clean that is the record of the last batch: one cut
// short, or whose manifest could not be written; not one under way (its
// lock held), whose batch is not the last until it ends.
std::optional<std::vector<json>> unsettledClean(const fs::path& manifest, const json& document) {
    const fs::path journal = TrashJournal::of(manifest);
    if (!FileIO::entryExists(journal)) return std::nullopt;
    // Held while the journal is read, so that no clean begins meanwhile.
    const std::optional<FileLock> idle = FileLock::take(TrashJournal::lockOf(manifest), FileLock::Wait::no);
    if (!idle) return std::nullopt;
    std::optional<std::vector<json>> lines = TrashJournal::read(journal);
    if (!lines || text(lines->front(), "kind") != "clean" || text(document, "batch") == text(lines->front(), "batch"))
        return std::nullopt;
    return lines;
}

}  // namespace

std::optional<CleanupBatch> TrashManager::lastBatch() const {
    json document;
    std::optional<CleanupBatch> batch;
    if (JsonFile::read(manifest, document)) batch = decode(document);
    const std::optional<std::vector<json>> lines = unsettledClean(manifest, batch ? document : json());
    if (!lines) return batch;
    const Fold f = fold(*lines, [&](const json& l) { return resolved(l, false); });
    if (f.records.empty()) return batch;
    CleanupBatch current{lastWritten(TrashJournal::of(manifest)), {}};
    for (const json& r : f.records) current.records.push_back({text(r, "original"), text(r, "trashed"), bytesOf(r)});
    return current;
}

std::optional<std::string> TrashManager::lastEntry() const {
    json document;
    const bool read = JsonFile::read(manifest, document) && decode(document);
    if (const auto lines = unsettledClean(manifest, read ? document : json())) {
        const Fold f = fold(*lines, [&](const json& l) { return resolved(l, false); });
        if (!f.records.empty()) return JsonFile::text(lines->front(), "entry");
    }
    return read ? JsonFile::text(document, "entry") : std::nullopt;
}

UndoResult TrashManager::undoLast(std::optional<std::string> entry) const {
    UndoResult result;
    // Nothing is tried while another holds the record, or while an earlier
    // journal that cannot be read yet may tell of other moves.
    const auto lock = this->lock(result.blocked, result.keptAside, lockWait);
    if (lock) {
        Recovery settled = settle();
        if (settled.keptAside) result.keptAside = std::move(settled.keptAside);
        result.blocked = settled.blocked;
    }
    if (result.blocked && result.blocked->kind != RecordBlock::Kind::unwritable) return result;
    json document;
    if (!JsonFile::read(manifest, document)) return result;
    const std::optional<CleanupBatch> batch = decode(document);
    if (!batch) return result;
    const json records = document["records"];
    const fs::path journalPath = TrashJournal::of(manifest);
    std::int64_t bytes = 0;
    for (const TrashRecord& record : batch->records) bytes = addSize(bytes, record.bytes);
    json header{{"batch", text(document, "batch")}, {"kind", "undo"}, {"bytes", bytes},
                {"date", iso8601(std::chrono::system_clock::now())}};
    if (entry) header["entry"] = *entry;
    int error = 0;
    // Without its record an undo moves nothing: a move back cut short could
    // not be finished or taken back.
    std::optional<TrashJournal::Writer> journal;
    if (!result.blocked) journal = TrashJournal::Writer::begin(journalPath, header, error);
    if (!journal) {
        if (!result.blocked) result.blocked = RecordBlock{RecordBlock::Kind::unwritable, error};
        for (std::size_t i = batch->records.size(); i-- > 0;) result.failed.push_back(batch->records[i].original);
        return result;
    }

    // Moves one entry back, each step written down first.
    const auto moveBack = [&](const SafeTree::Entry& from, const fs::path& original, const fs::path& trashed,
                              const json& record, const json* within) {
        UniqueFd folder;
        fs::path folderPath;
        if (!original.has_filename() || openFolder(original.parent_path(), folder, folderPath) != 0) return false;
        json base = line(kRestoring, original.string(), trashed.string(), bytesOf(record));
        if (within) base["within"] = *within;
        FileIdentity item;
        FileIdentities::of(from.folder.fd, from.name, item);
        const json itemId = TrashJournal::encode(FileIdentities::recorded(item));
        std::optional<FileIdentity> copy;
        FileMove::Steps steps;
        steps.attempting = [&](const fs::path&) { return journal->append(with(base, "item", itemId)); };
        steps.preparing = [&](const fs::path& partial, const fs::path&) {
            return journal->append(with(with(base, "op", kCopyingBack), "partial", partial.string()));
        };
        steps.copying = [&](const fs::path& partial, const struct stat&, const fs::path&) {
            copy = identityAt(partial);
            return copy && journal->append(with(with(with(base, "op", kCopyingBack), "partial", partial.string()),
                                                "copy", TrashJournal::encode(*copy)));
        };
        steps.copied = [&](const fs::path& to) {
            const auto arrived = identityAt(to);
            return arrived &&
                   journal->append(with(with(with(base, "op", kCopiedBack), "copy", TrashJournal::encode(*arrived)),
                                        "source", itemId)) &&
                   journal->flush();
        };
        if (FileMove::move(from, folder.fd, folderPath, original.filename().string(), steps) != 0) return false;
        journal->append(with(base, "op", kRestored));
        return true;
    };

    // Puts back into the folder that stayed at `original` what of it is in
    // the Trash at `trashed` and missing there, replacing nothing.
    const json* joining = nullptr;
    std::function<void(const fs::path&, const fs::path&)> join = [&](const fs::path& trashed, const fs::path& original) {
        for (const std::string& name : FileIO::names(trashed).value_or(std::vector<std::string>{})) {
            SafeTree::Entry part;
            if (reach(trashed / name, part) != 0) continue;
            struct stat there {};
            if (::lstat((original / name).c_str(), &there) != 0) {
                if (errno == ENOENT) moveBack(part, original / name, trashed / name, *joining, joining);
                continue;
            }
            if (S_ISDIR(there.st_mode) && S_ISDIR(part.identity.st_mode)) join(trashed / name, original / name);
        }
    };

    for (std::size_t i = batch->records.size(); i-- > 0;) {
        const TrashRecord& record = batch->records[i];
        const json& kept = records[i];
        // Only what this program recorded in full is acted on: a record
        // without the identity of its item, or naming places other than the
        // Trash and the item's own, is not its own.
        if (!TrashJournal::identity(kept) || !ownPlaces(kept)) {
            result.ignored.push_back(record.original);
            result.failed.push_back(record.original);
            continue;
        }
        SafeTree::Entry from;
        FileIdentity now;
        // Only the item that went to the Trash comes back, not another that
        // has taken its name since.
        if (reach(record.trashed, from) != 0 || FileIdentities::of(from.folder.fd, from.name, now) != 0 ||
            !isRecordedItem(kept, now)) {
            result.failed.push_back(record.original);
            continue;
        }
        const fs::path original = fs::path(record.original);
        // Never overwrites: whatever now lies at the original path stays,
        // but a folder that stayed in part gets back what is in the Trash.
        if (FileIO::entryExists(record.original)) {
            // Only the very folder that stayed, on the file system it was
            // on, is joined: another mounted over its place (a mirror of the
            // Trash, say) would show the Trash's own files as twins.
            const std::optional<FileIdentity> stayed = TrashJournal::identity(kept.value("source", json()));
            const std::optional<FileIdentity> there = identityAt(record.original);
            const bool joinable =
                kept.value("partly", false) && sameObject(stayed, there) && there->folder && now.folder;
            const json within{{"original", record.original}, {"trashed", record.trashed}};
            joining = &within;
            if (joinable) {
                join(record.trashed, original);
                // What is left in the Trash and stayed the same at its place
                // is only a second copy, opened up first: it kept the modes
                // of read-only folders.
                removeTwinned(record.trashed, record.original, true, stayed);
            }
            if (joinable && !FileIO::entryExists(record.trashed)) {
                journal->append(line(kRestored, record.original, record.trashed, record.bytes));
                ++result.restored;
            } else {
                result.failed.push_back(record.original);
            }
            continue;
        }
        if (!moveBack(from, original, record.trashed, kept, nullptr)) {
            result.failed.push_back(record.original);
            continue;
        }
        ++result.restored;
    }
    journal->append({{"op", kEnd}, {"stopped", false}});
    journal->flush();
    // Records that were never its own are dropped with the rest.
    if (result.failed.size() == result.ignored.size()) {
        std::error_code ec;
        fs::remove(manifest, ec);
    }
    if (!entry) settle();
    return result;
}
