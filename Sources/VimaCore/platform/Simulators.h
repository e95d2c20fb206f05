#pragma once

#include <memory>

class CommandRunner;

// Xcode's simulator tool, reached as "/usr/bin/xcrun simctl ..." command lines.
namespace Simulators {
// The runner for the tool's command lines, with the given time-out in
// seconds. Where the tool does not exist, every line fails without running.
std::shared_ptr<const CommandRunner> runner(double timeout);
}  // namespace Simulators
