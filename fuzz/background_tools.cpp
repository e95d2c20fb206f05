// The answers of the cron, profile, plug-in and directory tools are read line
// by line: whatever they print, the items made from them stay consistent.
#include "FuzzInput.h"
#include "system/BackgroundItems.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // crontab -l, profiles list, profiles status, the two plug-in listings,
    // the directory tool's identity.
    const auto parts = FuzzInput::parts(FuzzInput::text(data, size), 6);
    // Each tool call is routed by how the program's path ends: profiles takes part 1 when its
    // first argument is "list" and part 2 otherwise, pluginkit takes part 3 when its last argument
    // ends with "web-extension" and part 4 otherwise, and any other program prints nothing; every
    // answer exits with 0.
    auto answer = [&parts](const std::string& program, const std::vector<std::string>& args) {
        std::string_view out;
        if (program.ends_with("crontab")) out = parts[0];
        else if (program.ends_with("profiles")) out = args.front() == "list" ? parts[1] : parts[2];
        else if (program.ends_with("pluginkit")) out = args.back().ends_with("web-extension") ? parts[3] : parts[4];
        else if (program.ends_with("dsmemberutil")) out = parts[5];
        return ShellResult{std::string(out), "", 0, false};
    };

    // Built once for all inputs; the runner given here answers with empty results, and it is
    // replaced below for each input.
    static BackgroundItems scanner(FuzzInput::environment(FuzzInput::scratch() / "home", FuzzInput::scratch() / "root",
                                                          [](const std::string&, const std::vector<std::string>&) {
                                                              return ShellResult{};
                                                          }));
    const auto tools = std::make_shared<const FuzzInput::Answers>(answer);
    // Swapped in for every input so that each scan that follows reads this input's parts.
    scanner.runnerFor = [tools](double, std::shared_ptr<StopFlag>) -> std::shared_ptr<const CommandRunner> {
        return tools;
    };

    // A cron item whose program is missing must carry an empty, present target list.
    for (const auto& item : scanner.cron()) {
        FUZZ_EXPECT(item.path == "crontab" && !item.label.empty());
        if (item.program) FUZZ_EXPECT(item.program->starts_with("/"));
        if (item.programMissing) FUZZ_EXPECT(item.targets && item.targets->empty());
    }
    auto [profiles, managed] = scanner.profiles();
    FUZZ_EXPECT(managed.has_value());
    for (const auto& item : profiles) FUZZ_EXPECT(item.path == "profile:" + item.label);
    for (const auto& item : scanner.extensions(false)) FUZZ_EXPECT(item.path.starts_with("/"));
    // 36 is the length of a UUID written as text with its four dashes.
    if (auto uuid = BackgroundItems::currentUserUUID(*tools)) FUZZ_EXPECT(uuid->size() == 36);
    return 0;
}
