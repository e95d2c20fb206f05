// The activity history "activity.json" may have been edited or cut short:
// reading it gives its entries or none, and adding one keeps the newest
// entries within the bound, exactly as read back afterwards.
#include <chrono>

#include "FuzzInput.h"
#include "foundation/ActivityLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ActivityLog log(FuzzInput::put("activity.json", FuzzInput::text(data, size)));
    const auto before = log.load();
    const ActivityEntry entry(std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000)),
                              ActivityEntry::Kind::undo, 3, 4096);
    const auto after = log.add(entry);
    FUZZ_EXPECT(after.size() <= ActivityLog::limit && !after.empty() && after.front() == entry);
    FUZZ_EXPECT(after.size() == std::min(before.size() + 1, ActivityLog::limit));
    FUZZ_EXPECT(log.load() == after);
    return 0;
}
