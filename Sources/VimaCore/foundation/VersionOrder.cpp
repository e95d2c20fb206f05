/*
 * Orders names so that digit runs count by value: numericCompare walks both names in step, passes
 * each pair of digit runs to compareNumbers and compares other bytes as unsigned, and versionLess
 * breaks its ties by byte order.
 */
#include "foundation/VersionOrder.h"

#include <cctype>

namespace {

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// -1, 0 or 1 for two runs of digits by value, without overflow.
int compareNumbers(std::string_view a, std::string_view b) {
    auto trim = [](std::string_view s) {
        std::size_t i = 0;
        while (i + 1 < s.size() && s[i] == '0') ++i;
        return s.substr(i);
    };
    a = trim(a);
    b = trim(b);
    // Without leading zeros, a longer run is the larger ("100" over "99"); runs of equal length
    // compare as text.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int numericCompare(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            if (int c = compareNumbers(a.substr(i, ei - i), b.substr(j, ej - j)); c != 0) return c;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
            ++i;
            ++j;
        }
    }
    // Equal up to here: the name with characters left sorts after.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool versionLess(std::string_view a, std::string_view b) {
    if (int c = numericCompare(a, b); c != 0) return c < 0;
    return a < b;
}
