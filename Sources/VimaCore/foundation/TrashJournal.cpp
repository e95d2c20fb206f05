#include "foundation/TrashJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/FileIO.h"
#include "foundation/JsonFile.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace TrashJournal {

fs::path of(const fs::path& manifest) {
    fs::path journal = manifest;
    return journal.replace_extension(".journal");
}

fs::path lockOf(const fs::path& manifest) {
    fs::path lock = manifest;
    return lock.replace_extension(".lock");
}

std::optional<Writer> Writer::begin(const fs::path& file, const json& header, int& error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // A journal already there is never written over: it is the record of
    // another clean until it is settled.
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.fd < 0) {
        error = errno;
        return std::nullopt;
    }
    Writer writer(std::move(fd));
    if (!writer.append(header) || !writer.flush()) {
        error = writer.error_ != 0 ? writer.error_ : EIO;
        ::unlink(file.c_str());
        return std::nullopt;
    }
    error = 0;
    return writer;
}

bool Writer::append(const json& line) {
    if (error_ != 0) return false;
    const std::optional<std::string> text = JsonFile::encode(line);
    if (!text) {
        error_ = EILSEQ;
        return false;
    }
    const std::string whole = *text + "\n";
    if (written_ + whole.size() > mostBytes) {
        error_ = EFBIG;
        return false;
    }
    written_ += whole.size();
    const ssize_t written = ::write(fd_.fd, whole.data(), whole.size());
    if (written == static_cast<ssize_t>(whole.size())) return true;
    error_ = written < 0 ? errno : ENOSPC;
    // What part of the line reached the file ends it: a reader stops there.
    return false;
}

bool Writer::flush() {
    if (error_ != 0) return false;
    if (::fdatasync(fd_.fd) == 0) return true;
    error_ = errno;
    return false;
}

namespace {

// Far more than a header of identifiers and a date takes.
constexpr std::size_t kLongestHeader = 4096;

// The journal's lines in `text`, ending at the first that does not read as
// an object; empty when the first is no header.
std::vector<json> linesOf(std::string_view text) {
    std::vector<json> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // A line without its end was cut short.
        if (end == std::string::npos) break;
        json line;
        if (!JsonFile::parse(text.substr(start, end - start), line) || !line.is_object()) break;
        lines.push_back(std::move(line));
        start = end + 1;
    }
    if (!lines.empty() && !lines.front().contains("batch")) lines.clear();
    return lines;
}

}  // namespace

Found find(const fs::path& file) {
    Found found;
    const auto unreadable = [&](int error) {
        found.state = Found::State::unreadable;
        found.error = error != 0 ? error : EIO;
        return found;
    };
    const auto foreign = [&] {
        found.state = Found::State::foreign;
        return found;
    };
    // Looked at through a descriptor that only names it, and opened through
    // that one: what is read is what was looked at, and a pipe never waits.
    UniqueFd place(::open(file.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (place.fd < 0) return errno == ENOENT ? found : unreadable(errno);
    struct stat named {};
    if (::fstat(place.fd, &named) != 0) return unreadable(errno);
    if (!S_ISREG(named.st_mode) || static_cast<std::uint64_t>(named.st_size) > mostBytes) return foreign();
    UniqueFd fd = FileIO::openPlain(place.fd);
    if (fd.fd < 0) {
        if (errno == EACCES || errno == EPERM) return foreign();
        return errno == ENOENT ? found : unreadable(errno);
    }
    const std::optional<std::string> read = FileIO::read(fd.fd, mostBytes);
    if (!read) return unreadable(EIO);
    const std::string& text = *read;
    found.lines = linesOf(text);
    if (!found.lines.empty()) {
        found.state = Found::State::journal;
        return found;
    }
    // The header is written in one short piece before anything else: a
    // whole first line that is none, or more text than a header without an
    // end, was written by someone else.
    const bool headerCutShort = text.find('\n') == std::string::npos && text.size() <= kLongestHeader;
    found.state = headerCutShort ? Found::State::empty : Found::State::foreign;
    return found;
}

std::optional<std::vector<json>> read(const fs::path& file) {
    Found found = find(file);
    if (found.state != Found::State::journal) return std::nullopt;
    return std::move(found.lines);
}

json encode(const FileIdentity& identity) {
    json j{{"device", identity.device}, {"inode", identity.inode}, {"folder", identity.folder}};
    if (identity.born) j["born"] = *identity.born;
    if (identity.changed) j["changed"] = *identity.changed;
    return j;
}

std::optional<FileIdentity> identity(const json& object) {
    if (!object.is_object()) return std::nullopt;
    auto device = object.find("device"), inode = object.find("inode");
    if (device == object.end() || inode == object.end() || !device->is_number_unsigned() ||
        !inode->is_number_unsigned() || inode->get<std::uint64_t>() == 0)
        return std::nullopt;
    FileIdentity id;
    id.device = device->get<std::uint64_t>();
    id.inode = inode->get<std::uint64_t>();
    if (auto folder = object.find("folder"); folder != object.end() && folder->is_boolean()) id.folder = *folder;
    if (auto born = object.find("born"); born != object.end()) {
        if (!(id.born = JsonFile::integer(*born))) return std::nullopt;
    }
    if (auto changed = object.find("changed"); changed != object.end()) {
        if (!(id.changed = JsonFile::integer(*changed))) return std::nullopt;
    }
    return id;
}

}  // namespace TrashJournal
