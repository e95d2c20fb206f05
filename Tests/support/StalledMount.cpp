/*
 * Mounts a FUSE file system whose root holds one regular file, served by a forked child that reads
 * the kernel's requests from /dev/fuse. The child answers lookups, attributes, opens and the
 * listing, but leaves every read unanswered and instead writes the asking thread's id into a pipe,
 * from which awaitRead takes one id at a time. end kills the server, which breaks the connection;
 * the destructor then detaches the mount and closes the pipe.
 */
#include "support/StalledMount.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Node ids: the root has the kernel's fixed id and the only file has id 2; GETATTR treats every id
// but the root as the file.
constexpr std::uint64_t kRoot = FUSE_ROOT_ID;
constexpr std::uint64_t kFile = 2;
// Long enough that the kernel asks for no name or attributes twice.
constexpr std::uint64_t kValidSeconds = 3600;

// Both pointers point into serve's buffer and hold only until the next read.
struct Request {
    const fuse_in_header* header;
    const char* body;
};

class Server {
public:
    Server(int device, std::string name, int reads) : device_(device), name_(std::move(name)), reads_(reads) {}

    // Until the file system goes away.
    void serve() {
        // Large enough for any request with the write size given at INIT.
        std::vector<char> buffer(FUSE_MIN_READ_BUFFER + 256 * 1024);
        for (;;) {
            // Each read of the device yields one whole request; these errors are retried, while
            // any other error or a read shorter than a header ends serving.
            const ssize_t got = ::read(device_, buffer.data(), buffer.size());
            if (got < 0 && (errno == EINTR || errno == ENOENT || errno == EAGAIN)) continue;
            if (got < static_cast<ssize_t>(sizeof(fuse_in_header))) return;
            answer({reinterpret_cast<const fuse_in_header*>(buffer.data()), buffer.data() + sizeof(fuse_in_header)});
        }
    }

private:
    void answer(const Request& request) {
        switch (request.header->opcode) {
        case FUSE_INIT: {
            const auto* in = reinterpret_cast<const fuse_init_in*>(request.body);
            fuse_init_out out{};
            out.major = FUSE_KERNEL_VERSION;
            out.minor = FUSE_KERNEL_MINOR_VERSION;
            out.max_readahead = in->max_readahead;
            // Reads go out in the background while the reader waits on the
            // page, as they do on a network volume: only a fatal signal ends
            // that wait, never a handled one.
            out.flags = FUSE_ASYNC_READ & in->flags;
            out.max_background = 16;
            out.congestion_threshold = 12;
            out.max_write = 64 * 1024;
            out.time_gran = 1;
            return reply(request, &out, sizeof out);
        }
        case FUSE_LOOKUP: {
            // The body is the looked-up name, NUL-terminated, so it compares with name_ directly;
            // only that name in the root resolves, and anything else gets ENOENT.
            if (request.header->nodeid != kRoot || name_ != request.body) return fail(request, ENOENT);
            fuse_entry_out out{};
            out.nodeid = kFile;
            out.entry_valid = out.attr_valid = kValidSeconds;
            out.attr = attributes(kFile);
            return reply(request, &out, sizeof out);
        }
        case FUSE_GETATTR: {
            fuse_attr_out out{};
            out.attr_valid = kValidSeconds;
            out.attr = attributes(request.header->nodeid);
            return reply(request, &out, sizeof out);
        }
        case FUSE_OPEN:
        case FUSE_OPENDIR: {
            fuse_open_out out{};
            // The node id serves as the handle; no state is kept per open.
            out.fh = request.header->nodeid;
            return reply(request, &out, sizeof out);
        }
        case FUSE_READDIR:
            return listing(request);
        case FUSE_READ: {
            // Never answered; the test learns which thread waits.
            const pid_t asking = static_cast<pid_t>(request.header->pid);
            (void)!::write(reads_, &asking, sizeof asking);
            // With no reply, the reading thread stays waiting until the server dies and the kernel
            // aborts the connection.
            return;
        }
        case FUSE_STATFS: {
            fuse_statfs_out out{};
            out.st.bsize = out.st.frsize = 4096;
            out.st.namelen = 255;
            return reply(request, &out, sizeof out);
        }
        case FUSE_RELEASE:
        case FUSE_RELEASEDIR:
        case FUSE_FLUSH:
        case FUSE_DESTROY:
            // These get a bare header with no error.
            return reply(request, nullptr, 0);
        // Neither asks for an answer; an interrupted read stays unanswered.
        case FUSE_INTERRUPT:
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
            return;
        default:
            // ENOSYS tells the kernel that the operation is not supported.
            return fail(request, ENOSYS);
        }
    }

    fuse_attr attributes(std::uint64_t node) const {
        fuse_attr attr{};
        attr.ino = node;
        attr.uid = ::getuid();
        attr.gid = ::getgid();
        attr.blksize = 4096;
        if (node == kRoot) {
            attr.mode = S_IFDIR | 0755;
            attr.nlink = 2;
        } else {
            attr.mode = S_IFREG | 0644;
            attr.nlink = 1;
            // A non-zero size gives a reader something to ask for.
            attr.size = 512;
            attr.blocks = 1;
        }
        return attr;
    }

