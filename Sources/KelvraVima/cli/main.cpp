#include <string>
#include <vector>

#include "cli/ProcessEntry.h"
#include "cli/WindowProgram.h"

// The program people run: the headless runs here, with the engine alone; any
// other command line is handed to the window program.
int main(int argc, char** argv) {
    // Kept before anything else runs; only read afterwards.
    const std::vector<std::string> args(argv, argv + argc);
    ProcessEntry::setWindowed(&WindowProgram::exec);
    return ProcessEntry::run(args);
}
