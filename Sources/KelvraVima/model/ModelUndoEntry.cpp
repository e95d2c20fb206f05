#include <functional>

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

}  // namespace

// A cleanup entry is the current batch's only when that batch came into being
// with it: emptying the bins, repairing a home page or removing a startup item
// record a cleanup yet leave the last batch as it was.
void AppModel::noteUndoEntry(const std::string& entry) {
    const std::optional<CleanupBatch> batch = trash_.lastBatch();
    if (!batch) return;
    const std::string print = fingerprint(*batch);
    const QStringList stored = settings_->text(undoEntryKey).split(QLatin1Char(' '));
    if (stored.size() == 2 && stored[1].toStdString() == print) return;
    settings_->set(undoEntryKey, QString::fromStdString(entry + ' ' + print));
}

std::optional<std::string> AppModel::undoEntry() const {
    const std::optional<CleanupBatch> batch = trash_.lastBatch();
    if (!batch) return std::nullopt;
    // A batch names its entry itself; only one from before that is paired here.
    if (auto entry = trash_.lastEntry()) return entry;
    const QStringList stored = settings_->text(undoEntryKey).split(QLatin1Char(' '));
    if (stored.size() != 2 || stored[1].toStdString() != fingerprint(*batch)) return std::nullopt;
    return stored[0].toStdString();
}
