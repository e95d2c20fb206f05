#include "support/HostileTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "foundation/FileIO.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> names = {
    "it's",         "say \"hi\"", "semi;colon", "$(touch pwned)", "`touch pwned`", "new\nline",
    " outer space ", "-rf",       "--help",     "back\\slash",    "star*",         "tab\there",
};

std::vector<std::string> sortedEntries(const std::string& folder, bool& readable) {
    std::vector<std::string> entries;
    DIR* dir = ::opendir(folder.c_str());
    readable = dir != nullptr;
    if (!dir) return entries;
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") entries.push_back(name);
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end());
    return entries;
}

void describe(const std::string& path, const std::string& relative, std::string& out) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return;
    out += relative;
    out += ' ';
    out += std::to_string(st.st_mode);
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        out += " -> " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0) + "\n";
        return;
    }
    if (S_ISREG(st.st_mode)) {
        out += " " + std::to_string(st.st_size) + " ";
        out += FileIO::read(path).value_or("<unreadable>");
        out += "\n";
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        out += "\n";
        return;
    }
    bool readable = false;
    const std::vector<std::string> entries = sortedEntries(path, readable);
    out += readable ? "\n" : " <unreadable>\n";
    for (const std::string& name : entries) describe(path + "/" + name, relative + "/" + name, out);
}

}  // namespace

const std::vector<std::string>& hostileNames() { return names; }

const std::string notUtf8Name = "\xff\xfe not utf-8";

std::string treeSnapshot(const fs::path& tree) {
    std::string out;
    describe(tree.string(), ".", out);
    return out;
}

void handToUnprivileged(const fs::path& tree) {
    const struct passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    if (::geteuid() != 0) return;
    ::lchown(tree.c_str(), uid, gid);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(tree, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        ::lchown(it->path().c_str(), uid, gid);
}
