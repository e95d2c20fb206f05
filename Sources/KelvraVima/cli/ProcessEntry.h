#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The first code of the process: it keeps the command line, refuses a line it
// cannot read, fixes the language when one is asked for and decides between
// a headless run and the windows.
namespace ProcessEntry {

// The argument after the first occurrence of `option`, whatever it looks like;
// nothing when the option is absent or last.
std::optional<std::string> valueAfter(const std::vector<std::string>& args, std::string_view option);

// What a command line asks for, read before anything else runs.
struct Command {
    enum class Kind { windows, report, dryRun, help, mistake };
    Kind kind = Kind::windows;
    // The file of a headless run.
    std::string path;
    // The language after "--lang", as written.
    std::optional<std::string> lang;
    // Why the line was refused, for a mistake.
    std::string mistake;
    bool operator==(const Command&) const = default;
};

// Reads the switches after the program's path. An unknown "--" switch, or a
// switch whose value is missing or starts with "--", is a mistake; other
// arguments are left to the windows. A repeated switch counts at its first
// occurrence; the report wins over the dry run.
Command parse(const std::vector<std::string>& args);

// The short usage printed for "--help" and after a mistake.
std::string usage();

// The language "--lang" asks for: a supported code exactly as written, else "en".
std::string forcedLanguage(std::string_view asked);

// The service base address from KELVRA_VIMA_SERVICE_BASE when the program may
// ask it (https, or http to this machine only, never with a user name; tests
// run a feed on the loopback), nothing when it may not, and the one fixed in
// the build when the variable is unset.
std::optional<std::string> serviceBase(const char* overridden);

// The installed macOS: KELVRA_VIMA_MACOS_VERSION when it is a plain dotted
// version (decimal numbers joined by single dots), so that the release check
// can be run anywhere; else what the system says.
std::optional<std::string> macOSVersion(const char* overridden, std::optional<std::string> system);

// The windowed application, registered by the program that links it; the
// command line knows it only through this pointer.
using Windowed = int (*)(const std::vector<std::string>& args);
void setWindowed(Windowed windowed);

// Reads one variable of the process environment; tests give their own.
using Variables = std::function<std::optional<std::string>(std::string_view name)>;
std::optional<std::string> processVariable(std::string_view name);

// The whole process after the arguments were taken: answers a mistake or
// "--help", sets the language (saying on standard error when the code given
// names none, and English is used), says on standard error when
// KELVRA_VIMA_SERVICE_BASE names no address it asks (and then no service is
// asked), runs a headless switch, else hands over
// to the windows when there is a display to open them on (asked by the
// program that hands over, and by the window program only when it was
// started on its own); the exit status (2 for a command line it cannot
// read). `inherited`: the descriptors the process was started with, which
// a headless run's path may name.
int run(const std::vector<std::string>& args, const Variables& variables = processVariable,
        const std::vector<int>& inherited = {});

}  // namespace ProcessEntry
