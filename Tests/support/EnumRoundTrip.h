#pragma once

#include <optional>
#include <set>
#include <string_view>

#include <gtest/gtest.h>

#include "base/EnumNames.h"

// Every case of E has a raw name that `parse` turns back into the same case.
template <typename E, typename Parse>
void expectNamesRoundTrip(Parse parse) {
    for (E value : Enums::allCases<E>()) {
        const std::string_view raw = name(value);
        EXPECT_FALSE(raw.empty()) << static_cast<int>(value);
        EXPECT_EQ(parse(raw), std::optional<E>(value)) << raw;
    }
}

// Every case's text (a title, a label) is there and differs from the others'.
template <typename E, typename Text>
void expectDistinctTexts(Text text) {
    std::set<std::string> seen;
    for (E value : Enums::allCases<E>()) {
        const std::string shown = text(value);
        EXPECT_FALSE(shown.empty()) << name(value);
        EXPECT_TRUE(seen.insert(shown).second) << shown;
    }
}
