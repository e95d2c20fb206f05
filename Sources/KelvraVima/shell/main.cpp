#include <string>
#include <vector>


#include "cli/ProcessEntry.h"
#include "shell/KelvraVimaApp.h"

#include "shell/Plugins.h"

// One program: the headless runs, and the windows for every other command line.
int main(int argc, char** argv) {
    // Kept before anything else runs; only read afterwards.
    const std::vector<std::string> args(argv, argv + argc);
    ProcessEntry::setWindowed(&KelvraVimaApp::run);
    return ProcessEntry::run(args);
}
