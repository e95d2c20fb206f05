#include "support/FakeDisplay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "fixtures/ScratchFolder.h"

namespace {

// X display n listens at TCP port 6000 + n.
constexpr int kXBasePort = 6000;

template <class T>
void put(std::vector<std::uint8_t>& out, T value) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

// The server's answer to a client's setup: success, with one screen and
// nothing else, in the client's own byte order, which is this machine's.
std::vector<std::uint8_t> welcome() {
    std::vector<std::uint8_t> out;
    put<std::uint8_t>(out, 1);            // success
    put<std::uint8_t>(out, 0);
    put<std::uint16_t>(out, 11);          // protocol 11.0
    put<std::uint16_t>(out, 0);
    put<std::uint16_t>(out, (32 + 40) / 4);  // the rest, in four-byte units
    put<std::uint32_t>(out, 1);           // release
    put<std::uint32_t>(out, 0x00200000);  // resource id base
    put<std::uint32_t>(out, 0x001fffff);  // resource id mask
    put<std::uint32_t>(out, 0);           // motion buffer
    put<std::uint16_t>(out, 0);           // vendor length
    put<std::uint16_t>(out, 0xffff);      // longest request
    put<std::uint8_t>(out, 1);            // screens
    put<std::uint8_t>(out, 0);            // pixmap formats
    for (int i = 0; i < 4; ++i) put<std::uint8_t>(out, 0);  // orders, scanline unit and pad
    put<std::uint8_t>(out, 8);            // keycodes 8 to 255
    put<std::uint8_t>(out, 255);
    put<std::uint32_t>(out, 0);
    // The screen: root window and colour map, pixels, masks, sizes, visual.
    for (std::uint32_t value : {0x100u, 0x20u, 0xffffffu, 0u, 0u}) put<std::uint32_t>(out, value);
    for (std::uint16_t value : {640, 480, 169, 127, 1, 1}) put<std::uint16_t>(out, value);
    put<std::uint32_t>(out, 0x21);
    for (std::uint8_t value : {0, 0, 24, 0}) put<std::uint8_t>(out, value);
    return out;
}

}  // namespace

struct FakeDisplay::Impl {
    Kind kind;
    int dropped = 0;
    std::unique_ptr<ScratchFolder> folder;
    std::string name;
    int listening = -1;
    int wake[2] = {-1, -1};
    // For xHeld: told to greet, and whether a client has been heard.
    int let[2] = {-1, -1};
    std::mutex mutex;
    std::condition_variable changed;
    bool heard = false;
    // Whether a greeted client has sent a request, and how many went away
    // without one.
    bool requested = false;
    int greetedOnly = 0;
    std::thread serving;

