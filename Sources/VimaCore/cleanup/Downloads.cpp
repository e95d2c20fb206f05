/*
 * Builds the "downloads" category by listing the visible top-level entries of the home Downloads
 * folder, sizing each one and tagging it with the app named in its quarantine record. Items are
 * then sorted by that app name, and by size within each app, largest first. A Downloads folder
 * named in `leaveOut` gives an empty category with `leftOut` set. A Downloads folder reached
 * through a link gives an empty category whose `unreadable` flag says whether the folder exists.
 * Nothing is ticked.
 */
#include <sys/stat.h>

#include <unicode/unistr.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/FileIO.h"
#include "cleanup/ClutterScanner.h"
#include "cleanup/ScanSupport.h"
#include "foundation/Localization.h"
#include "foundation/SafetyGuard.h"
#include "foundation/Sizer.h"
#include "platform/ExtendedAttributes.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view downloadsId = "downloads";
constexpr std::string_view downloadsFolder = "Downloads";
constexpr std::string_view downloadsTitleEn = "Downloads";
constexpr std::string_view downloadsTitleKo = "다운로드";
constexpr std::string_view downloadsDetailEn = "Everything in Downloads, by the app it came from. Nothing is ticked.";
constexpr std::string_view downloadsDetailKo = "다운로드 폴더의 모든 것을 받은 앱별로 보여 줍니다. 아무것도 선택하지 않습니다.";
constexpr std::string_view otherEn = "Other";
constexpr std::string_view otherKo = "기타";

constexpr std::string_view quarantineAttribute = "com.apple.quarantine";

// Tried in order: an agent name containing the first text, in any letter
// case, is shown as the second.
struct KnownAgent {
    std::string_view contains;
    std::string_view source;
};
// The order matters because the first match wins. For example, an agent "Google Chrome Helper"
// case-folds to contain "chrome" and is shown as "Google Chrome". An agent matching none of these
// is shown as written.
constexpr KnownAgent knownAgents[] = {
    {"Safari", "Safari"},
    {"Chrome", "Google Chrome"},
    {"Slack", "Slack"},
};

using Date = ClutterScanner::Date;

std::optional<Date> accessDate(const fs::path& entry) {
    struct stat st {};
    // lstat reads a link's own times rather than its target's, so a linked download reports when
    // the link itself was accessed.
    if (::lstat(entry.c_str(), &st) != 0) return std::nullopt;
    return FileIO::date(st.st_atim);
}

// The visible top-level entries of a folder, in name order; none when it
// cannot be listed.
std::vector<fs::path> visibleEntries(const fs::path& folder) {
    std::vector<std::string> names = FileIO::names(folder).value_or(std::vector<std::string>{});
    // Drops dot-names such as ".DS_Store", so hidden entries never become items.
    std::erase_if(names, [](const std::string& name) { return name.starts_with('.'); });
    std::sort(names.begin(), names.end());
    std::vector<fs::path> entries;
    for (const std::string& name : names) entries.push_back(folder / name);
    return entries;
}

// foldCase changes the string it is called on, so it works on a copy and leaves the caller's text
// unchanged.
icu::UnicodeString folded(const icu::UnicodeString& text) {
    icu::UnicodeString copy = text;
    return copy.foldCase();
}

}  // namespace

std::string ClutterScanner::source(const fs::path& file) {
    std::optional<std::string> record = ExtendedAttributes::read(file, quarantineAttribute);
    if (!record) return T(otherEn, otherKo);
    // Invalid UTF-8 turns into replacement characters on the way through.
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(*record);
    // flags;time stamp;agent name;identifier
    icu::UnicodeString agent;
    // The agent is the third field of the record. For example, "0081;1234;Safari;X" gives first=4,
    // second=9 and third=16, so the agent is the text from 10 up to 16, which is "Safari". With
    // fewer than two semicolons, the agent stays empty.
    int32_t first = text.indexOf(u';');
    int32_t second = first < 0 ? -1 : text.indexOf(u';', first + 1);
    if (second >= 0) {
        int32_t third = text.indexOf(u';', second + 1);
        // When no third semicolon follows, the agent runs to the end of the record.
        agent = text.tempSubStringBetween(second + 1, third < 0 ? text.length() : third);
    }
    icu::UnicodeString foldedAgent = folded(agent);
    for (const KnownAgent& known : knownAgents) {
        icu::UnicodeString needle = folded(icu::UnicodeString::fromUTF8(known.contains));
        if (foldedAgent.indexOf(needle) >= 0) return std::string(known.source);
    }
    // Checked only after the known agents; an empty folded agent matches none of them, so it falls
    // through to here.
    if (agent.isEmpty()) return T(otherEn, otherKo);
    std::string name;
    agent.toUTF8String(name);
    return name;
}

CacheCategory ClutterScanner::downloads() const {
    CacheCategory category;
    category.id = std::string(downloadsId);
    category.title = T(downloadsTitleEn, downloadsTitleKo);
    category.detail = T(downloadsDetailEn, downloadsDetailKo);
    // The left-out name is reported back, so the caller can tell the user why the category is
    // empty rather than showing it as clean.
    if (leaveOut.contains(std::string(downloadsFolder))) {
        category.leftOut = {std::string(downloadsFolder)};
        return category;
    }
    const fs::path folder = home / downloadsFolder;
    // Reached through a link in the home folder, Downloads shows what the
    // Trash manager would refuse to touch: the category says it holds more.
    if (SafetyGuard(home, {}).reachedThroughLink(folder / "")) {
        // The flag is true only when something exists there, so a missing Downloads folder is not
        // reported as hidden.
        category.unreadable = ScanSupport::exists(folder);
        return category;
    }
    for (const fs::path& entry : visibleEntries(folder)) {
        const SizeResult size = Sizer::size(entry);
        // A mounted disk image or folder is not a download to throw away.
        if (size.crossesMount) continue;
        CleanItem item;
        item.path = entry.string();
        item.label = entry.filename().string();
        item.bytes = size.bytes;
        item.kind = LeftoverKind::other;
        item.selectedByDefault = false;
        item.group = source(entry);
        item.lastUsed = accessDate(entry);
        category.items.push_back(std::move(item));
    }
    // The sort is stable, so entries of equal app and size keep their name order. Every item's
    // group was set above, so dereferencing it is sound. App names compare byte-wise, and that
    // includes the translated "Other".
    std::stable_sort(category.items.begin(), category.items.end(), [](const CleanItem& a, const CleanItem& b) {
        const std::string& ga = *a.group;
        const std::string& gb = *b.group;
        if (ga != gb) return ga < gb;
        return a.bytes > b.bytes;
    });
    return category;
}
