#include "cli/ProcessEntry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <streambuf>

#include "cli/Headless.h"
#include "cli/SignalStop.h"
#include "cli/WindowProgram.h"
#include "base/RunFolder.h"
#include "foundation/Environment.h"
#include "foundation/Localization.h"
#include "foundation/ServiceClient.h"
#include "platform/Display.h"
#include "platform/SystemIdentity.h"

namespace ProcessEntry {

namespace {

constexpr std::string_view kServiceBaseVariable = ServiceClient::baseVariable;
constexpr std::string_view kScanModeVariable = "KELVRA_SCAN_MODE";
constexpr std::string_view kMacOSVersionVariable = "KELVRA_VIMA_MACOS_VERSION";
// Set for the window program by the program that found a display for it.
constexpr const char* kDisplayFoundVariable = "KELVRA_VIMA_DISPLAY_FOUND";

struct Switch {
    std::string_view name;
    bool takesValue;
};

// Every switch the program knows: its own, then those the windows read.
constexpr Switch kSwitches[] = {
    {"--help", false},         {"--lang", true},       {"--headless-report", true}, {"--clean-dry-run", true},
    {"--uninstall", true},     {"--no-engine", false}, {"--no-knockknock", false},  {"--season", false},
};

constexpr const char* kUsage =
    "usage: kelvra-vima [--lang CODE] --headless-report FILE   the security report as JSON\n"
    "       kelvra-vima [--lang CODE] --clean-dry-run FILE     what a cleanup would find, as JSON\n"
    "       kelvra-vima [--lang CODE] [--uninstall APP]        the window\n"
    "       kelvra-vima --help\n";

constexpr const char* kHeadlessRuns =
    "Without a display, run a headless report:\n"
    "  kelvra-vima --headless-report FILE\n"
    "  kelvra-vima --clean-dry-run FILE\n";

constexpr const char* kNoDisplay =
    "kelvra-vima: the window needs a display, and this session has none (DISPLAY and WAYLAND_DISPLAY are unset, "
    "or no display server answers there).\n";

// An X server that took the connection may be slow rather than gone, so
// the message names it and the wait it had.
std::string silentDisplay(const std::string& display) {
    return "kelvra-vima: the display at DISPLAY=" + display + " did not answer within " +
           std::to_string(Display::greetingWait.count()) + " seconds.\n";
}

const Switch* known(std::string_view arg) {
    for (const Switch& each : kSwitches)
        if (each.name == arg) return &each;
    return nullptr;
}

bool isPlainDottedVersion(std::string_view text) {
    bool digitBefore = false;
    for (char c : text) {
        if (c == '.') {
            if (!digitBefore) return false;
            digitBefore = false;
        } else if (c >= '0' && c <= '9') {
            digitBefore = true;
        } else {
            return false;
        }
    }
    return digitBefore;
}

Windowed windowed = nullptr;

// Whether this process hands a windowed line over to the window program
// rather than being that program.
bool handsOver() { return windowed == &WindowProgram::exec; }

// Through C's streams, not C++'s: setting those up, and the locale with
// them, takes a good part of a short run's start.
void print(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

// A C++ stream onto a C one, for the health report's lines, which mix text
// and numbers: each piece goes out as it is written, as with the standard
// streams, whose locale is set up only when the report runs.
class CStreamBuffer : public std::streambuf {
public:
    explicit CStreamBuffer(std::FILE* stream) : stream_(stream) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        return std::fputc(c, stream_) == EOF ? traits_type::eof() : c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        return static_cast<std::streamsize>(std::fwrite(text, 1, static_cast<std::size_t>(count), stream_));
    }
    int sync() override { return std::fflush(stream_); }

private:
    std::FILE* stream_;
};

// The language codes, written as "--lang" takes them.
std::string languageCodes() {
    std::string codes;
    for (const std::string& code : Lang::supported) codes += (codes.empty() ? "" : " ") + code;
    return codes;
}

// Errors first, as an unbuffered standard error shows them before the lines
// that standard output holds until the end.
int printed(int status, std::string_view out, std::string_view err) {
    print(stderr, err);
    print(stdout, out);
    std::fflush(stdout);
    return status;
}

}  // namespace

std::optional<std::string> valueAfter(const std::vector<std::string>& args, std::string_view option) {
    auto found = std::find(args.begin(), args.end(), option);
    if (found == args.end() || std::next(found) == args.end()) return std::nullopt;
    return *std::next(found);
}

Command parse(const std::vector<std::string>& args) {
    Command command;
    std::optional<std::string> report, dryRun;
    bool help = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!arg.starts_with("--")) continue;
        const Switch* option = known(arg);
        if (!option) return {Command::Kind::mistake, {}, {}, "unknown option " + arg};
        if (!option->takesValue) {
            help = help || arg == "--help";
            continue;
        }
        // A value that looks like a switch is a forgotten value, not a file
        // named so; "./--lang" names that file.
        if (i + 1 == args.size() || args[i + 1].starts_with("--"))
            return {Command::Kind::mistake, {}, {}, arg + " needs a value"};
        const std::string& value = args[++i];
        if (arg == "--lang" && !command.lang) command.lang = value;
        if (arg == "--headless-report" && !report) report = value;
        if (arg == "--clean-dry-run" && !dryRun) dryRun = value;
    }
    if (help) {
        command.kind = Command::Kind::help;
    } else if (report) {
        command.kind = Command::Kind::report;
        command.path = *report;
    } else if (dryRun) {
        command.kind = Command::Kind::dryRun;
        command.path = *dryRun;
    }
    return command;
}

