#include "support/PipeTrap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Far beyond what any reading of the tests takes under any load.
constexpr auto kBound = std::chrono::minutes(2);

}  // namespace

bool PipeTrap::set() const {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    return ::mkfifo(path_.c_str(), 0600) == 0;
}

bool PipeTrap::catches(const std::function<void()>& reading) const {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread reader([reading, done] {
        reading();
        *done = true;
    });
    bool caught = false;
    for (const auto until = std::chrono::steady_clock::now() + kBound; !*done;) {
        // A writer can open the pipe without waiting only once a reader has:
        // the reader then reads its end and goes on.
        // Until the pipe is set, what stands there is no pipe.
        const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        const bool pipe = writer >= 0 && ::fstat(writer, &st) == 0 && S_ISFIFO(st.st_mode);
        if (writer >= 0) ::close(writer);
        if (pipe) {
            caught = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= until) {
            reader.detach();
            return true;
        }
        std::this_thread::yield();
    }
    reader.join();
    return caught;
}
