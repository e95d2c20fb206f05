/*
 * Holds the settings window's fixed data and small rules: the tab list, the symbol-to-icon table,
 * the scan mode wording and the picker choices, each turned into the user's language through `T`
 * when asked for. The picker helpers return four-entry arrays, and `choiceIndex` maps a stored
 * number back to a position among them. `tickValue` and `numberValue` turn raw stored variants
 * into what a control shows. `withChoice` builds the consent record that one switch changes.
 */
#include "screens/settings/SettingsRules.h"

#include <utility>

#include "foundation/Localization.h"

namespace SettingsRules {

// Each tag equals the tab's position in the array, from 0 to 5, so a tab can be found by its tag
// or by its index.
const std::array<Tab, 6> tabs = {{
    {0, "General", "일반", "gearshape"},
    {1, "Scan", "스캔", "desktopcomputer"},
    {2, "Notifications", "알림", "bell"},
    {3, "Menu", "메뉴", "menubar.rectangle"},
    {4, "Protection", "보호", "hand.raised"},
    {5, "Ignore List", "예외 목록", "nosign"},
}};

namespace {

// The system symbols the settings window names, and the line icon drawn for
// each: no system artwork is shipped.
constexpr std::pair<std::string_view, std::string_view> symbolIcons[] = {
    {"gearshape", "settings"},
    {"desktopcomputer", "monitor"},
    {"bell", "bell"},
    {"menubar.rectangle", "panel-top"},
    {"hand.raised", "hand"},
    {"nosign", "ban"},
    {"exclamationmark.triangle.fill", "triangle-alert"},
};

// One scan mode's stored value (`raw`) and its English and Korean texts for the picker, speed,
// depth and purpose; `modeTexts` reads the rows in this order.
struct ModeRow {
    const char* raw;
    const char* pickerEn;
    const char* pickerKo;
    const char* speedEn;
    const char* speedKo;
    const char* depthEn;
    const char* depthKo;
    const char* purposeEn;
    const char* purposeKo;
};

// The pane's own descriptions; the threat scan keeps its own wording for
// its result pages.
constexpr ModeRow modeRows[] = {
    {"quick", "Quick Scan", "빠른 스캔", "Fastest", "가장 빠름", "Surface-level", "표면",
     "Looks where Mac malware usually settles: Application Support folders and Downloads. For a quick daily check.",
     "맥 악성코드가 주로 자리 잡는 곳(Application Support 폴더, 다운로드)만 봅니다. 매일 가볍게 확인할 때 씁니다."},
    {"balanced", "Balanced Scan", "균형 스캔", "Moderate", "보통", "Intermediate", "중간",
     "Adds the Library folders and every app. For a regular check that does not take long.",
     "라이브러리 폴더와 모든 앱까지 봅니다. 오래 걸리지 않는 정기 점검에 씁니다."},
    {"deep", "Deep Scan", "정밀한 스캔", "Slowest", "가장 느림", "Comprehensive", "종합적",
     "Goes through the whole system, every file and folder you own included. For when something looks wrong or you "
     "want the strongest check.",
     "시스템 전체를 내 모든 파일과 폴더까지 꼼꼼히 봅니다. 수상한 낌새가 있거나 가장 강한 점검이 필요할 때 씁니다."},
};

// Labels are built as the number followed by " GB", so 5 gives "5 GB" in every language.
std::array<Choice, 4> gigabytes(int a, int b, int c, int d) {
    auto label = [](int n) { return std::to_string(n) + " GB"; };
    return {{{a, label(a)}, {b, label(b)}, {c, label(c)}, {d, label(d)}}};
}

}  // namespace

// A linear search of the table; the first matching symbol wins, and an unknown symbol gives an
// empty view.
std::string_view lucideIcon(std::string_view symbol) {
    for (const auto& [apple, lucide] : symbolIcons)
        if (apple == symbol) return lucide;
    return {};
}

// An invalid variant (nothing stored) reads as ticked; any stored value goes through `toBool`.
bool tickValue(const QVariant& stored) { return stored.isValid() ? stored.toBool() : true; }

// `ok` stays false when the stored variant does not convert to an int, for example when nothing is
// stored, and then `fallback` is returned in place of the 0 `toInt` gives.
int numberValue(const QVariant& stored, int fallback) {
    bool ok = false;
    const int value = stored.toInt(&ok);
    return ok ? value : fallback;
}

std::array<Choice, 4> reminderChoices() {
    return {{{3, T("Every 3 days", "3일마다")},
             {7, T("Weekly", "매주")},
             {14, T("Every 2 weeks", "2주마다")},
             {30, T("Monthly", "매월")}}};
}

std::array<Choice, 4> trashChoices() { return gigabytes(1, 2, 5, 10); }

std::array<Choice, 4> spaceChoices() { return gigabytes(20, 50, 100, 200); }

// Returns the first match, so with duplicate values the lower index wins.
int choiceIndex(const std::array<Choice, 4>& choices, int value) {
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].value == value) return int(i);
    return -1;
}

// Rebuilt on each call, so the texts follow the language `T` picks at that moment.
std::array<ModeText, 3> modeTexts() {
    std::array<ModeText, 3> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const ModeRow& row = modeRows[i];
        texts[i] = {row.raw, T(row.pickerEn, row.pickerKo), T(row.speedEn, row.speedKo), T(row.depthEn, row.depthKo),
                    T(row.purposeEn, row.purposeKo)};
    }
    return texts;
}

// Builds all three texts and compares `raw` with each stored value exactly; "Quick" does not match
// "quick".
std::optional<ModeText> modeText(const QString& raw) {
    for (const ModeText& text : modeTexts())
        if (raw.toStdString() == text.raw) return text;
    return std::nullopt;
}

// The list's own names happen to be the ignore list's titles.
std::string ignoreTitle(IgnoreCategory category) { return IgnoreCategories::title(category); }

// An empty version reads "dev" and an empty build reads "0", so two empty inputs end the line in
// "dev (0)".
std::string aboutLine(const QString& version, const QString& build) {
    return "Kelvra Vima for Mac " + (version.isEmpty() ? std::string("dev") : version.toStdString()) + " (" +
           (build.isEmpty() ? std::string("0") : build.toStdString()) + ")";
}

// The reminder is set from the Notifications setting first, so a change to auto-update or
// statistics carries that setting; only the reminder choice then overrides it with `on`.
Consent withChoice(Consent current, bool reminderSetting, ConsentChoice choice, bool on) {
    current.smartVimaReminder = reminderSetting;
    switch (choice) {
        case ConsentChoice::autoUpdate:
            current.autoUpdate = on;
            break;
        case ConsentChoice::statistics:
            current.statistics = on;
            break;
        case ConsentChoice::reminder:
            current.smartVimaReminder = on;
            break;
    }
    return current;
}

}  // namespace SettingsRules
