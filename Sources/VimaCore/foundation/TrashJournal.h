#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/UniqueFd.h"
#include "platform/FileIdentity.h"

// The journal of one clean or undo of the Trash manager: a file of JSON
// lines beside the undo manifest, each line written whole before or after
// the step it tells of, so that whenever the process ends the journal and
// the disk together say what happened to every item. Its first line names
// the batch; the manifest is folded from it once the work is settled.
namespace TrashJournal {

std::filesystem::path of(const std::filesystem::path& manifest);
// The file whose lock every change of the manifest and journal holds.
std::filesystem::path lockOf(const std::filesystem::path& manifest);

class Writer {
public:
    // Starts a fresh journal at `file` with `header` as its first line;
    // nothing, with `error` set, when it cannot be written.
    static std::optional<Writer> begin(const std::filesystem::path& file, const nlohmann::json& header, int& error);

    // Appends one line in a single write; false, and from then on always
    // false, when it could not be written whole.
    bool append(const nlohmann::json& line);
    // Puts what was written on the disk.
    bool flush();
    // The errno value of the first failure, or 0.
    int error() const { return error_; }

private:
    explicit Writer(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
    int error_ = 0;
};

// The lines of a journal that read as JSON objects, in order, ending at the
// first that does not (a line cut short by the end of the process); nothing
// when the file is missing or its first line is not a header.
std::optional<std::vector<nlohmann::json>> read(const std::filesystem::path& file);

nlohmann::json encode(const FileIdentity& identity);
// An identity written by encode(), or the device, inode and change time
// kept flat in a manifest record; nothing without a device and an inode.
std::optional<FileIdentity> identity(const nlohmann::json& object);

}  // namespace TrashJournal
