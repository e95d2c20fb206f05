#pragma once

#include <functional>
#include <string_view>

// How a long operation tells how far it got: the share done (0 to 1) and
// what it is at. It is called on whichever thread does the work, often a
// worker of the shared pool, so it must be safe from any thread; a caller
// that shows it (the application model) moves it to its own thread.
using Progress = std::function<void(double fraction, std::string_view what)>;
