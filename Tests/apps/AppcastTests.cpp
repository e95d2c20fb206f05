/*
 * Tests Appcast::latest() on whole feeds, on truncated or hostile documents, and on the version
 * comparison that decides which item is newest. feed() wraps items in an RSS channel with the
 * sparkle namespace, and each case names the rule it checks.
 */
#include "apps/Appcast.h"

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print an AppcastItem in failure messages; it is declared outside the anonymous
// namespace so it sits beside AppcastItem where gtest can find it.
void PrintTo(const AppcastItem& item, std::ostream* out) {
    *out << "{" << item.version << ", " << item.url << ", " << item.notes << "}";
}

namespace {

std::string feed(const std::string& items) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel><title>Editor</title>)" +
           items + "</channel></rss>";
}

// An expectation of nullopt means the document yields no item at all.
struct Case {
    const char* name;
    std::string document;
    std::optional<AppcastItem> latest;
};

// Within an item, the latest short version seen replaces earlier ones and a blank one is ignored,
// while a plain version fills in only when none is set. Across items, only the strictly newest
// replaces the item held, so ties keep the first. Items finished before a break in the document
// still count.
const Case cases[] = {
    {"attributes of the enclosure",
     feed(R"(<item><description>Faster</description>
             <enclosure url="https://example.com/e-2.1.zip" sparkle:shortVersionString="2.1" sparkle:version="210"/></item>)"),
     AppcastItem{"2.1", "https://example.com/e-2.1.zip", "Faster"}},
    {"version only as an element",
     feed(R"(<item><sparkle:version> 3.0 </sparkle:version><enclosure url="https://example.com/e.zip"/></item>)"),
     AppcastItem{"3.0", "https://example.com/e.zip", ""}},
    {"a later short version replaces one set before",
     feed(R"(<item><sparkle:shortVersionString>1.0</sparkle:shortVersionString>
             <enclosure url="u" sparkle:shortVersionString="1.5"/></item>)"),
     AppcastItem{"1.5", "u", ""}},
    {"a short version element after the enclosure wins",
     feed(R"(<item><enclosure url="u" sparkle:shortVersionString="1.5"/>
             <sparkle:shortVersionString>1.6</sparkle:shortVersionString></item>)"),
     AppcastItem{"1.6", "u", ""}},
    {"a version counts only while none is set",
     feed(R"(<item><sparkle:shortVersionString>4.2</sparkle:shortVersionString>
             <sparkle:version>420</sparkle:version><enclosure url="u" sparkle:version="999"/></item>)"),
     AppcastItem{"4.2", "u", ""}},
    {"an empty short version element keeps the version",
     feed(R"(<item><sparkle:version>7</sparkle:version><sparkle:shortVersionString> </sparkle:shortVersionString></item>)"),
     AppcastItem{"7", "", ""}},
    {"the newest item wins",
     feed(R"(<item><enclosure url="a" sparkle:version="1.9"/></item>
             <item><enclosure url="b" sparkle:version="1.10"/></item>
             <item><enclosure url="c" sparkle:version="1.2"/></item>)"),
     AppcastItem{"1.10", "b", ""}},
    {"of equal versions the first wins",
     feed(R"(<item><enclosure url="first" sparkle:version="2.0"/></item>
             <item><enclosure url="second" sparkle:version="2.0.0"/></item>)"),
     AppcastItem{"2.0", "first", ""}},
    {"an item without a version is ignored",
     feed(R"(<item><enclosure url="a" sparkle:version="1.0"/></item><item><enclosure url="b"/></item>)"),
     AppcastItem{"1.0", "a", ""}},
    {"notes in a character data block, trimmed",
     feed(R"(<item><description><![CDATA[
              <p>Fixes CVE-2024-1</p> ]]></description><enclosure url="a" sparkle:version="1"/></item>)"),
     AppcastItem{"1", "a", "<p>Fixes CVE-2024-1</p>"}},
    {"a version outside an item is not read",
     feed(R"(<sparkle:version>9</sparkle:version><enclosure url="x" sparkle:version="9"/><item><sparkle:version>1</sparkle:version></item>)"),
     AppcastItem{"1", "", ""}},
    {"broken after complete items keeps them",
     R"(<rss><channel><item><enclosure url="a" sparkle:version="1.0"/></item><item><sparkle:version>5.)",
     AppcastItem{"1.0", "a", ""}},
    {"an item whose end tag arrived before the break counts",
     R"(<rss><channel><item><sparkle:version>2.0</sparkle:version></item>  <!-- </channel> )",
     AppcastItem{"2.0", "", ""}},
    {"a last item cut inside its enclosure does not count",
     R"(<rss><channel><item><sparkle:version>1</sparkle:version></item><item><enclosure url="b" sparkle:version="9"/)",
     AppcastItem{"1", "", ""}},
    {"a cut comment holding an end tag does not finish the item",
     R"(<rss><channel><item><sparkle:version>1</sparkle:version></item><item><sparkle:version>9</sparkle:version><!-- </item> )",
     AppcastItem{"1", "", ""}},
    {"invalid bytes become replacement characters",
     feed("<item><sparkle:version>1.0</sparkle:version><description>caf\xE9</description></item>"),
     AppcastItem{"1.0", "", "caf\xEF\xBF\xBD"}},
    {"not XML", "{\"version\": \"9.9\"}", std::nullopt},
    {"empty", "", std::nullopt},
    {"no items", feed(""), std::nullopt},
};

