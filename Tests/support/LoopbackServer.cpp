#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include <httplib.h>

namespace {

// What a dripping reply sends at a time.
constexpr size_t kDripBytes = 16;

// Entries that httplib adds to the request headers for its own use.
const char* const kServerSideHeaders[] = {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"};

// These are dropped so recorded requests hold only what the client sent.
bool serverSide(const std::string& name) {
    for (const char* own : kServerSideHeaders)
        if (name == own) return true;
    return false;
}

}  // namespace

// Handlers hold a raw pointer to this; it stays valid because the destructor stops the server and
// joins its thread before `impl_` goes.
struct LoopbackServer::Impl {
    httplib::Server server;
    int port = 0;
    std::thread listener;

    mutable std::mutex lock;
    std::condition_variable stopped;
    bool stopping = false;
    // Keyed by method and exact path; a later on() for the same pair replaces the earlier.
    std::map<std::pair<std::string, std::string>, Responder> routes;
    std::vector<Request> requests;

    void answer(const httplib::Request& in, httplib::Response& out) {
        Request request{in.method, in.path, in.body, {}, {in.params.begin(), in.params.end()}};
        for (const auto& [name, value] : in.headers)
            if (!serverSide(name)) request.headers.emplace(name, value);

        Responder responder;
        {
            std::lock_guard<std::mutex> guard(lock);
            // Every request is recorded, with or without a route.
            requests.push_back(request);
            auto found = routes.find({in.method, in.path});
            // The responder is copied under the lock and called outside it, so a responder may
            // take its time or call on() itself without a deadlock.
            if (found != routes.end()) responder = found->second;
        }
        // Without a route the client gets 404 and an empty body.
        if (!responder) {
            out.status = 404;
            return;
        }
        Reply reply = responder(request);
        if (reply.delay.count() > 0) {
            std::unique_lock<std::mutex> guard(lock);
            // Waiting on the condition instead of sleeping lets the destructor cut the delay
            // short; the reply is then sent all the same.
            stopped.wait_for(guard, reply.delay, [&] { return stopping; });
        }
        out.status = reply.status;
        for (const auto& [name, value] : reply.headers) out.set_header(name, value);
        if (reply.drop) {
            // Announces a body, then gives up before the first byte of it.
            out.set_content_provider(reply.body.size() + 64, reply.contentType,
                                     [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        if (reply.drip.count() > 0) {
            out.set_content_provider(
                reply.body.size(), reply.contentType,
                [this, body = reply.body, every = reply.drip](size_t offset, size_t, httplib::DataSink& sink) {
                    std::unique_lock<std::mutex> guard(lock);
                    // True only when stopping, which ends the reply.
                    if (stopped.wait_for(guard, every, [&] { return stopping; })) return false;
                    guard.unlock();
                    const size_t piece = std::min<size_t>(kDripBytes, body.size() - offset);
                    return sink.write(body.data() + offset, piece);
                });
            return;
        }
        out.set_content(reply.body, reply.contentType);
    }
};

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {
    Impl* impl = impl_.get();
    auto handler = [impl](const httplib::Request& in, httplib::Response& out) { impl->answer(in, out); };
    // Every path is taken for each of five methods; answer() picks the route by exact path.
    impl->server.Get(".*", handler);
    impl->server.Post(".*", handler);
    impl->server.Put(".*", handler);
    impl->server.Delete(".*", handler);
    impl->server.Patch(".*", handler);
    // The port is chosen from the free ones; zero or less means binding failed.
    impl->port = impl->server.bind_to_any_port("127.0.0.1");
    if (impl->port <= 0) throw std::runtime_error("loopback server: cannot bind");
    // The constructor waits until the server runs, so base() can be used as soon as the object
    // exists.
    impl->listener = std::thread([impl] { impl->server.listen_after_bind(); });
    while (!impl->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard<std::mutex> guard(impl_->lock);
        impl_->stopping = true;
    }
    impl_->stopped.notify_all();
    impl_->server.stop();
    impl_->listener.join();
}

std::string LoopbackServer::base() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void LoopbackServer::on(const std::string& method, const std::string& path, Reply reply) {
    // Each request gets the same reply, copied into the responder.
    on(method, path, Responder([reply](const Request&) { return reply; }));
}

void LoopbackServer::on(const std::string& method, const std::string& path, Responder responder) {
    std::lock_guard<std::mutex> guard(impl_->lock);
    impl_->routes[{method, path}] = std::move(responder);
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->requests;
}

std::string refusingBase() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("loopback: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname then reads back.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("loopback: cannot bind");
    }
    // Bound but never listening, and closed: nothing answers at this port.
    ::close(fd);
    // The port is read back in network byte order.
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}
