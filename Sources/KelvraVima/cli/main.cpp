#include <string>
#include <vector>

#include "base/FileIO.h"
#include "cli/ProcessEntry.h"
#include "cli/WindowProgram.h"

// The program people run: the headless runs here, with the engine alone; any
// other command line is handed to the window program.
int main(int argc, char** argv) {
    // Kept before anything else runs; only read afterwards.
    const std::vector<std::string> args(argv, argv + argc);
    // Before the process opens any of its own: only these may be named as
    // a report's path (/dev/stdout, /dev/fd/N).
    const std::vector<int> inherited = FileIO::openDescriptors();
    ProcessEntry::setWindowed(&WindowProgram::exec);
    return ProcessEntry::run(args, ProcessEntry::processVariable, inherited);
}
