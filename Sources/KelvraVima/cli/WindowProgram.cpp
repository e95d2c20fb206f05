/*
 * Finds the window program beside this program's own file and replaces the process with it through
 * execv, handing over the same arguments; control comes back only when that fails.
 */
#include "cli/WindowProgram.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/SystemPaths.h"

namespace WindowProgram {

int exec(const std::vector<std::string>& args) {
    const auto self = SystemPaths::ownProgram();
    if (!self) {
        std::fputs("kelvra-vima: cannot find the window program: the system does not say where this one is\n", stderr);
        return 1;
    }
    const std::filesystem::path program = self->parent_path() / kName;
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    // An empty argument list still gives the new program an argv[0]: its own path.
    if (argv.empty()) argv.push_back(const_cast<char*>(program.c_str()));
    argv.push_back(nullptr);
    // Output this process still holds in buffers would vanish with it once execv succeeds, so it
    // is written out first.
    std::fflush(nullptr);
    ::execv(program.c_str(), argv.data());
    std::fprintf(stderr, "kelvra-vima: cannot start the window program %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}

}  // namespace WindowProgram
