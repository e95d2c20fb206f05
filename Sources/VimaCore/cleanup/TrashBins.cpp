#include "cleanup/TrashBins.h"

#include <sys/stat.h>

#include "cleanup/ScanSupport.h"
#include "base/FileIO.h"
#include "base/SafeTree.h"
#include "base/UniqueFd.h"
#include "base/Shell.h"
#include "foundation/Sizer.h"
#include "foundation/Environment.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view mailScript = "tell application \"Mail\" to delete every message of trash mailbox";
// Mail may ask the user whether this program may control it.
constexpr double mailTimeout = 120;

// A folder of its own, not a link: a trash folder replaced by a link (as a
// prepared drive could bring one) would have the emptying delete for good
// whatever the link points to.
bool realFolder(const fs::path& folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A trash folder that may be emptied: a real folder, and for a volume's
// ".Trashes/<uid>", a real ".Trashes" too.
bool emptiable(const fs::path& folder) {
    const fs::path parent = folder.parent_path();
    return realFolder(folder) && (parent.filename() != ".Trashes" || realFolder(parent));
}

}  // namespace

namespace TrashBins {

std::vector<fs::path> volumes(std::uint32_t uid, const fs::path& root) {
    const fs::path mounts = root / "Volumes";
    std::vector<fs::path> result;
    for (const auto& volume : FileIO::names(mounts).value_or(std::vector<std::string>{})) {
        fs::path candidate = mounts / volume / ".Trashes" / std::to_string(uid);
        if (emptiable(candidate)) result.push_back(std::move(candidate));
    }
    return result;
}

std::int64_t mailTrashBytes(const fs::path& home) {
    const fs::path mail = home / "Library/Mail";
    auto versions = FileIO::names(mail);
    if (!versions) return 0;
    std::int64_t total = 0;
    for (const auto& version : *versions) {
        if (!version.starts_with('V')) continue;
        for (const auto& account : FileIO::names(mail / version).value_or(std::vector<std::string>{})) {
            const fs::path mailbox = mail / version / account / "Deleted Messages.mbox";
            if (ScanSupport::exists(mailbox)) total += Sizer::size(mailbox).bytes;
        }
    }
    return total;
}

bool emptyMailTrash(const Environment& env) {
    return env.runner(mailTimeout)->run("/usr/bin/osascript", {"-e", std::string(mailScript)}).status == 0;
}

Emptied empty(const std::vector<fs::path>& folders) {
    Emptied result;
    for (const auto& folder : folders) {
        if (!emptiable(folder)) continue;
        // Entries are deleted through the folder opened here, so the folder
        // swapped for a link afterwards leads nowhere else.
        UniqueFd opened;
        if (SafeTree::openFolder(folder, opened, SafeTree::Links::above) != 0) continue;
        auto names = SafeTree::names(opened.fd);
        if (!names) continue;
        for (const auto& name : *names) {
            const fs::path entry = folder / name;
            const std::int64_t bytes = Sizer::size(entry).bytes;
            // A link goes as itself; a folder mounted inside stays whole.
            if (SafeTree::removeAt(opened.fd, name) != 0) {
                result.failed.push_back(entry.string());
            } else {
                result.bytes += bytes;
                ++result.removed;
            }
        }
    }
    return result;
}

}  // namespace TrashBins
