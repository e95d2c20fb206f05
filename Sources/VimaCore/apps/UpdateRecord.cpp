/*
 * Judges release notes for security words and orders updates, security fixes first.
 */
#include "apps/UpdateRecord.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<std::string_view, 3> kSecurityWords = {"security", "vulnerab", "cve-"};

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

namespace Updates {

bool vital(std::string_view notes) {
    std::string lower(notes);
    // Only ASCII letters are lowered, so "Fixes a VULNERABILITY" matches "vulnerab".
    std::transform(lower.begin(), lower.end(), lower.begin(), lowered);
    return std::any_of(kSecurityWords.begin(), kSecurityWords.end(),
                       [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

void sort(std::vector<AppUpdate>& updates) {
    std::stable_sort(updates.begin(), updates.end(), [](const AppUpdate& a, const AppUpdate& b) {
        // A vital update sorts before a plain one whatever the names.
        if (a.vital != b.vital) return a.vital;
        return a.name < b.name;
    });
}

}  // namespace Updates