std::string usage() { return kUsage + ("CODE is one of: " + languageCodes() + " (any other gives English)\n"); }

std::string forcedLanguage(std::string_view asked) {
    const auto& supported = Lang::supported;
    return std::find(supported.begin(), supported.end(), asked) != supported.end() ? std::string(asked) : "en";
}

std::optional<std::string> serviceBase(const char* overridden) { return ServiceClient::chosenBase(overridden); }

std::optional<std::string> macOSVersion(const char* overridden, std::optional<std::string> system) {
    if (overridden && isPlainDottedVersion(overridden)) return std::string(overridden);
    return system;
}

void setWindowed(Windowed entry) { windowed = entry; }

std::optional<std::string> processVariable(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

int run(const std::vector<std::string>& args, const Variables& variables, const std::vector<int>& inherited) {
    const Command command = parse(args);
    if (command.kind == Command::Kind::mistake) return printed(2, {}, "kelvra-vima: " + command.mistake + "\n" + usage());
    if (command.kind == Command::Kind::help) return printed(0, usage(), {});
    // The display is asked once per start, since a slow one makes each
    // asking wait: the window program is told that it answered, for the
    // session it answered in, and then neither asks again nor clears away
    // earlier runs, which the program that started it did. What it starts
    // in turn is told nothing.
    const std::string session = Display::session(variables);
    const bool handedDown =
        command.kind == Command::Kind::windows && !handsOver() && variables(kDisplayFoundVariable) == session;
    ::unsetenv(kDisplayFoundVariable);
    if (!handedDown) RunFolder::sweepEarlierRuns();
    if (command.lang) {
        const std::string forced = forcedLanguage(*command.lang);
        Lang::setForced(forced);
        // Said once, by the program that was run: the window program reads
        // the same line again after it.
        if (forced != *command.lang && (command.kind != Command::Kind::windows || handsOver()))
            print(stderr, "kelvra-vima: no language \"" + *command.lang + "\", so English is used; the codes are " +
                              languageCodes() + "\n");
    }

    const std::optional<std::string> base = variables(kServiceBaseVariable);
    const std::optional<std::string> service = serviceBase(base ? base->c_str() : nullptr);
    // Said as the language is, where a service would be asked.
    if (!service && (command.kind == Command::Kind::report || (command.kind == Command::Kind::windows && handsOver())))
        print(stderr, "kelvra-vima: " + std::string(kServiceBaseVariable) + " \"" + *base +
                          "\" is no address this program asks (https, or http to this machine, without a user "
                          "name), so no service is asked\n");

    if (command.kind == Command::Kind::report) {
        const auto version = variables(kMacOSVersionVariable);
        Headless::ReportSettings settings{service.value_or(""), variables(kScanModeVariable),
                                          macOSVersion(version ? version->c_str() : nullptr,
                                                       SystemIdentity::macOSVersion())};
        CStreamBuffer outBuffer(stdout), errBuffer(stderr);
        std::ostream out(&outBuffer), err(&errBuffer);
        // Made before the run starts any thread, so that every thread it
        // starts leaves the signals to the watcher.
        SignalStop signals;
        const int status = Headless::report(command.path, inherited, Environment::standard(), settings, out, err,
                                            signals.stop());
        signals.endByIt();
        return status;
    }
    if (command.kind == Command::Kind::dryRun) {
        std::string out, err;
        SignalStop signals;
        const int status =
            Headless::cleanDryRun(command.path, inherited, Environment::standard(), out, err, signals.stop());
        signals.endByIt();
        return printed(status, out, err);
    }

    if (!handedDown) {
        const Display::Found display = Display::find(variables);
        if (display.answer == Display::Found::Answer::none)
            return printed(1, {}, kNoDisplay + std::string(kHeadlessRuns));
        if (display.answer == Display::Found::Answer::silent)
            return printed(1, {}, silentDisplay(display.display) + kHeadlessRuns);
    }
    if (handsOver()) ::setenv(kDisplayFoundVariable, session.c_str(), 1);
    if (windowed) return windowed(args);
    return printed(1, {},
                   "The windowed application is not built yet; run with --headless-report FILE or --clean-dry-run "
                   "FILE.\n");
}

}  // namespace ProcessEntry
