/*
 * Makes a private folder under the temporary folder, or under a given parent, and builds files,
 * folders and links in it by paths relative to its root, each builder making missing parent
 * folders first. The destructor gives every real folder in the tree mode 0755 again and then
 * removes the whole tree, so folders a test locked do not stop the removal. allocatedSize reports
 * an entry's bytes on disk, for comparing with what the code under test counts.
 */
#include "support/FakeHome.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

FakeHome::FakeHome() : FakeHome(fs::temp_directory_path()) {}

FakeHome::FakeHome(const fs::path& parent) {
    // mkdtemp replaces the six X's in place, so after the call `pattern` holds the name of the
    // folder it made.
    std::string pattern = (parent / "vima-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    // Resolve /tmp links so paths compare equal to resolved ones.
    root_ = fs::canonical(pattern);
    // Readable by the unprivileged user of runUnprivileged().
    chmod(root_.c_str(), 0755);
}

FakeHome::~FakeHome() {
    std::error_code ec;
    // Tests may leave folders without permissions behind.
    for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are skipped because chmod follows them and would change a target outside the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0755);
    }
    chmod(root_.c_str(), 0755);
    fs::remove_all(root_, ec);
}

fs::path FakeHome::file(std::string_view relative, std::int64_t bytes) {
    fs::path p = root_ / relative;
    fs::create_directories(p.parent_path());
    // O_TRUNC empties a file that is already there, so a second call on the same path starts again
    // from zero bytes.
    int fd = ::open(p.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + p.string());
    // posix_fallocate returns an error number instead of setting errno, hence the test for
    // nonzero; zero or negative `bytes` leave the file empty.
    if (bytes > 0 && posix_fallocate(fd, 0, bytes) != 0) {
        ::close(fd);
        throw std::runtime_error("fallocate failed for " + p.string());
    }
    ::close(fd);
    return p;
}

fs::path FakeHome::text(std::string_view relative, std::string_view content) {
    fs::path p = root_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return p;
}

fs::path FakeHome::folder(std::string_view relative) {
    fs::path p = root_ / relative;
    fs::create_directories(p);
    return p;
}

fs::path FakeHome::link(std::string_view relative, const fs::path& target) {
    fs::path p = root_ / relative;
    fs::create_directories(p.parent_path());
    fs::create_symlink(target, p);
    return p;
}

void FakeHome::touch(std::string_view relative, std::int64_t secondsSinceEpoch) {
    fs::path p = root_ / relative;
    struct timeval times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(secondsSinceEpoch);
    times[0].tv_usec = times[1].tv_usec = 0;
    lutimes(p.c_str(), times);
}

std::int64_t allocatedSize(const fs::path& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return 0;
    // st_blocks counts 512-byte units whatever the file system's block size: 8 blocks give 4096.
    // An entry lstat cannot reach counts as 0.
    return static_cast<std::int64_t>(st.st_blocks) * 512;
}
