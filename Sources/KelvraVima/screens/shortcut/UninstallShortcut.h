#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

// The one action the program offers to the system's shortcuts: hand a file
// to the uninstaller. It opens the Applications place on the Uninstaller
// section with the application at that path selected; removing it stays the
// place's main button, so the action itself never deletes anything.
struct UninstallApplication {
    static constexpr const char* title = "Uninstall Application";
    // The system brings the program forward before the action runs.
    static constexpr bool openAppWhenRun = true;

    // The file the user gave ("Application"); any file or folder.
    std::optional<std::filesystem::path> app;

    // Goes to the live model; without a file or a model it does nothing.
    // Never fails and says nothing.
    QCoro::Task<> perform() const;
};

// A shortcut as the system offers it.
struct AppShortcut {
    std::string phrase;
    std::string shortTitle;
    std::string systemImage;
    bool operator==(const AppShortcut&) const = default;
};

namespace KelvraVimaShortcuts {
// The program's shortcuts: exactly one, for UninstallApplication.
std::vector<AppShortcut> appShortcuts(const std::string& appName = "Kelvra Vima");
}  // namespace KelvraVimaShortcuts

// "kelvra-vima --uninstall PATH": how the shortcut and the file manager's
// service reach a program that is already running.
namespace UninstallEntry {
// The absolute path after "--uninstall", when the arguments hold one.
std::optional<std::string> target(const QStringList& arguments);

enum class Outcome { forwarded, refused, noInstance };
struct Forwarded {
    Outcome outcome;
    // The running program's refusal, in its own words.
    std::string reason;
};
// Hands the path to the program listening at `socket` (this user's standard
// socket when empty). Blocks for at most `timeoutMs`; never call it on the
// thread that serves the socket.
Forwarded forward(const std::string& path, const QString& socket = {}, int timeoutMs = 5000);
}  // namespace UninstallEntry