    void listing(const Request& request) {
        const auto* in = reinterpret_cast<const fuse_read_in*>(request.body);
        struct Entry {
            std::uint64_t node;
            std::string name;
            std::uint32_t type;
        };
        // in->offset indexes this array and each record's off is the next index, so a follow-up
        // READDIR resumes there; from offset 3 the reply is empty, which ends the listing.
        const Entry entries[] = {{kRoot, ".", DT_DIR}, {kRoot, "..", DT_DIR}, {kFile, name_, DT_REG}};
        std::vector<char> out;
        for (std::uint64_t at = in->offset; at < std::size(entries); ++at) {
            const Entry& entry = entries[at];
            // Name offset plus name, rounded up to 8 bytes: "." takes 24 + 1 bytes, padded to 32.
            const std::size_t size = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + entry.name.size());
            // Entries that do not fit the kernel's buffer wait for the next call at their offset.
            if (out.size() + size > in->size) break;
            std::vector<char> record(size, 0);
            auto* dirent = reinterpret_cast<fuse_dirent*>(record.data());
            dirent->ino = entry.node;
            dirent->off = at + 1;
            dirent->namelen = static_cast<std::uint32_t>(entry.name.size());
            dirent->type = entry.type;
            std::memcpy(record.data() + FUSE_NAME_OFFSET, entry.name.data(), entry.name.size());
            out.insert(out.end(), record.begin(), record.end());
        }
        reply(request, out.data(), out.size());
    }

    void reply(const Request& request, const void* body, std::size_t size) const { send(request, 0, body, size); }
    void fail(const Request& request, int error) const { send(request, -error, nullptr, 0); }

    void send(const Request& request, int error, const void* body, std::size_t size) const {
        fuse_out_header header{};
        // len counts header and body; unique pairs the answer with its request; error is zero or a
        // negated errno.
        header.len = static_cast<std::uint32_t>(sizeof header + size);
        header.error = error;
        header.unique = request.header->unique;
        iovec parts[] = {{&header, sizeof header}, {const_cast<void*>(body), size}};
        // A request the kernel dropped meanwhile refuses its answer; nothing
        // to do then.
        (void)::writev(device_, parts, size ? 2 : 1);
    }

    int device_;
    std::string name_;
    int reads_;
};

}  // namespace

StalledMount::StalledMount(const std::filesystem::path& at, const std::string& name) : at_(at) {
    const int device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (device < 0) {
        failure_ = std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
        return;
    }
    // fd names the device that carries this file system; rootmode 40000 is the octal type of a
    // directory.
    const std::string options = "fd=" + std::to_string(device) + ",rootmode=40000,user_id=" +
                                std::to_string(::getuid()) + ",group_id=" + std::to_string(::getgid());
    if (::mount("stalled", at.c_str(), "fuse.stalled", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        failure_ = std::string("a FUSE file system cannot be mounted here: ") + std::strerror(errno);
        ::close(device);
        return;
    }
    // Set as soon as the mount exists, so that the destructor detaches it even when a later step
    // fails.
    mounted_ = true;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        failure_ = std::string("no pipe: ") + std::strerror(errno);
        ::close(device);
        return;
    }
    server_ = ::fork();
    if (server_ == 0) {
        ::close(pipe[0]);
        Server(device, name, pipe[1]).serve();
        ::_exit(0);
    }
    // The server alone holds the device, so that the file system dies with it.
    ::close(device);
    ::close(pipe[1]);
    reads_ = pipe[0];
    // When fork fails, the device is already closed here, so the mount has no server and the
    // failure is recorded.
    if (server_ < 0) failure_ = std::string("the server cannot be started: ") + std::strerror(errno);
}

StalledMount::~StalledMount() {
    end();
    // A lazy detach succeeds even while a reader is still stuck inside the mount.
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    if (reads_ >= 0) ::close(reads_);
}

void StalledMount::end() {
    // Nothing to do when the server never started or was already ended.
    if (server_ <= 0) return;
    ::kill(server_, SIGKILL);
    while (::waitpid(server_, nullptr, 0) < 0 && errno == EINTR) {
    }
    server_ = -1;
}

pid_t StalledMount::awaitRead(std::chrono::milliseconds bound) {
    // 0 stands for no read: no pipe, the bound passed, poll failed, or a short read; each EINTR
    // restarts the wait with the whole bound.
    if (reads_ < 0) return 0;
    pollfd read{reads_, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&read, 1, static_cast<int>(bound.count()));
    } while (ready < 0 && errno == EINTR);
    pid_t asking = 0;
    if (ready != 1 || ::read(reads_, &asking, sizeof asking) != static_cast<ssize_t>(sizeof asking)) return 0;
    return asking;
}
