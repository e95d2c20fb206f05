#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The first code of the process: it keeps the command line, fixes the language
// when one is asked for and decides between a headless run and the windows.
namespace ProcessEntry {

// The argument after the first occurrence of `option`, whatever it looks like;
// nothing when the option is absent or last.
std::optional<std::string> valueAfter(const std::vector<std::string>& args, std::string_view option);

// The language "--lang" asks for: a supported code exactly as written, else "en".
std::string forcedLanguage(std::string_view asked);

// The service base address from KELVRA_VIMA_SERVICE_BASE when the program may
// ask it (https, or http to this machine only, never with a user name; tests
// run a feed on the loopback); else the one fixed in the build.
std::string serviceBase(const char* overridden);

// The installed macOS: KELVRA_VIMA_MACOS_VERSION when it is a plain dotted
// version (decimal numbers joined by single dots), so that the release check
// can be run anywhere; else what the system says.
std::optional<std::string> macOSVersion(const char* overridden, std::optional<std::string> system);

// The windowed application, registered by the program that links it; the
// command line knows it only through this pointer.
using Windowed = int (*)(const std::vector<std::string>& args);
void setWindowed(Windowed windowed);

// The whole process after the arguments were taken: sets the language, runs
// a headless switch, else hands over to the windows (or says they are not
// there); the exit status.
int run(const std::vector<std::string>& args);

}  // namespace ProcessEntry
