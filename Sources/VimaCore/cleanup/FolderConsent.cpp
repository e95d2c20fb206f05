#include "cleanup/FolderConsent.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "cleanup/ScanSupport.h"
#include "base/FileIO.h"
#include "base/ThreadPool.h"

std::string_view name(FolderConsent consent) {
    switch (consent) {
        case FolderConsent::readable:
            return "readable";
        case FolderConsent::denied:
            return "denied";
        case FolderConsent::unanswered:
            return "unanswered";
    }
    return "unanswered";
}

namespace FolderConsents {

bool listNames(const std::filesystem::path& folder) { return FileIO::names(folder).has_value(); }

FolderConsent ask(const std::filesystem::path& folder, double timeout, Lister list) {
    if (!ScanSupport::exists(folder)) return FolderConsent::readable;
    // Shared with the listing thread, which may outlive this call.
    struct Answer {
        std::mutex lock;
        std::condition_variable done;
        std::optional<FolderConsent> value;
    };
    auto answer = std::make_shared<Answer>();
    const bool queued = ThreadPool::post([answer, folder, list = std::move(list)] {
        FolderConsent result = list(folder) ? FolderConsent::readable : FolderConsent::denied;
        std::lock_guard lock(answer->lock);
        answer->value = result;
        answer->done.notify_all();
    });
    if (!queued) return FolderConsent::unanswered;
    std::unique_lock lock(answer->lock);
    auto wait = std::chrono::duration<double>(timeout > 0 ? timeout : 0);
    if (!answer->done.wait_for(lock, wait, [&] { return answer->value.has_value(); })) return FolderConsent::unanswered;
    return *answer->value;
}

}  // namespace FolderConsents
