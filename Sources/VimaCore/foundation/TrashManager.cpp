#include "foundation/TrashManager.h"

#include <sys/stat.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "base/FileIO.h"
#include "foundation/Iso8601.h"
#include "foundation/JsonFile.h"
#include "platform/FileMove.h"
#include "platform/SystemPaths.h"
#include "platform/Trash.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json encode(const CleanupBatch& batch) {
    json records = json::array();
    for (const TrashRecord& r : batch.records)
        records.push_back({{"original", r.original}, {"trashed", r.trashed}, {"bytes", r.bytes}});
    return {{"date", iso8601(batch.date)}, {"records", std::move(records)}};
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

bool existsAsEntry(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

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

TrashOutcome TrashManager::trash(const std::vector<CleanItem>& items) const {
    TrashOutcome outcome;
    for (const CleanItem& item : items) {
        if (auto reason = guardrail.refusal(item.path)) {
            outcome.skipped.push_back({item.path, refusalText(*reason)});
            continue;
        }
        if (guardrail.reachedThroughLink(item.path)) {
            outcome.skipped.push_back({item.path, FileIO::describeError(ELOOP)});
            continue;
        }
        if (removesDirectly(item)) {
            // A link goes as itself; its target is never reached.
            if (int error = FileIO::removeItem(item.path))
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
        Trash::Result result = Trash::moveToTrash(item.path, guardrail.home);
        if (!result.ok())
            outcome.skipped.push_back({item.path, result.error});
        else
            outcome.moved.push_back({item.path, result.resultingItem ? result.resultingItem->string() : "", item.bytes});
    }
    if (!outcome.moved.empty()) save({std::chrono::system_clock::now(), outcome.moved});
    return outcome;
}

void TrashManager::save(const CleanupBatch& batch) const { JsonFile::write(manifest, encode(batch)); }

std::optional<CleanupBatch> TrashManager::lastBatch() const {
    json document;
    if (!JsonFile::read(manifest, document)) return std::nullopt;
    return decode(document);
}

UndoResult TrashManager::undoLast() const {
    UndoResult result;
    const std::optional<CleanupBatch> batch = lastBatch();
    if (!batch) return result;
    for (auto it = batch->records.rbegin(); it != batch->records.rend(); ++it) {
        const TrashRecord& record = *it;
        // Never overwrites: whatever now lies at the original path stays.
        // And only what lies in the Trash comes back: a manifest damaged or
        // written by someone else must not move the user's files about.
        if (record.trashed.empty() || !Trash::holds(record.trashed, guardrail.home) ||
            !existsAsEntry(record.trashed) || existsAsEntry(record.original)) {
            result.failed.push_back(record.original);
            continue;
        }
        std::error_code ec;
        fs::create_directories(fs::path(record.original).parent_path(), ec);
        if (ec || FileMove::move(record.trashed, record.original) != 0) {
            result.failed.push_back(record.original);
            continue;
        }
        ++result.restored;
    }
    if (result.failed.empty()) {
        std::error_code ec;
        fs::remove(manifest, ec);
    }
    return result;
}
