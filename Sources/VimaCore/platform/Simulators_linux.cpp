#include "platform/Simulators.h"

#include "base/Shell.h"

namespace {

// Xcode does not exist here: say so instead of pretending the tool ran.
struct Unavailable : CommandRunner {
    ShellResult run(const std::string&) const override {
        return ShellResult{"", "xcrun is not available on this system", ShellResult::couldNotStart, false};
    }
};

}  // namespace

namespace Simulators {

std::shared_ptr<const CommandRunner> runner(double) { return std::make_shared<Unavailable>(); }

}  // namespace Simulators
