#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

// A single-use cancellation flag shared between whoever may cancel and the
// operations and external programs it cancels. Hold it by std::shared_ptr.
class StopFlag {
public:
    StopFlag() = default;
    StopFlag(const StopFlag&) = delete;
    StopFlag& operator=(const StopFlag&) = delete;

    bool stopped() const;

    // Raises the flag for good and asks every registered program to end.
    // The terminators run outside the lock.
    void stop();

    // For Shell::exec: registers a running program's terminator under a
    // fresh key. Returns the key and whether the flag was already raised;
    // the caller then terminates the program itself.
    struct Registration {
        std::uint64_t key;
        bool alreadyStopped;
    };
    Registration add(std::function<void()> terminate);
    void remove(std::uint64_t key);

private:
    mutable std::mutex lock_;
    bool flag_ = false;
    std::uint64_t nextKey_ = 0;
    std::map<std::uint64_t, std::function<void()>> running_;
};
