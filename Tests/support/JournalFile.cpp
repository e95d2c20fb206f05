/*
 * Writes an undo journal through the program's own TrashJournal writer, so the file has the
 * program's format, and builds a clean's header.
 */
#include "support/JournalFile.h"

#include <nlohmann/json.hpp>

#include "base/FileIO.h"
#include "foundation/TrashJournal.h"

bool writeJournal(const std::filesystem::path& manifest, const nlohmann::json& header,
                  const std::vector<nlohmann::json>& lines) {
    int error = 0;
    // `error` receives the reason begin fails; only failure itself is reported.
    auto writer = TrashJournal::Writer::begin(TrashJournal::of(manifest), header, error);
    if (!writer) return false;
    for (const nlohmann::json& line : lines)
        if (!writer->append(line)) return false;
    return writer->flush();
}

nlohmann::json cleanHeader(const std::string& entry) {
    return {{"batch", newUuid()}, {"kind", "clean"}, {"date", "2026-01-05T10:00:00Z"}, {"entry", entry}};
}
