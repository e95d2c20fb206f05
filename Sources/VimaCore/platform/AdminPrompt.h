#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class CommandRunner;

// How a command line given to the administrator prompt went.
struct AdminAnswer {
    enum class Kind {
        // It ran and ended without error.
        done,
        // The prompt was dismissed or refused, or the line ended with an
        // error: the prompt program reports the two alike.
        notDone,
        // No prompt could be shown: there is no prompt program, or nothing
        // on the system answers it.
        notShown,
    };
    Kind kind = Kind::notDone;

    AdminAnswer() = default;
    AdminAnswer(Kind kind) : kind(kind) {}
    // From a closure that only tells whether the line went well.
    AdminAnswer(bool done) : kind(done ? Kind::done : Kind::notDone) {}
    explicit operator bool() const { return kind == Kind::done; }
    bool operator==(const AdminAnswer&) const = default;
};

namespace AdminPrompt {
// How long the user and the command together may take: the user may leave
// the prompt open a while, and the command may remove a great deal.
inline constexpr double timeout = 3600;

// The program that shows the system's password prompt, as the system
// names it.
std::string_view program();
// Whether that program is there under `root` (the system root), so that an
// administrator can be asked for at all.
bool available(const std::filesystem::path& root);

// Runs one shell command line as an administrator after the system's
// password prompt, through `runner`, and tells how it went. The prompt
// program is looked for under `root` (the system root); where there is
// none, nothing runs and no prompt was shown.
AdminAnswer run(const CommandRunner& runner, const std::filesystem::path& root, const std::string& commandLine,
                const std::string& prompt);

// A shell test for a privileged line that holds when no file system is
// mounted at the physical path `path` nor anywhere below it (a second mount
// of a folder counts too), as the system sees it when the test runs; it
// fails when that cannot be told.
std::string nothingMountedTest(const std::filesystem::path& path);
}  // namespace AdminPrompt
