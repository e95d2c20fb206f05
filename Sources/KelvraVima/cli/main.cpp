#include <string>
#include <vector>

#include "cli/ProcessEntry.h"

int main(int argc, char** argv) {
    // Kept before anything else runs; only read afterwards.
    const std::vector<std::string> args(argv, argv + argc);
    return ProcessEntry::run(args);
}
