// Extension manifests, their locale messages and Firefox's list of add-ons
// are written by the browsers and by the extensions themselves: whatever they
// hold, each extension becomes one item and no file outside the extension's
// own folder is read for its name.
#include "FuzzInput.h"
#include "system/BackgroundItems.h"
#include "system/BrowserExtensions.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // manifest.json, the default locale's messages, the English messages,
    // Firefox's extensions.json.
    const auto parts = FuzzInput::parts(FuzzInput::text(data, size), 4);
    FuzzInput::clearScratch();
    const fs::path home = FuzzInput::scratch() / "home";
    const fs::path extension = "home/Library/Application Support/Google/Chrome/Default/Extensions/"
                               "abcdefghijklmnopabcdefghijklmnop";
    const fs::path version = extension / "1.2.3_0";
    FuzzInput::put(version / "manifest.json", parts[0]);
    FuzzInput::put(version / "_locales/de/messages.json", parts[1]);
    FuzzInput::put(version / "_locales/en/messages.json", parts[2]);
    FuzzInput::put(extension / "1.10_0/manifest.json", parts[0]);
    FuzzInput::put("home/Library/Application Support/Firefox/Profiles/x.default/extensions.json", parts[3]);
    // A message planted outside the extension: a locale like "../x" must not
    // reach it.
    FuzzInput::put("home/Library/Application Support/Google/Chrome/Default/Extensions/"
                   "_locales/de/messages.json",
                   R"({"name":{"message":"PLANTED"}})");

    static BackgroundItems scanner(FuzzInput::environment(
        home, FuzzInput::scratch() / "root",
        [](const std::string&, const std::vector<std::string>&) { return ShellResult{"", "", 1, false}; }));
    scanner.home = home;

    auto name = BrowserExtensions::chromiumName(FuzzInput::scratch() / version);
    if (name) FUZZ_EXPECT(*name != "PLANTED");
    std::size_t chromium = 0;
    for (const auto& item : scanner.extensions(false)) {
        FUZZ_EXPECT(item.scope == BackgroundItem::Scope::browserExtension && item.owner);
        FUZZ_EXPECT(item.label != "PLANTED");
        if (*item.owner == "Chrome") {
            ++chromium;
            FUZZ_EXPECT(item.targets && item.targets->size() == 1 && item.targets->front().ends_with("1.10_0"));
        }
    }
    FUZZ_EXPECT(chromium == 1);
    return 0;
}
