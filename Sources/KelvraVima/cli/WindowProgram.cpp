#include "cli/WindowProgram.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "platform/SystemPaths.h"

namespace WindowProgram {

int exec(const std::vector<std::string>& args) {
    const auto self = SystemPaths::ownProgram();
    if (!self) {
        std::cerr << "kelvra-vima: cannot find the window program: the system does not say where this one is\n";
        return 1;
    }
    const std::filesystem::path program = self->parent_path() / kName;
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    if (argv.empty()) argv.push_back(const_cast<char*>(program.c_str()));
    argv.push_back(nullptr);
    std::cout.flush();
    std::cerr.flush();
    ::execv(program.c_str(), argv.data());
    std::cerr << "kelvra-vima: cannot start the window program " << program.string() << ": " << std::strerror(errno)
              << "\n";
    return 1;
}

}  // namespace WindowProgram
