// Launch folders, applications and macOS's store of login items hold files
// any program may have written. A scan over them must always come back,
// with each item consistent: a program that is missing has nothing to scan.
#include "FuzzInput.h"
#include "system/BackgroundItems.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view user = "0A1B2C3D-0000-4000-8000-00000000FFFF";

ShellResult noTool(const std::string&, const std::vector<std::string>&) {
    return ShellResult{"", "not here", 1, false};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The agent's property list, the application's Info.plist, the helper's
    // property list, the store archive.
    const auto parts = FuzzInput::parts(FuzzInput::text(data, size), 4);
    FuzzInput::clearScratch();
    const fs::path home = FuzzInput::scratch() / "home";
    const fs::path root = FuzzInput::scratch() / "root";
    FuzzInput::put("home/Library/LaunchAgents/com.example.agent.plist", parts[0]);
    FuzzInput::put("root/Library/LaunchDaemons/com.example.daemon.plist", parts[2]);
    const fs::path app = root / "Applications/Example.app";
    FuzzInput::put(app / "Contents/Info.plist", parts[1]);
    FuzzInput::put(app / "Contents/Library/LoginItems/Helper.app/Contents/Info.plist", parts[1]);
    FuzzInput::put(app / "Contents/Library/LaunchAgents/com.example.helper.plist", parts[2]);
    FuzzInput::put("btm/BackgroundItems-v9-" + std::string(user) + ".btm", parts[3]);

    static BackgroundItems scanner(FuzzInput::environment(home, root, noTool));
    scanner.home = home;
    scanner.folders = {{home / "Library/LaunchAgents", BackgroundItem::Scope::userAgent},
                       {root / "Library/LaunchAgents", BackgroundItem::Scope::systemAgent},
                       {root / "Library/LaunchDaemons", BackgroundItem::Scope::systemDaemon}};
    scanner.appFolders = {root / "Applications"};
    scanner.btmFolder = FuzzInput::scratch() / "btm";
    scanner.btmUser = std::string(user);

    const BackgroundScan scan = scanner.scan(true);
    FUZZ_EXPECT(scan.switches.has_value() && !scan.otherPlaces);
    for (const auto& item : scan.items) {
        FUZZ_EXPECT(!item.path.empty());
        if (item.programMissing) FUZZ_EXPECT(item.targets && item.targets->empty());
    }
    return 0;
}
