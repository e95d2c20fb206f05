#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <QString>
#include <QVariant>

#include "foundation/PathIgnoreList.h"
#include "model/Consent.h"

// What the settings window decides without drawing anything: its tabs, the
// texts of its choices, and how a tick box reads its setting.
namespace SettingsRules {

// One tab of the window; `tag` is the model's settingsTab value that shows it.
struct Tab {
    int tag;
    const char* english;
    const char* korean;
    // The system symbol the tab is known by on a Mac, drawn here with the
    // icon `lucideIcon(symbol)`.
    const char* symbol;
};
extern const std::array<Tab, 6> tabs;

// The line icon standing in for a system symbol; empty for a symbol the
// window does not use.
std::string_view lucideIcon(std::string_view symbol);

// A tick box shows its setting ticked when nothing is stored or registered
// for the key, so that a switch nobody registered starts on.
bool tickValue(const QVariant& stored);
// A number setting outside any registration reads `fallback`.
int numberValue(const QVariant& stored, int fallback);

// One choice of a picker: the value it stores and its label in the user's
// language.
struct Choice {
    int value;
    std::string label;
};
std::array<Choice, 4> reminderChoices();
std::array<Choice, 4> trashChoices();
std::array<Choice, 4> spaceChoices();
// The index of `value` among `choices`, or -1 when none holds it.
int choiceIndex(const std::array<Choice, 4>& choices, int value);

// The texts the Protection pane shows for a scan mode.
struct ModeText {
    std::string raw;
    std::string picker;
    std::string speed;
    std::string depth;
    std::string purpose;
};
std::array<ModeText, 3> modeTexts();
// Nothing for a stored value that names no mode.
std::optional<ModeText> modeText(const QString& raw);

// The Ignore List pane's own name of a category (its Korean wording is not
// the cleaning screens').
std::string ignoreTitle(IgnoreCategory category);

// "Kelvra Vima for Mac 1.2 (345)"; the same in every language.
std::string aboutLine(const QString& version, const QString& build);

// The consent record with one choice replaced. The reminder is taken from
// the setting the Notifications tab writes, so that re-applying the record
// never turns a reminder back on that the user switched off there.
enum class ConsentChoice { autoUpdate, statistics, reminder };
Consent withChoice(Consent current, bool reminderSetting, ConsentChoice choice, bool on);

// The system settings page of Full Disk Access.
inline constexpr std::string_view fullDiskAccessLink =
    "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?Privacy_AllFiles";

// The maker's pages the General pane links to; set per build.
inline constexpr std::string_view privacyPage = "https://kelvravima.app/privacy";
inline constexpr std::string_view helpPage = "https://kelvravima.app/help";
inline constexpr std::string_view supportMail = "support@kelvravima.app";

}  // namespace SettingsRules
