#include <sys/stat.h>

#include <functional>

#include "foundation/TrashJournal.h"
#include "model/AppModel.h"
#include "model/Settings.h"

namespace {

// Where the pairing of the last batch and its history entry is kept, so that
// it outlives the application as the batch's manifest does.
const QString undoEntryKey = QStringLiteral("undoEntry");

// Tells one batch from the next: a batch's Trash names are its own.
std::string fingerprint(const CleanupBatch& batch) {
    std::string text = std::to_string(batch.date.time_since_epoch().count());
    for (const TrashRecord& record : batch.records) {
        text += '\n';
        text += record.original;
        text += '\t';
        text += record.trashed;
    }
    return std::to_string(std::hash<std::string>{}(text));
}

// What tells that the record's files were written since: of the manifest
// and of the journal of a clean under way, whether each is there, its size,
// its time of change and its inode.
std::vector<std::int64_t> stamps(const TrashManager& trash) {
    std::vector<std::int64_t> found;
    for (const std::filesystem::path& file : {trash.manifest, TrashJournal::of(trash.manifest)}) {
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) {
            found.insert(found.end(), {0, 0, 0, 0, 0});
            continue;
        }
        found.insert(found.end(), {1, static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                                   static_cast<std::int64_t>(st.st_mtim.tv_nsec), static_cast<std::int64_t>(st.st_ino)});
    }
    return found;
}

}  // namespace

AppModel::RecordSight AppModel::readSight(const TrashManager& trash) {
    RecordSight sight;
    // Stamped first: a change while it is read shows as a change next time.
    sight.stamps = stamps(trash);
    if (const std::optional<CleanupBatch> batch = trash.lastBatch()) {
        sight.batch = true;
        sight.print = fingerprint(*batch);
        sight.entry = trash.lastEntry();
    }
    return sight;
}

const AppModel::RecordSight& AppModel::sight() const {
    if (!sight_ || sight_->stamps != stamps(trash_)) sight_ = readSight(trash_);
    return *sight_;
}

void AppModel::seeSight(RecordSight sight) { sight_ = std::move(sight); }

// A cleanup entry is the current batch's only when that batch came into being
// with it: emptying the bins, repairing a home page or removing a startup item
// record a cleanup yet leave the last batch as it was.
void AppModel::noteUndoEntry(const std::string& entry) {
    const RecordSight& now = sight();
    if (!now.batch) return;
    const std::string& print = now.print;
    const QStringList stored = settings_->text(undoEntryKey).split(QLatin1Char(' '));
    if (stored.size() == 2 && stored[1].toStdString() == print) return;
    settings_->set(undoEntryKey, QString::fromStdString(entry + ' ' + print));
}

std::optional<std::string> AppModel::undoEntry() const {
    const RecordSight& now = sight();
    if (!now.batch) return std::nullopt;
    // A batch names its entry itself; only one from before that is paired here.
    if (now.entry) return now.entry;
    const QStringList stored = settings_->text(undoEntryKey).split(QLatin1Char(' '));
    if (stored.size() != 2 || stored[1].toStdString() != now.print) return std::nullopt;
    return stored[0].toStdString();
}
