/*
 * Checks that every Place and AppSection converts to its name and back, that name lookup is
 * case-sensitive and rejects unknown names, and that each place has a title and an icon, with a
 * few values pinned.
 */
#include "model/Place.h"

#include <gtest/gtest.h>

#include "base/EnumNames.h"

namespace {

TEST(Place, NamesTitlesAndIcons) {
    for (Place p : Enums::allCases<Place>()) {
        EXPECT_EQ(place(name(p)), p);
        EXPECT_FALSE(title(p).empty());
        EXPECT_FALSE(icon(p).empty());
    }
    EXPECT_EQ(place("spaceLens"), Place::spaceLens);
    EXPECT_EQ(place("Spacelens"), std::nullopt);
    EXPECT_EQ(title(Place::overview), "Smart Vima");
    EXPECT_EQ(title(Place::spaceLens), "Durer Oded");
    EXPECT_EQ(icon(Place::activity), "chart-line");
    for (AppSection s : Enums::allCases<AppSection>()) EXPECT_EQ(appSection(name(s)), s);
    EXPECT_EQ(appSection("apps"), std::nullopt);
}

}  // namespace
