#pragma once

#include <functional>
#include <optional>
#include <string>

// Values the engine works out once per process keep the language of their
// first use, and an earlier test of the same program may have used them
// already. This runs the current test again in a new run of the test program
// that runs nothing else; there, on reaching this call, `body` is given
// `argument` and its answer ends that run. Here the call returns that answer,
// or nothing when the run failed. The test up to this call must therefore be
// cheap and leave nothing behind; `body` must not use test assertions.
std::optional<std::string> inFreshRun(const std::string& argument,
                                      const std::function<std::string(const std::string&)>& body);
