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

TEST(JsonFile, TextThatIsNotUtf8IsNeverEncodedAsAnotherText) {
    const json bad = {{"path", "/Users/a/caf\xe9"}};
    EXPECT_EQ(JsonFile::encode(bad), std::nullopt);
    EXPECT_EQ(JsonFile::display(bad), "{\"path\":\"/Users/a/caf\xef\xbf\xbd\"}");
    EXPECT_EQ(JsonFile::encode(json{{"path", "/Users/a/café"}, {"n", 1}}), "{\"n\":1,\"path\":\"/Users/a/café\"}");

    FakeHome home;
    const auto file = home.text("store.json", "[1]");
    EXPECT_FALSE(JsonFile::write(file, bad));
    EXPECT_EQ(FileIO::read(file), "[1]");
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