TEST(Appcast, ReadsTheNewestItemInDocumentOrder) {
    for (const auto& c : cases) EXPECT_EQ(Appcast::latest(c.document), c.latest) << c.name;
}

// Once items are read, 100,000 unclosed elements after them do not stop the result. Among 20,000
// items, "1.19999" is newest because the parts compare as numbers.
TEST(Appcast, DeepNestingAndManyItemsAreRead) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    EXPECT_EQ(Appcast::latest(feed("<item><sparkle:version>1</sparkle:version></item>") + deep), (AppcastItem{"1", "", ""}));

    std::string many;
    for (int i = 0; i < 20000; ++i) many += "<item><enclosure url=\"u\" sparkle:version=\"1." + std::to_string(i) + "\"/></item>";
    EXPECT_EQ(Appcast::latest(feed(many)), (AppcastItem{"1.19999", "u", ""}));
}

// A second item with version 2 and 200,000 nested descriptions around 1 MiB of text must not
// count, so the reading stops before that item closes and the first item stands.
TEST(Appcast, TextReadAgainByManyNestedEndsStopsTheReading) {
    const std::size_t depth = 200000;
    std::string hostile = "<item><sparkle:version>2</sparkle:version>";
    for (std::size_t i = 0; i < depth; ++i) hostile += "<description>";
    hostile += std::string(1u << 20, 'x');
    for (std::size_t i = 0; i < depth; ++i) hostile += "y</description>";
    hostile += "</item>";
    EXPECT_EQ(Appcast::latest(feed("<item><sparkle:version>1</sparkle:version></item>" + hostile)),
              (AppcastItem{"1", "", ""}));
}

// Parts compare numerically, with missing parts taken as zero, so "2.0.0" equals "2.0" and "1.10"
// beats "1.9". The equal-versions case also shows that "1.0 (5)" does not beat "1.0 (4)", and an
// empty version never supersedes.
TEST(Appcast, ReleasesSupersedeOnlyWhenStrictlyNewer) {
    struct Case { const char* version; const char* other; bool supersedes; };
    const Case cases[] = {
        {"1.10", "1.9", true},
        {"2.0.0", "2.0", false},
        {"2.0", "2.0.1", false},
        {"201", "200", true},
        {"1.0 (5)", "1.0 (4)", false},
        {"1.0.0.0.1", "1", true},
        {"1", "1.0.0.0.1", false},
        {"", "0.0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Appcast::supersedes(c.version, c.other), c.supersedes) << c.version << " vs " << c.other;
}

}  // namespace
