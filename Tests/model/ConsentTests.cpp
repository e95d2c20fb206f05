/*
 * Checks Consent's JSON form, its strict decoding, and its round trip through Settings, including
 * a stored value that is left untouched when it cannot be read back. The record's four choices map
 * to the keys menuAtLogin, autoUpdate, smartVimaReminder and statistics, in constructor order.
 */
#include "model/Consent.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fixtures/ScratchFolder.h"
#include "model/Settings.h"

namespace {

TEST(Consent, TheRecordHoldsExactlyTheFourChoicesAsBooleans) {
    const Consent consent{true, false, true, false};
    // Compared as parsed JSON, so key order in the encoded text does not matter here.
    const auto json = nlohmann::json::parse(consent.json());
    EXPECT_EQ(json, nlohmann::json::parse(
                        R"({"menuAtLogin":true,"autoUpdate":false,"smartVimaReminder":true,"statistics":false})"));
    // The plain encoder: one line, no indentation.
    EXPECT_EQ(consent.json().find('\n'), std::string::npos);
    EXPECT_EQ(consent.json().find(' '), std::string::npos);
}

TEST(Consent, DecodesOnlyCompleteRecordsOfBooleans) {
    struct Case {
        const char* json;
        std::optional<Consent> expected;
    };
    // Extra keys and any key order are accepted. A missing choice, a number or string in place of
    // a boolean, a top-level array, text that is not JSON and the empty string all decode to
    // nothing.
    const Case cases[] = {
        {R"({"menuAtLogin":true,"autoUpdate":true,"smartVimaReminder":false,"statistics":true})",
         Consent{true, true, false, true}},
        {R"({"statistics":false,"smartVimaReminder":true,"autoUpdate":false,"menuAtLogin":false,"later":3})",
         Consent{false, false, true, false}},
        {R"({"menuAtLogin":true,"autoUpdate":true,"smartVimaReminder":false})", std::nullopt},
        {R"({"menuAtLogin":1,"autoUpdate":true,"smartVimaReminder":false,"statistics":true})", std::nullopt},
        {R"({"menuAtLogin":"true","autoUpdate":true,"smartVimaReminder":false,"statistics":true})", std::nullopt},
        {R"([true,true,true,true])", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Consent::decode(c.json), c.expected) << c.json;
}

TEST(Consent, SavingAndLoadingGiveAnEqualValue) {
    ScratchFolder folder{"consent"};
    auto settings = Settings::file(QString::fromStdString((folder / "settings.ini").string()));
    // A settings file with no consent record loads as nullopt.
    EXPECT_EQ(Consent::load(*settings), std::nullopt);
    for (const Consent& consent : {Consent{true, false, true, false}, Consent{false, true, false, true}}) {
        consent.save(*settings);
        // A second Settings object is opened directly on the same ini file, so the value must come
        // back through the file rather than through the object that saved it.
        Settings again(std::make_shared<QSettings>(QString::fromStdString((folder / "settings.ini").string()),
                                                   QSettings::IniFormat));
        EXPECT_EQ(Consent::load(again), consent);
    }
}

TEST(Consent, ARecordThatIsNotDataOrDoesNotDecodeLoadsAsNothingAndStays) {
    ScratchFolder folder{"consent"};
    auto settings = Settings::file(QString::fromStdString((folder / "settings.ini").string()));
    // An incomplete record is refused but stays stored byte for byte. A plain boolean stored under
    // the same key also loads as nothing.
    settings->set("consent", QByteArray(R"({"menuAtLogin":true})"));
    EXPECT_EQ(Consent::load(*settings), std::nullopt);
    EXPECT_EQ(settings->value("consent").toByteArray(), QByteArray(R"({"menuAtLogin":true})"));
    settings->set("consent", true);
    EXPECT_EQ(Consent::load(*settings), std::nullopt);
}

}  // namespace
