#pragma once

#include <functional>
#include <string>
#include <vector>

class AppModel;

// One command of the main window's menus; the windows draw the menus and
// bind the keys from this list, and tests run the commands by id.
struct Command {
    // "actions.scan", "view.cleanup".
    std::string id;
    // The menu it sits in, already in the user's language.
    std::string menu;
    std::string title;
    // A key sequence in Qt's portable text ("Ctrl+R"), or empty.
    std::string shortcut;
    std::function<void()> run;
};

// The commands in menu order: the Scan action, then one View item per place
// of the sidebar. Each holds the model weakly.
std::vector<Command> menuCommands(AppModel& model);

// The application's own commands, which the main window offers where no
// menu bar or tray shows them: Settings (Ctrl+,), the menu-bar extra's
// popover as a window (its one way in where there is no tray) and Quit
// (Ctrl+Q).
std::vector<Command> applicationCommands(std::function<void()> settings, std::function<void()> menu,
                                         std::function<void()> quit);

// Runs the command with `id`; false when there is none.
bool runCommand(const std::vector<Command>& commands, const std::string& id);
