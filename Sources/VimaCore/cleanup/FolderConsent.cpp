/*
 * Decides whether a folder can be read by listing it on a pool worker while the caller waits, with
 * a time-out, for readable, denied or unanswered. It also supplies the enum's text names. The
 * waiting call, the worker and the stop-flag callback share one heap-held answer. Whichever of
 * them runs last therefore still writes to live memory, even after this call has returned.
 */
#include "cleanup/FolderConsent.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "cleanup/ScanSupport.h"
#include "base/EnumNames.h"
#include "base/FileIO.h"
#include "base/StopFlag.h"
#include "base/ThreadPool.h"

namespace {

constexpr EnumNames<FolderConsent> consentNames{
    {FolderConsent::readable, "readable"},
    {FolderConsent::denied, "denied"},
    {FolderConsent::unanswered, "unanswered"},
};

}  // namespace

std::string_view name(FolderConsent consent) { return consentNames.name(consent); }

namespace FolderConsents {

bool listNames(const std::filesystem::path& folder) { return FileIO::names(folder).has_value(); }

FolderConsent ask(const std::filesystem::path& folder, double timeout, Lister list,
                  const std::shared_ptr<StopFlag>& stop) {
    // A missing folder cannot trigger a consent prompt, so it counts as readable without starting
    // a worker.
    if (!ScanSupport::exists(folder)) return FolderConsent::readable;
    // Shared with the listing thread and the flag, which may outlive this call.
    struct Answer {
        std::mutex lock;
        std::condition_variable done;
        std::optional<FolderConsent> value;
        bool stopped = false;
    };
    auto answer = std::make_shared<Answer>();
    std::optional<std::uint64_t> registered;
    if (stop) {
        const StopFlag::Registration raised = stop->add([answer] {
            std::lock_guard lock(answer->lock);
            answer->stopped = true;
            answer->done.notify_all();
        });
        registered = raised.key;
        // A flag raised before registration never runs the callback, so the stop is recorded
        // directly here.
        if (raised.alreadyStopped) answer->stopped = true;
    }
    // Runs on every return after registration, so the flag stops holding the answer once this call
    // is done.
    const auto unregister = [&] {
        if (registered) stop->remove(*registered);
    };
    if (answer->stopped) {
        unregister();
        return FolderConsent::unanswered;
    }
    const bool queued = ThreadPool::post([answer, folder, list = std::move(list)] {
        FolderConsent result = list(folder) ? FolderConsent::readable : FolderConsent::denied;
        std::lock_guard lock(answer->lock);
        answer->value = result;
        answer->done.notify_all();
    });
    // When the pool takes no work, nothing would ever answer, so the call returns at once.
    if (!queued) {
        unregister();
        return FolderConsent::unanswered;
    }
    std::unique_lock lock(answer->lock);
    // A zero or negative time-out becomes a zero wait, so only an answer that is already in
    // counts.
    auto wait = std::chrono::duration<double>(timeout > 0 ? timeout : 0);
    // The predicate covers spurious wake-ups and an answer that arrived before the wait began.
    answer->done.wait_for(lock, wait, [&] { return answer->value.has_value() || answer->stopped; });
    const FolderConsent result = answer->value.value_or(FolderConsent::unanswered);
    // The lock is released before touching the flag, since the flag's callback takes this same
    // lock.
    lock.unlock();
    unregister();
    return result;
}

}  // namespace FolderConsents
