/*
 * Helpers for trees that stress file handling: a list of awkward names, a one-text snapshot of a
 * tree, chains of folders too deep for any path, a run on a small stack in a child process, and
 * handing a tree to the unprivileged user. The snapshot walks the tree with lstat through
 * describe, which recurses only into real folders, in sorted name order, so two snapshots of an
 * unchanged tree are equal text. The deep chain is made and taken apart through folder handles and
 * relative names only.
 */
#include "support/HostileTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "base/FileIO.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> names = {
    "it's",         "say \"hi\"", "semi;colon", "$(touch pwned)", "`touch pwned`", "new\nline",
    " outer space ", "-rf",       "--help",     "back\\slash",    "star*",         "tab\there",
};

// `readable` tells whether the folder could be opened; sorting keeps the snapshot free of
// readdir's order.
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

// Each line is the relative path, a space and the decimal st_mode (type and permission bits
// together). A regular file a.txt with mode 0100644 and content "hi" gives "./a.txt 33188 2 hi".
void describe(const std::string& path, const std::string& relative, std::string& out) {
    struct stat st {};
    // An entry lstat cannot reach gives no line at all.
    if (::lstat(path.c_str(), &st) != 0) return;
    out += relative;
    out += ' ';
    out += std::to_string(st.st_mode);
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        // readlink does not end the text with a zero byte, so its count `n` sets the length.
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
    // lstat never follows links, so this recursion enters real folders only.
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

void makeDeepChain(const fs::path& top, int depth) {
    fs::create_directories(top);
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Each level is opened relative to the handle of the one above, so path length never matters;
    // O_NOFOLLOW refuses a link named d. The loop stops at the first level that cannot be opened.
    for (int i = 0; i < depth && fd >= 0; ++i) {
        ::mkdirat(fd, "d", 0755);
        const int child = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = child;
    }
    if (fd < 0) return;
    const int file = ::openat(fd, "file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (file >= 0) {
        (void)!::write(file, "deep", 4);
        ::close(file);
    }
    ::close(fd);
}

void removeDeepChain(const fs::path& top) {
    const int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Lifts the chain one level at a time, so that no path ever grows long.
    while (true) {
        const int child = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) break;
        // Each step moves the grandchild up as top/next, empties and removes top/d, and renames
        // next to d. For top/d/d/d/file: one step leaves top/d/d/file, the next top/d/file; at the
        // last, no grandchild is there, so the file and folder go and the loop ends.
        const bool deeper = ::renameat(child, "d", fd, "next") == 0;
        ::unlinkat(child, "file", 0);
        ::close(child);
        ::unlinkat(fd, "d", AT_REMOVEDIR);
        if (!deeper || ::renameat(fd, "next", fd, "d") != 0) break;
    }
    ::close(fd);
    std::error_code ec;
    // Takes `top` and anything a step that failed left behind.
    fs::remove_all(top, ec);
}

int onSmallStack(const std::function<bool()>& body) {
    // The body runs in a child so that a stack overflow ends the child only.
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        pthread_attr_t attributes;
        ::pthread_attr_init(&attributes);
        ::pthread_attr_setstacksize(&attributes, 512 * 1024);
        struct Run {
            const std::function<bool()>* body;
            bool result = false;
        } run{&body};
        pthread_t thread;
        const auto start = [](void* argument) -> void* {
            auto* r = static_cast<Run*>(argument);
            r->result = (*r->body)();
            return nullptr;
        };
        // 2 marks a thread that could not be started, apart from 0 and 1 for the body's answer.
        if (::pthread_create(&thread, &attributes, start, &run) != 0) ::_exit(2);
        ::pthread_join(thread, nullptr);
        ::_exit(run.result ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    // A body that overflows the stack ends with SIGSEGV, 11, which gives 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void handToUnprivileged(const fs::path& tree) {
    const auto [uid, gid] = unprivilegedUser();
    // Only root may give files away; otherwise the tree stays as it is. lchown changes links
    // themselves, not their targets.
    if (::geteuid() != 0) return;
    ::lchown(tree.c_str(), uid, gid);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(tree, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        ::lchown(it->path().c_str(), uid, gid);
}
