// The health readings parse what ioreg, diskutil and system_profiler print;
// any text gives a reading, never a crash.
#include "FuzzInput.h"
#include "system/Monitor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = FuzzInput::text(data, size);
    for (const auto& device : Monitor::bluetoothBatteries(text)) FUZZ_EXPECT(!device.name.empty());
    Monitor::smartStatus(text);
    if (auto network = Monitor::currentWifiSecurity(text); network && *network) Monitor::wifiWeak(*network);
    return 0;
}
