#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/Shell.h"

// Runs the real kelvra-vima program with HOME at a fixture home, a fixed
// language and no display, so that nothing of the machine's own user or
// session leaks in; `folder` is its working folder when given, and `output`
// the file its standard output goes to (else a pipe). Where a
// process-id namespace can be made, it runs in one of its own, so that the
// programs its threat scan finds running are its own, not the whole
// machine's. Raising `stop` ends it.
struct ProgramRun {
    ShellResult result;
    std::vector<std::string> lines;  // standard output, one entry per line

    static ProgramRun of(const std::filesystem::path& home, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& variables = {}, double timeout = 300,
                         const std::filesystem::path& folder = {}, const std::filesystem::path& output = {},
                         const std::shared_ptr<StopFlag>& stop = nullptr) {
        std::vector<std::string> command = {"-u", "KELVRA_SCAN_MODE", "-u", "KELVRA_VIMA_SERVICE_BASE",
                                            "-u", "KELVRA_VIMA_MACOS_VERSION", "-u", "LC_ALL", "-u", "LC_MESSAGES",
                                            "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                                            "HOME=" + home.string(), "LANGUAGE=en", "LANG=C.UTF-8"};
        if (!folder.empty()) command.insert(command.begin(), {"-C", folder.string()});
        for (const auto& [name, value] : variables) command.push_back(name + "=" + value);
        if (!output.empty())
            command.insert(command.end(), {"/bin/sh", "-c", "out=$1; shift; exec \"$@\" >\"$out\"", "sh", output.string()});
        command.push_back(VIMA_CLI_PROGRAM);
        command.insert(command.end(), args.begin(), args.end());
        std::string program = "/usr/bin/env";
        if (ownProcesses()) {
            command.insert(command.begin(), {"--pid", "--fork", "--mount-proc", program});
            program = unshare;
        }
        ProgramRun run{Shell::exec(program, command, timeout, stop), {}};
        std::istringstream out(run.result.stdoutText);
        for (std::string line; std::getline(out, line);) run.lines.push_back(line);
        return run;
    }

    static constexpr const char* unshare = "/usr/bin/unshare";
    static bool ownProcesses() {
        static const bool possible =
            Shell::exec(unshare, {"--pid", "--fork", "--mount-proc", "/bin/true"}, 30, nullptr).status == 0;
        return possible;
    }
};
