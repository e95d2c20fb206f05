#pragma once

#include <cstdint>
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

// The most a journal holds: a clean that would write more stops there, so
// that a larger file at its place was never one of this program's.
inline constexpr std::uint64_t mostBytes = 256u << 20;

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
    std::uint64_t written_ = 0;
};

// What stands at a journal's place.
struct Found {
    enum class State {
        // Nothing.
        missing,
        // A journal, its lines in `lines`.
        journal,
        // A file that holds no whole first line and no more than a header:
        // its header was cut short, so it recorded nothing.
        empty,
        // Something this program never writes there, which no later try
        // will read: no plain file, one larger than any journal, one its
        // user may not read, or one whose first line is no header.
        foreign,
        // A journal that cannot be read for now; `error` says why.
        unreadable,
    };
    State state = State::missing;
    std::vector<nlohmann::json> lines;
    int error = 0;
};
// Looks at what stands at `file` without following a link or waiting on a
// pipe, and reads it when it is a journal.
Found find(const std::filesystem::path& file);

// The lines of a journal that read as JSON objects, in order, ending at the
// first that does not (a line cut short by the end of the process); nothing
// when find() finds no journal.
std::optional<std::vector<nlohmann::json>> read(const std::filesystem::path& file);

nlohmann::json encode(const FileIdentity& identity);
// An identity written by encode(), or the device, inode and change time
// kept flat in a manifest record; nothing without a device and an inode.
std::optional<FileIdentity> identity(const nlohmann::json& object);

}  // namespace TrashJournal
