/*
 * Finds data in the user's Library left by applications that are no longer installed. find walks a
 * fixed table of Library folders and turns each entry's name into a bundle identifier by dropping
 * the folder's required ending. It keeps only names that pass looksLikeBundleID, and drops those
 * whose identifier, vendor prefix or `known` callback shows an owner. The remaining entries are
 * sized, ticked and grouped by identifier, largest first.
 */
#include "apps/Orphans.h"

#include <algorithm>
#include <optional>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "apps/AppNames.h"
#include "base/FileIO.h"
#include "foundation/Sizer.h"
#include "platform/LaunchServices.h"

namespace fs = std::filesystem;

namespace {

struct Folder {
    const char* name;
    // The ending an entry must have and that is not part of its identifier.
    std::string_view ending;
    LeftoverKind kind;
};

constexpr Folder folders[] = {
    {"Containers", "", LeftoverKind::container},
    {"Application Support", "", LeftoverKind::appSupport},
    {"Caches", "", LeftoverKind::cache},
    {"Preferences", ".plist", LeftoverKind::preferences},
    {"Saved Application State", ".savedState", LeftoverKind::savedState},
};

// Splits on dots and drops empty pieces: "com..foo." gives "com" and "foo", so doubled or trailing
// dots do not add pieces.
std::vector<std::string_view> pieces(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const auto dot = text.find('.');
        const auto piece = text.substr(0, dot);
        if (!piece.empty()) out.push_back(piece);
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return out;
}

bool letterNumberOrHyphen(UChar32 c) {
    if (c == '-' || u_isalpha(c)) return true;
    const auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

namespace Orphans {

bool looksLikeBundleID(std::string_view text) {
    const auto parts = pieces(text);
    if (parts.size() < 3) return false;
    for (std::string_view piece : parts) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(piece.data());
        for (int32_t at = 0; at < int32_t(piece.size());) {
            const bool first = at == 0;
            UChar32 c = 0;
            // U8_NEXT advances `at` and gives a negative code point for malformed UTF-8, which
            // rejects the whole text.
            U8_NEXT(bytes, at, int32_t(piece.size()), c);
            if (c < 0) return false;
            // Characters are tested as the user sees them: an accent written
            // as a mark of its own belongs to the letter before it.
            if (!first && (U_GET_GC_MASK(c) & U_GC_M_MASK)) continue;
            if (!letterNumberOrHyphen(c)) return false;
        }
    }
    // A shared-group identifier is judged by what follows its "group." prefix.
    if (text.starts_with("group.")) text.remove_prefix(6);
    return !AppNames::inAppleNamespace(text);
}

// Empty pieces are skipped, so "com..foo.bar" gives "com.foo"; an identifier with one piece is its
// own prefix.
std::string vendorPrefix(std::string_view bundleID) {
    const auto parts = pieces(bundleID);
    std::string prefix;
    for (std::size_t i = 0; i < parts.size() && i < 2; ++i) {
        if (i) prefix += '.';
        prefix += parts[i];
    }
    return AppNames::lowered(prefix);
}

std::vector<CleanItem> find(const fs::path& home, const std::set<std::string>& installed,
                            const std::function<bool(const std::string&)>& known) {
    // Whole vendor prefixes are compared, so an installed com.foo never
    // shields com.foobar's data.
    std::set<std::string> vendors;
    for (const std::string& id : installed) vendors.insert(vendorPrefix(id));
    const fs::path library = home / "Library";
    std::vector<CleanItem> items;
    for (const Folder& folder : folders) {
        const fs::path dir = library / folder.name;
        const auto names = FileIO::names(dir);
        if (!names) continue;
        for (const std::string& name : *names) {
            // An empty ending matches every name; in Preferences, "com.foo.App.plist" yields the
            // identifier "com.foo.App".
            if (!name.ends_with(folder.ending)) continue;
            const std::string id = name.substr(0, name.size() - folder.ending.size());
            // The exact identifier is compared as written, while the vendor prefix is lower-cased
            // on both sides.
            if (!looksLikeBundleID(id) || installed.contains(id) || vendors.contains(vendorPrefix(id))) continue;
            // An empty `known` callback is not called.
            if (known && known(id)) continue;
            CleanItem item;
            item.path = (dir / name).string();
            item.label = name;
            item.bytes = Sizer::size(dir / name).bytes;
            item.kind = folder.kind;
            item.selectedByDefault = true;
            item.group = id;
            items.push_back(std::move(item));
        }
    }
    // The sort is stable, so equal sizes keep folder order and then listing order.
    std::stable_sort(items.begin(), items.end(),
                     [](const CleanItem& a, const CleanItem& b) { return a.bytes > b.bytes; });
    return items;
}

}  // namespace Orphans

namespace NSWorkspaceIDs {

// Gives false both when the database cannot be asked and when it lists no application.
bool has(const std::string& bundleID) {
    const auto paths = LaunchServices::applications(bundleID);
    return paths && !paths->empty();
}

}  // namespace NSWorkspaceIDs
