#include "foundation/TrashManager.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "base/FileIO.h"
#include "base/SafeTree.h"
#include "base/UniqueFd.h"
#include "foundation/Iso8601.h"
#include "foundation/JsonFile.h"
#include "foundation/Localization.h"
#include "platform/FileMove.h"
#include "platform/SystemPaths.h"
#include "platform/Trash.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json encode(const TrashRecord& r) { return {{"original", r.original}, {"trashed", r.trashed}, {"bytes", r.bytes}}; }

json encode(const CleanupBatch& batch) {
    json records = json::array();
    for (const TrashRecord& r : batch.records) records.push_back(encode(r));
    return {{"date", iso8601(batch.date)}, {"records", std::move(records)}};
}

// A move across file systems, into the Trash or back by undo, is written
// into the manifest before each step that a kill could cut short, as a
// record with these added fields, so that the next cleanup or undo can take
// it back or finish it:
// "copying" / "restoring": the copy is being made under "partial" (the
//   object "copyDevice"/"copyInode", or, before that is known, whatever
//   empty entry stands there) to arrive at "trashed" / "original"; the
//   source is whole.
// "copied" / "restored": the copy is whole at "trashed" / "original"; the
//   source ("sourceDevice"/"sourceInode") may be partly removed.
constexpr const char* copyingState = "copying";
constexpr const char* copiedState = "copied";
constexpr const char* restoringState = "restoring";
constexpr const char* restoredState = "restored";
constexpr const char* movingKeys[] = {"state", "partial", "copyDevice", "copyInode", "sourceDevice", "sourceInode"};

json annotated(json record, const char* state, const fs::path& partial, const struct stat& copy) {
    record["state"] = state;
    record["partial"] = partial.string();
    record["copyDevice"] = static_cast<std::uint64_t>(copy.st_dev);
    record["copyInode"] = static_cast<std::uint64_t>(copy.st_ino);
    return record;
}

json annotated(json record, const char* state, const fs::path& partial) {
    record["state"] = state;
    record["partial"] = partial.string();
    return record;
}

json annotated(json record, const char* state, const struct stat& source) {
    record["state"] = state;
    record["sourceDevice"] = static_cast<std::uint64_t>(source.st_dev);
    record["sourceInode"] = static_cast<std::uint64_t>(source.st_ino);
    return record;
}

// Which object a record's item is in the Trash: its device and inode, and
// for a folder its change time too, since a number freed by emptying the
// Trash may be given to a folder made later. A manifest written before these
// were kept holds none, and its items are taken by their names as then.
json identified(json record, const struct stat& trashed) {
    record["device"] = static_cast<std::uint64_t>(trashed.st_dev);
    record["inode"] = static_cast<std::uint64_t>(trashed.st_ino);
    if (S_ISDIR(trashed.st_mode))
        record["changed"] = static_cast<std::int64_t>(trashed.st_ctim.tv_sec) * 1'000'000'000 + trashed.st_ctim.tv_nsec;
    return record;
}

std::uint64_t number(const json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
}

