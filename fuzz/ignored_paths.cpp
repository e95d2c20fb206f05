// The ignored paths "ignored-paths.json" may have been edited: reading them
// gives the lists or none, and a path added to a category is found there and
// gone once removed.
#include "FuzzInput.h"
#include "foundation/PathIgnoreList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PathIgnoreList list(FuzzInput::put("ignored-paths.json", FuzzInput::text(data, size)));
    const auto lists = list.load();
    const auto every = list.all();
    for (const auto& [key, paths] : lists)
        for (const auto& path : paths) FUZZ_EXPECT(every.contains(path));
    const std::string path = "/Users/someone/Downloads/fuzz.zip";
    list.add(path, IgnoreCategory::downloads);
    FUZZ_EXPECT(list.all().contains(path));
    list.remove(path);
    FUZZ_EXPECT(!list.all().contains(path));
    list.reset(IgnoreCategory::largeFiles);
    FUZZ_EXPECT(list.paths(IgnoreCategory::largeFiles).empty());
    return 0;
}
