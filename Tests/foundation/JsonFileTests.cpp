#include "foundation/JsonFile.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "fixtures/FakeHome.h"

using nlohmann::json;

namespace {

TEST(JsonFile, IntegersAreWholeNumbersWithinSixtyFourBitsAndNeverWrap) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"-5", -5},
        {"7.0", 7},
        {"7e0", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"9223372036854775808.0", std::nullopt},
        {"1e300", std::nullopt},
        {"7.5", std::nullopt},
        {"\"7\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonFile::integer(json::parse(c.text)), c.value) << c.text;
}

TEST(JsonFile, TextIsAStringUnderTheKeyOfAnObject) {
    struct Case {
        const char* document;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {R"({"name": "Tool"})", "Tool"},
        {R"({"name": ""})", ""},
        {R"({"other": "Tool"})", std::nullopt},
        {R"({"name": 7})", std::nullopt},
        {R"({"name": null})", std::nullopt},
        {R"(["name"])", std::nullopt},
        {R"("name")", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonFile::text(json::parse(c.document), "name"), c.text) << c.document;
}

// A file's name is any bytes: each that is not part of UTF-8 is written as
// the lone surrogate \udcXX, so that the text reads back as the same bytes
// (and a reader that decodes such escapes back to bytes, as Python's
// "surrogateescape" does, gets them too). The mark used on the way never
// shows, also where a name holds it itself.
TEST(JsonFile, TextThatIsNotUtf8KeepsItsBytes) {
    struct Case {
        std::string text;
        std::string written;  // between the quotes
    };
    const Case cases[] = {
        {"/Users/a/caf\xe9", R"(/Users/a/caf\udce9)"},
        {"inv\xff.pdf", R"(inv\udcff.pdf)"},
        {"/Users/a/café", "/Users/a/café"},
        {"\xe2\x82", R"(\udce2\udc82)"},                   // cut short
        {"\xc0\xaf", R"(\udcc0\udcaf)"},                   // overlong
        {"\xed\xa0\x80", R"(\udced\udca0\udc80)"},         // a surrogate's own bytes
        {"\xf4\x90\x80\x80", R"(\udcf4\udc90\udc80\udc80)"},  // past U+10FFFF
        {"\xef\xb7\x90", "\xef\xb7\x90"},                   // U+FDD0 itself
        {"\xef\xb7\x90" "ff\xff", "\xef\xb7\x90" R"(ff\udcff)"},
        {"a\"b\\c\n", R"(a\"b\\c\n)"},
    };
    FakeHome home;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const json document = {{c.text, c.text}};
        const std::string quoted = "\"" + c.written + "\"";
        EXPECT_EQ(JsonFile::encode(document), "{" + quoted + ":" + quoted + "}");
        EXPECT_EQ(JsonFile::encode(document, 2), "{\n  " + quoted + ": " + quoted + "\n}");
        json back;
        ASSERT_TRUE(JsonFile::parse(*JsonFile::encode(document), back));
        EXPECT_EQ(back, document);
        const auto file = home.path("store.json");
        ASSERT_TRUE(JsonFile::write(file, document));
        ASSERT_TRUE(JsonFile::read(file, back));
        EXPECT_EQ(back, document);
    }
    // What goes to a web service stays strict UTF-8.
    EXPECT_EQ(JsonFile::encodeUtf8(json{{"path", "/Users/a/caf\xe9"}}), std::nullopt);
    EXPECT_EQ(JsonFile::encodeUtf8(json{{"path", "/Users/a/café"}, {"n", 1}}), "{\"n\":1,\"path\":\"/Users/a/café\"}");
    EXPECT_EQ(JsonFile::display(json{{"path", "/Users/a/caf\xe9"}}), "{\"path\":\"/Users/a/caf\xef\xbf\xbd\"}");
}

// Escapes as others write them: only a lone \udc80-\udcff stands for a byte.
TEST(JsonFile, EscapedBytesReadAsTheBytes) {
    struct Case {
        const char* text;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {R"("\udcff\uDC80")", "\xff\x80"},
        {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
        {R"("\ud800\udc80")", "\xf0\x90\x82\x80"},
        {R"("\ufdd0\uFDD0ff")", "\xef\xb7\x90\xef\xb7\x90" "ff"},
        {R"("\\udcff")", R"(\udcff)"},
        {R"("\udc41")", std::nullopt},
        {R"("\ud800")", std::nullopt},
    };
    for (const Case& c : cases) {
        json document;
        EXPECT_EQ(JsonFile::parse(c.text, document), c.value.has_value()) << c.text;
        if (c.value) EXPECT_EQ(document, json(*c.value)) << c.text;
    }
    json object;
    ASSERT_TRUE(JsonFile::parse(R"({"\udcff": ["\udcfe"]})", object));
    EXPECT_EQ(object, (json{{"\xff", json::array({"\xfe"})}}));
}

// A list of many small objects, as a browser's list of add-ons holds, is
// read in time that grows with its length alone.
TEST(JsonFile, AListOfManyObjectsIsReadWhole) {
    constexpr std::size_t kObjects = 200'000;
    std::string text = "[";
    for (std::size_t i = 0; i < kObjects; ++i)
        text += (i ? "," : "") + std::string(R"({"id":")") + std::to_string(i) + R"(","type":"extension"})";
    text += "]";
    json document;
    ASSERT_TRUE(JsonFile::parse(text, document));
    ASSERT_EQ(document.size(), kObjects);
    EXPECT_EQ(document.back(), (json{{"id", std::to_string(kObjects - 1)}, {"type", "extension"}}));
    // Its values, keys and objects together still count against the bound.
    EXPECT_FALSE(JsonFile::parse(text, document, {64, 5 * kObjects, std::nullopt}));
}

TEST(JsonFile, ReadingStopsAtTheBoundsBeforeTheDocumentIsBuilt) {
    const auto parses = [](const std::string& text, const JsonFile::Bounds& bounds) {
        json document;
        return JsonFile::parse(text, document, bounds);
    };
    const JsonFile::Bounds small{4, 10, std::nullopt};
    EXPECT_TRUE(parses("[[[[1]]]]", small));
    EXPECT_FALSE(parses("[[[[[1]]]]]", small));
    EXPECT_TRUE(parses("[1,2,3,4,5,6,7,8,9]", small));
    EXPECT_FALSE(parses("[1,2,3,4,5,6,7,8,9,10]", small));
    EXPECT_FALSE(parses(R"({"a":1,"b":2,"c":3,"d":4,"e":5})", small));
    EXPECT_FALSE(parses("[1,", small));

    // Fifteen megabytes of brackets: refused at the first level too many.
    EXPECT_FALSE(parses(std::string(15u << 20, '['), {}));

    // A long document whose time is up is given up part way.
    const std::string longList = json(std::vector<int>(100000, 1)).dump();
    EXPECT_TRUE(parses(longList, {}));
    EXPECT_FALSE(parses(longList, {64, SIZE_MAX, std::chrono::steady_clock::now()}));

    FakeHome home;
    json document;
    EXPECT_FALSE(JsonFile::read(home.text("deep.json", std::string(100, '[') + std::string(100, ']')), document));
    EXPECT_TRUE(JsonFile::read(home.text("flat.json", "[[1]]"), document));
    EXPECT_EQ(document, json::parse("[[1]]"));
}

}  // namespace