std::string text(const json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool isObject(const struct stat& st, const json& record, const char* device, const char* inode) {
    return number(record, inode) != 0 && static_cast<std::uint64_t>(st.st_dev) == number(record, device) &&
           static_cast<std::uint64_t>(st.st_ino) == number(record, inode);
}

// Whether what now stands at a record's place in the Trash is the item that
// went there.
bool isTrashedItem(const struct stat& st, const json& record) {
    if (!record.is_object() || !record.contains("inode")) return true;
    if (!isObject(st, record, "device", "inode")) return false;
    auto changed = record.find("changed");
    if (changed == record.end()) return !S_ISDIR(st.st_mode);
    const auto ns = JsonFile::integer(*changed);
    return S_ISDIR(st.st_mode) && ns &&
           *ns == static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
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

// Whether the manifest can hold the path: its JSON text is UTF-8 only.
bool recordable(const std::string& path) { return JsonFile::encode(json(path)).has_value(); }

}  // namespace

fs::path appDataDirectory() { return SystemPaths::applicationSupport() / "Kelvra Vima"; }

std::int64_t TrashOutcome::bytesMoved() const {
    std::int64_t total = 0;
    for (const TrashRecord& r : moved) total += r.bytes;
    for (const TrashRecord& r : removed) total += r.bytes;
    return total;
}

TrashManager::TrashManager(SafetyGuard guardrail, fs::path manifest)
    : guardrail(std::move(guardrail)), manifest(std::move(manifest)) {}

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

// Removes the entry at `path` when it is still the object the record names;
// when the record names none yet (a kill came as the entry was made), only
// an entry with nothing in it goes: an empty folder or file, or a link.
void TrashManager::removeIfRecorded(const std::string& path, const json& record, const char* device,
                                    const char* inode) const {
    SafeTree::Entry entry;
    if (path.empty() || reach(path, entry) != 0) return;
    if (number(record, inode) == 0) {
        if (!entry.name.starts_with(".moving-")) return;
        const mode_t type = entry.identity.st_mode & S_IFMT;
        bool empty = type == S_IFLNK || (type == S_IFREG && entry.identity.st_size == 0);
        if (type == S_IFDIR) {
            UniqueFd folder(::openat(entry.folder.fd, entry.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            const auto names = folder.fd >= 0 ? SafeTree::names(folder.fd) : std::nullopt;
            empty = names && names->empty();
        }
        if (empty) SafeTree::remove(entry);
        return;
    }
    if (!isObject(entry.identity, record, device, inode)) return;
    SafeTree::remove(entry);
}

void TrashManager::finishInterruptedMoves() const {
    json document;
    if (!JsonFile::read(manifest, document) || !document.is_object()) return;
    auto records = document.find("records");
    if (records == document.end() || !records->is_array()) return;
    bool changed = false;
    json kept = json::array();
    for (json record : *records) {
        auto state = record.is_object() ? record.find("state") : record.end();
        if (!record.is_object() || state == record.end()) {
            kept.push_back(std::move(record));
            continue;
        }
        changed = true;
        const bool back = *state == restoringState || *state == restoredState;
        const std::string original = text(record, "original");
        const std::string trashed = text(record, "trashed");
        const std::string partial = text(record, "partial");
        // Only ever in the Trash or beside an item the guard lets us touch:
        // a damaged manifest must not have us remove the user's files.
        const bool originalAllowed = !guardrail.refusal(original) && !guardrail.reachedThroughLink(original);
        if (*state == copyingState || *state == restoringState) {
            // The source was never touched: what there is of the copy goes.
            const bool madeCopy = number(record, "copyInode") != 0;
            if (back ? originalAllowed && fs::path(partial).parent_path() == fs::path(original).parent_path()
                     : Trash::holds(partial, guardrail.home))
                removeIfRecorded(partial, record, "copyDevice", "copyInode");
            // Before its copy was known nothing can have arrived.
            if (madeCopy && (back ? originalAllowed : Trash::holds(trashed, guardrail.home)))
                removeIfRecorded(back ? original : trashed, record, "copyDevice", "copyInode");
        } else if (back ? Trash::holds(trashed, guardrail.home)
                        : originalAllowed && Trash::holds(trashed, guardrail.home) && FileIO::entryExists(trashed)) {
            // The copy is whole: what is left of the source goes, unless
            // something else has taken its place since, and only what the
            // copy holds too. One try: whatever stays then, stays.
            SafeTree::Entry remnant, copy;
            UniqueFd copyRoot;
            if (reach(back ? original : trashed, copy) == 0)
                copyRoot = UniqueFd(::openat(copy.folder.fd, copy.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            // The copy kept each file's size and modification time: a file
            // written to after it was copied differs and stays.
            auto inCopy = [&](const std::string& relative, const struct stat& entry) {
                struct stat there {};
                const int flags = AT_SYMLINK_NOFOLLOW | (relative.empty() ? AT_EMPTY_PATH : 0);
                if (::fstatat(copyRoot.fd, relative.c_str(), &there, flags) != 0 ||
                    (there.st_mode & S_IFMT) != (entry.st_mode & S_IFMT))
                    return false;
                return S_ISDIR(entry.st_mode) ||
                       (there.st_size == entry.st_size && there.st_mtim.tv_sec == entry.st_mtim.tv_sec &&
                        there.st_mtim.tv_nsec == entry.st_mtim.tv_nsec);
            };
            if (copyRoot.fd >= 0 && reach(back ? trashed : original, remnant) == 0 &&
                isObject(remnant.identity, record, "sourceDevice", "sourceInode"))
                SafeTree::remove(remnant, inCopy);
        }
        // A record taken back into the Trash is dropped; any other stays,
        // plain, as undo left or found it.
        if (*state == copyingState) continue;
        for (const char* key : movingKeys) record.erase(key);
        kept.push_back(std::move(record));
    }
    if (!changed) return;
    if (kept.empty()) {
        std::error_code ec;
        fs::remove(manifest, ec);
        return;
    }
    (*records) = std::move(kept);
    JsonFile::write(manifest, document);
}

TrashOutcome TrashManager::trash(const std::vector<CleanItem>& items, const Progress& progress) const {
    finishInterruptedMoves();
    TrashOutcome outcome;
    // Moves across file systems whose source could not be removed whole:
    // their copies stay in the Trash, listed.
    json unfinished = json::array();
    // The records of `outcome.moved` as the manifest holds them.
    json movedRecords = json::array();
    // The manifest as it was, for when a move that rewrote it came to nothing.
    const std::optional<std::string> before = FileIO::read(manifest);
    json earlier;
    if (!before || !JsonFile::read(manifest, earlier) || !decode(earlier)) earlier = json();
    bool rewritten = false;
    auto writeBatch = [&](const json& current) {
        // Until this run has moved something the last batch is still the one
        // to undo: a move under way is noted beside its records.
        json document = earlier;
        if (earlier.is_null() || !outcome.moved.empty() || !unfinished.empty() || current.is_null())
            document = {{"date", iso8601(std::chrono::system_clock::now())}, {"records", json::array()}};
        json& records = document["records"];
        for (const json& r : movedRecords) records.push_back(r);
        for (const json& r : unfinished) records.push_back(r);
        if (!current.is_null()) records.push_back(current);
        rewritten = true;
        return JsonFile::write(manifest, document);
    };

    std::size_t settled = 0;
    for (const CleanItem& item : items) {
        const Settled told{progress, ++settled, items.size(), item.path};
        // Reached before it is judged, and acted on only while it is still
        // what was reached: a folder swapped for a link in between is never
        // followed.
        SafeTree::Entry entry;
        const int reachError = reach(item.path, entry);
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
            // A link goes as itself; its target is never reached.
            if (int error = SafeTree::remove(entry))
                outcome.skipped.push_back({item.path, FileIO::describeError(error)});
            else
                outcome.removed.push_back({item.path, "", item.bytes});
            continue;
        }
        // A move the manifest cannot record could not be undone, and would
        // keep the whole batch from being recorded.
        if (!recordable(item.path)) {
            outcome.skipped.push_back({item.path, FileIO::describeError(EILSEQ)});
            continue;
        }
        json copied;
        FileMove::Steps steps;
        steps.preparing = [&](const fs::path& partial, const fs::path& to) {
            return writeBatch(annotated(encode(TrashRecord{item.path, to.string(), item.bytes}), copyingState, partial));
        };
        steps.copying = [&](const fs::path& partial, const struct stat& copy, const fs::path& to) {
            const json record = encode(TrashRecord{item.path, to.string(), item.bytes});
            return writeBatch(annotated(record, copyingState, partial, copy));
        };
        steps.copied = [&](const fs::path& to) {
            json record = encode(TrashRecord{item.path, to.string(), item.bytes});
            record = annotated(std::move(record), copiedState, entry.identity);
            // Not written, the move is called off and its copy taken back.
            if (!writeBatch(record)) return false;
            copied = std::move(record);
            return true;
        };
        Trash::Result result = Trash::moveToTrash(entry, guardrail.home, steps);
        if (!result.ok()) {
            // The copy is whole in the Trash and stays listed; what is left
            // at the item's place (what changed while it was copied, or could
            // not be removed) is not the mover's to remove any more.
            outcome.skipped.push_back({item.path, copied.is_null() ? result.error : partlyMovedText()});
            if (!copied.is_null()) {
                for (const char* key : movingKeys) copied.erase(key);
                struct stat arrived {};
                const std::string trashed = text(copied, "trashed");
                if (::lstat(trashed.c_str(), &arrived) == 0) copied = identified(std::move(copied), arrived);
                unfinished.push_back(std::move(copied));
            }
        } else {
            outcome.moved.push_back({item.path, result.resultingItem ? result.resultingItem->string() : "", item.bytes});
            json record = encode(outcome.moved.back());
            struct stat arrived {};
            if (result.resultingItem && ::lstat(result.resultingItem->c_str(), &arrived) == 0)
                record = identified(std::move(record), arrived);
            movedRecords.push_back(std::move(record));
        }
    }
    if (!outcome.moved.empty() || !unfinished.empty()) {
        writeBatch(json());
    } else if (rewritten) {
        if (before) {
            FileIO::writeAtomically(manifest, *before);
        } else {
            std::error_code ec;
            fs::remove(manifest, ec);
        }
    }
    return outcome;
}

void TrashManager::save(const CleanupBatch& batch) const { JsonFile::write(manifest, encode(batch)); }

std::optional<CleanupBatch> TrashManager::lastBatch() const {
    json document;
    if (!JsonFile::read(manifest, document)) return std::nullopt;
    return decode(document);
}

UndoResult TrashManager::undoLast() const {
    finishInterruptedMoves();
    UndoResult result;
    // The manifest as read: a partial undo leaves it so, and a move back
    // across file systems notes its steps in a copy of it.
    const std::optional<std::string> before = FileIO::read(manifest);
    json document;
    if (!before || !JsonFile::parse(*before, document)) return result;
    const std::optional<CleanupBatch> batch = decode(document);
    if (!batch) return result;
    const json records = document["records"];
    bool rewritten = false;
    for (std::size_t i = batch->records.size(); i-- > 0;) {
        const TrashRecord& record = batch->records[i];
        // Never overwrites: whatever now lies at the original path stays.
        // And only what lies in the Trash comes back: a manifest damaged or
        // written by someone else must not move the user's files about.
        if (record.trashed.empty() || !Trash::holds(record.trashed, guardrail.home) ||
            !FileIO::entryExists(record.trashed) || FileIO::entryExists(record.original)) {
            result.failed.push_back(record.original);
            continue;
        }
        const fs::path original = fs::path(record.original).lexically_normal();
        SafeTree::Entry from;
        UniqueFd folder;
        fs::path folderPath;
        FileMove::Steps steps;
        auto note = [&](json annotatedRecord) {
            json noted = document;
            noted["records"][i] = std::move(annotatedRecord);
            rewritten = true;
            return JsonFile::write(manifest, noted);
        };
        steps.preparing = [&](const fs::path& partial, const fs::path&) {
            return note(annotated(records[i], restoringState, partial));
        };
        steps.copying = [&](const fs::path& partial, const struct stat& copy, const fs::path&) {
            return note(annotated(records[i], restoringState, partial, copy));
        };
        steps.copied = [&](const fs::path&) { return note(annotated(records[i], restoredState, from.identity)); };
        // Only the item that went to the Trash comes back, not another that
        // has taken its name since.
        if (!original.has_filename() || reach(record.trashed, from) != 0 ||
            !isTrashedItem(from.identity, records[i]) || openFolder(original.parent_path(), folder, folderPath) != 0 ||
            FileMove::move(from, folder.fd, folderPath, original.filename().string(), steps) != 0) {
            result.failed.push_back(record.original);
            continue;
        }
        ++result.restored;
    }
    std::error_code ec;
    if (result.failed.empty())
        fs::remove(manifest, ec);
    else if (rewritten)
        FileIO::writeAtomically(manifest, *before);
    return result;
}
