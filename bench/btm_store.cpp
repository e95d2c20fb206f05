// Reading the background-task store of a Mac with many registered items:
// 100,000 records, about 44 MB, decoded into records, timed against libplist
// reading the same bytes into its own values (the property list alone,
// without the archive's objects resolved). Every record must come out.
#include <cstdio>
#include <string>

#include <plist/plist.h>

#include "BTMStoreBuilder.h"
#include "Timing.h"
#include "system/BackgroundTaskStore.h"

int main() {
    constexpr int count = 100'000;
    const std::string bytes = btm::largeStore(count);
    const std::string last = "/Applications/Tool" + std::to_string(count / 2 - 1) +
                             ".app/Contents/Library/LoginItems/Helper" + std::to_string(count / 2 - 1) + ".app";
    bool right = true;
    const double decode = bench::bestOf3([&] {
        const auto records = BTMRecord::decode(bytes);
        right = right && records && records->size() == static_cast<std::size_t>(count) && records->back().path == last;
    });
    const double parse = bench::bestOf3([&] {
        plist_t root = nullptr;
        plist_from_bin(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
        right = right && root;
        plist_free(root);
    });
    std::printf("store of %d records, %.1f MB: decoded in %.0f ms, libplist reads it in %.0f ms (%.2fx)\n", count,
                bytes.size() / 1e6, decode, parse, decode / parse);
    if (!right) std::printf("!! the store's records did not all come out\n");
    return right ? 0 : 1;
}