    // Like a real server, each client is served beside the others, which a
    // client that stays connected does not hold up.
    void serve() {
        std::vector<std::thread> clients;
        int accepted = 0;
        while (true) {
            pollfd waiting[2] = {{listening, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(waiting, 2, -1) < 0 || waiting[1].revents != 0) break;
            const int client = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const bool drops = kind == Kind::xDropsOne && accepted++ == dropped;
            clients.emplace_back([this, client, drops] { serveClient(client, drops); });
        }
        for (std::thread& client : clients) client.join();
    }

    void serveClient(int client, bool drops) {
        static const std::vector<std::uint8_t> greeting = welcome();
        // Like a real server, it answers only once the client has said who
        // it is; then it waits until the client has gone, so that the client
        // never meets a connection reset.
        // A mute one hears the client out and answers nothing, until it has
        // gone or the display ends.
        const bool greets = (kind == Kind::x || kind == Kind::xHeld || (kind == Kind::xDropsOne && !drops)) &&
                            setupRead(client) && allowed();
        const bool greeted =
            greets && ::send(client, greeting.data(), greeting.size(), MSG_NOSIGNAL) == ssize_t(greeting.size());
        if (greeted || kind == Kind::xMute) {
            char sink[256];
            bool talked = false;
            while (receive(client, sink, sizeof sink) > 0) {
                if (!talked && greeted) {
                    talked = true;
                    {
                        const std::lock_guard lock(mutex);
                        requested = true;
                    }
                    changed.notify_all();
                }
            }
            if (greeted && !talked) {
                const std::lock_guard lock(mutex);
                ++greetedOnly;
            }
        }
        ::close(client);
    }

    // Whether the client that was heard may be greeted: at once, or for a
    // held display once it is told to; not when the display ends first.
    bool allowed() {
        if (kind != Kind::xHeld) return true;
        {
            const std::lock_guard lock(mutex);
            heard = true;
        }
        changed.notify_all();
        pollfd waiting[2] = {{let[0], POLLIN, 0}, {wake[0], POLLIN, 0}};
        return ::poll(waiting, 2, -1) > 0 && waiting[1].revents == 0;
    }

    // Up to `size` bytes from the client; 0 at its end or when told to stop.
    ssize_t receive(int client, char* into, std::size_t size) {
        pollfd talking[2] = {{client, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (::poll(talking, 2, -1) <= 0 || talking[1].revents != 0) return 0;
        return ::read(client, into, size);
    }

    bool receiveAll(int client, char* into, std::size_t size) {
        for (std::size_t got = 0; got < size;) {
            const ssize_t part = receive(client, into + got, size - got);
            if (part <= 0) return false;
            got += static_cast<std::size_t>(part);
        }
        return true;
    }

    // The client's setup request: byte order, version and the lengths of
    // its authorisation's name and data, then both, each padded to four.
    bool setupRead(int client) {
        char head[12];
        if (!receiveAll(client, head, sizeof head)) return false;
        std::uint16_t nameLength = 0, dataLength = 0;
        std::memcpy(&nameLength, head + 6, 2);
        std::memcpy(&dataLength, head + 8, 2);
        std::vector<char> rest((nameLength + 3u) / 4 * 4 + (dataLength + 3u) / 4 * 4);
        return rest.empty() || receiveAll(client, rest.data(), rest.size());
    }
};

FakeDisplay::FakeDisplay(Kind kind, int dropped) : impl_(std::make_unique<Impl>()) {
    impl_->kind = kind;
    impl_->dropped = dropped;
    const bool wayland = kind == Kind::wayland || kind == Kind::waylandStale;
    if (wayland) {
        impl_->folder = std::make_unique<ScratchFolder>("display");
        impl_->name = (impl_->folder->path() / "wayland-0").string();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (impl_->name.size() >= sizeof address.sun_path) throw std::runtime_error("display: path too long");
        std::memcpy(address.sun_path, impl_->name.c_str(), impl_->name.size() + 1);
        impl_->listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (impl_->listening < 0 || ::bind(impl_->listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("display: cannot bind " + impl_->name);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        impl_->listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (impl_->listening < 0 || ::bind(impl_->listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(impl_->listening, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("display: cannot bind a loopback port");
        impl_->name = "127.0.0.1:" + std::to_string(ntohs(address.sin_port) - kXBasePort);
    }
    // What is gone left its socket file, or keeps its port bound, with no
    // one listening: connections are refused.
    if (kind == Kind::waylandStale) {
        ::close(impl_->listening);
        impl_->listening = -1;
        return;
    }
    if (kind == Kind::xSilent) return;
    if (::listen(impl_->listening, 8) != 0 || ::pipe2(impl_->wake, O_CLOEXEC) != 0 ||
        ::pipe2(impl_->let, O_CLOEXEC) != 0)
        throw std::runtime_error("display: cannot listen");
    impl_->serving = std::thread([impl = impl_.get()] { impl->serve(); });
}

FakeDisplay::~FakeDisplay() {
    if (impl_->serving.joinable()) {
        const char stop = 0;
        (void)!::write(impl_->wake[1], &stop, 1);
        impl_->serving.join();
    }
    for (int fd : {impl_->listening, impl_->wake[0], impl_->wake[1], impl_->let[0], impl_->let[1]})
        if (fd >= 0) ::close(fd);
}

const std::string& FakeDisplay::name() const { return impl_->name; }

std::string FakeDisplay::folder() const { return impl_->folder ? impl_->folder->path().string() : std::string(); }

std::string FakeDisplay::socketName() const {
    return impl_->folder ? std::filesystem::path(impl_->name).filename().string() : std::string();
}

void FakeDisplay::waitForClient() const {
    std::unique_lock lock(impl_->mutex);
    impl_->changed.wait(lock, [&] { return impl_->heard; });
}

void FakeDisplay::greet() const {
    const char go = 0;
    (void)!::write(impl_->let[1], &go, 1);
}

bool FakeDisplay::waitForRequest(std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, limit, [&] { return impl_->requested; });
}

int FakeDisplay::greetedOnly() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->greetedOnly;
}
