/*
 * Answers questions about one installed application from its recorded fields: whether its
 * executable lacks a 64-bit architecture, which vendor its bundle identifier names, and whether
 * its last use is older than a given span. ICU does the case mapping of the vendor's name, in the
 * root locale so the result does not vary with the user's language.
 */
#include "apps/AppInfo.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

// Empty pieces are dropped, so "com..foo." gives {"com", "foo"}; the loop runs while start is at
// most size() so that a last piece with no separator after it is kept.
std::vector<std::string> pieces(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Words are what lies between white space: the first letter of each goes to
// title case and the rest to lower case, so "my-company" gives "My-company".
std::string capitalised(const std::string& text) {
    icu::UnicodeString in = icu::UnicodeString::fromUTF8(text);
    icu::UnicodeString out;
    bool wordStart = true;
    for (int32_t i = 0; i < in.length();) {
        UChar32 c = in.char32At(i);
        int32_t next = in.moveIndex32(i, 1);
        if (u_isUWhiteSpace(c)) {
            out.append(c);
            wordStart = true;
        } else {
            icu::UnicodeString one(in, i, next - i);
            if (wordStart)
                one.toTitle(nullptr, icu::Locale::getRoot(), U_TITLECASE_NO_BREAK_ADJUSTMENT);
            else
                one.toLower(icu::Locale::getRoot());
            out.append(one);
            wordStart = false;
        }
        i = next;
    }
    std::string result;
    out.toUTF8String(result);
    return result;
}

}  // namespace

bool AppInfo::is32Bit() const {
    if (archs.empty()) return false;
    return std::none_of(archs.begin(), archs.end(),
                        [](std::int32_t a) { return a == CpuType::x86_64 || a == CpuType::arm64; });
}

std::string AppInfo::vendor() const {
    auto parts = pieces(bundleID, '.');
    if (parts.size() < 3) return bundleID;
    return capitalised(parts[1]);
}

bool AppInfo::isUnused(std::chrono::system_clock::time_point now, int months) const {
    if (!lastUsed) return false;
    // A month counts as 30 days: months 6 puts the cutoff 15,552,000 seconds before now, and a
    // last use exactly at the cutoff is not unused.
    return *lastUsed < now - std::chrono::seconds(std::int64_t(months) * 30 * 86'400);
}
