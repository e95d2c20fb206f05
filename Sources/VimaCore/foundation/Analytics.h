#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// Usage counters kept in memory, counted only while the user allows it.
// Safe to use from any thread.
class Analytics {
public:
    Analytics() = default;
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    // The one instance of the process, made on first use, off and empty.
    static Analytics& shared();

    bool enabled() const { return enabled_.load(); }
    void setEnabled(bool on) { enabled_.store(on); }

    // Adds one to `name` while counting is on.
    void count(const std::string& name);

    // All counts since the last drain, leaving none behind. Works whether or
    // not counting is on.
    std::map<std::string, std::int64_t> drain();

private:
    std::atomic<bool> enabled_{false};
    std::mutex lock_;
    std::map<std::string, std::int64_t> counts_;
};
