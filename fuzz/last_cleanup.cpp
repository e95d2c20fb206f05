// The undo manifest "last-cleanup.json" may have been edited or cut short:
// reading it must give the batch or nothing, and a batch read back from a
// manifest written for it must be that batch.
#include "FuzzInput.h"
#include "foundation/SafetyGuard.h"
#include "foundation/TrashManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto manifest = FuzzInput::put("last-cleanup.json", FuzzInput::text(data, size));
    const TrashManager manager(SafetyGuard(FuzzInput::scratch() / "home", {}), manifest);
    auto batch = manager.lastBatch();
    if (!batch) return 0;
    manager.save(*batch);
    FUZZ_EXPECT(manager.lastBatch() == batch);
    return 0;
}
