#include <string>
#include <vector>

#include "base/FileIO.h"
#include "cli/ProcessEntry.h"
#include "shell/KelvraVimaApp.h"

#include "shell/Plugins.h"

// The window program, started by kelvra-vima with its whole command line:
// the same entry reads it again (the language, a mistake), then the windows.
int main(int argc, char** argv) {
    // Kept before anything else runs; only read afterwards.
    const std::vector<std::string> args(argv, argv + argc);
    // Before the process opens any of its own: only these may be named as
    // a report's path (/dev/stdout, /dev/fd/N).
    const std::vector<int> inherited = FileIO::openDescriptors();
    ProcessEntry::setWindowed(&KelvraVimaApp::run);
    return ProcessEntry::run(args, ProcessEntry::processVariable, inherited);
}
