#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/RemoteConfig.h"

class Alerts;
class Settings;

// Adds the remote configuration's knowledge to the engine's hijacker domains
// (lower-cased, each once) and behind the built-in application aliases
// (appended as they come, so a second call lists them twice).
void applyKnowledge(const RemoteConfig& remote);

// Whether the application shows a Dock icon, and the windows it decides by.
class Dock {
public:
    struct Window {
        bool visible = false;
        int width = 0;
    };
    virtual ~Dock() = default;
    virtual std::vector<Window> windows() const = 0;
    virtual void setRegular(bool regular) = 0;
    // Whether there is a Dock at all; the settings say so where there is none.
    virtual bool exists() const { return true; }

    // No Dock exists here: no window is reported and the policy stays as it is.
    static std::shared_ptr<Dock> none();
};

// The icon stays while "keepInDock" is on or a window as wide as the main
// window is visible; otherwise only the menu-bar extra remains.
void applyDock(Settings& settings, Dock& dock);

// Opens web and settings addresses.
class Opener {
public:
    virtual ~Opener() = default;
    virtual void open(const std::string& url) = 0;
    // Whether this system has something that opens `url`; a button for an
    // address it cannot open says so instead of doing nothing.
    virtual bool canOpen(const std::string& url) const {
        (void)url;
        return true;
    }
    // Shows the item at `path` selected in the file manager of the session,
    // when one answers on the session bus; false where none does.
    virtual bool showItem(const std::string& path) {
        (void)path;
        return false;
    }

    // The desktop's handler, started and not awaited; the settings panes
    // only where the platform has them.
    static std::shared_ptr<Opener> desktop();
};

// Opens `text` when it is an address with a scheme that the opener can
// open; false when it is not handed over.
bool openAddress(const std::string& text, Opener& opener);
// What a button that opens a settings pane says where this system has none.
std::string noSettingsPanes();
// Why what needs an administrator is not tried where this system has no
// prompt to ask for one, as a clause that the sentences saying so are built
// around.
std::string noAdministratorPrompt();
// Why what needs an administrator was not done where the prompt program is
// there but could not show its prompt, as such a clause.
std::string administratorPromptNotShown();

void restartHowTo(Alerts& alerts);
void smartDriveHowTo(Alerts& alerts);
