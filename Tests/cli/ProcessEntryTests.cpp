#include "cli/ProcessEntry.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "cli/ProgramRun.h"
#include "fixtures/FakeHome.h"
#include "foundation/ServiceClient.h"

namespace {

TEST(ProcessEntry, ValueAfterTakesTheFirstOccurrenceWhateverFollows) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {{"kelvra-vima", "--lang"}, std::nullopt},
        {{"kelvra-vima", "--lang", "de", "--lang", "fr"}, "de"},
        {{"kelvra-vima", "--lang", "--headless-report"}, "--headless-report"},
        {{"kelvra-vima", "--other", "x"}, std::nullopt},
        {{"--lang", "ko"}, "ko"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProcessEntry::valueAfter(c.args, "--lang"), c.value) << c.args.back();
}

TEST(ProcessEntry, OnlyAnExactlyWrittenSupportedCodeIsForced) {
    const std::pair<const char*, const char*> cases[] = {
        {"ko", "ko"}, {"pt-BR", "pt-BR"}, {"zh-Hans", "zh-Hans"}, {"pt-br", "en"}, {"zh", "en"}, {"EN", "en"}, {"", "en"},
    };
    for (const auto& [asked, forced] : cases) EXPECT_EQ(ProcessEntry::forcedLanguage(asked), forced) << asked;
}

TEST(ProcessEntry, TheServiceBaseMayOnlyBeMovedToHttpsOrThisMachine) {
    const std::string fixed = ServiceClient::defaultBase();
    const std::pair<const char*, std::string> cases[] = {
        {"https://feed.example.test", "https://feed.example.test"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://localhost:9/x", "http://localhost:9/x"},
        {"http://[::1]:80", "http://[::1]:80"},
        {"http://127.3.2.1/feed", "http://127.3.2.1/feed"},
        {"http://example.test", fixed},
        // A loopback name before "@" is a user name; the host is the other one.
        {"http://localhost:8471@192.0.2.2:8471", fixed},
        {"http://127.0.0.1@192.0.2.2", fixed},
        {"http://me:secret@127.0.0.1:8080", fixed},
        {"https://me:secret@feed.example.test", fixed},
        {"http://[::1].example.test", fixed},
        {"http://127.0.0.1:8080\n", fixed},
        {"http://localhost.example.test", fixed},
        {"http://127.0.0.1.example.test", fixed},
        {"ftp://127.0.0.1", fixed},
        {"", fixed},
    };
    for (const auto& [given, used] : cases) EXPECT_EQ(ProcessEntry::serviceBase(given), used) << given;
    EXPECT_EQ(ProcessEntry::serviceBase(nullptr), fixed);
}

TEST(ProcessEntry, OnlyAPlainDottedVersionReplacesTheSystemsMacOS) {
    const std::optional<std::string> system = "14.6.1";
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"15.1.0", "15.1.0"}, {"15", "15"},         {"10.15.7", "10.15.7"}, {"", system},
        {"15.", system},      {".15", system},      {"15..1", system},      {"v15.1", system},
        {"15.1 ", system},    {"15.1-beta", system}, {"-15", system},
    };
    for (const auto& [given, used] : cases) EXPECT_EQ(ProcessEntry::macOSVersion(given, system), used) << given;
    EXPECT_EQ(ProcessEntry::macOSVersion(nullptr, system), system);
    EXPECT_EQ(ProcessEntry::macOSVersion("15.1.0", std::nullopt), "15.1.0");
    EXPECT_EQ(ProcessEntry::macOSVersion("15.x", std::nullopt), std::nullopt);
}

std::vector<std::string> handedOver;

int windowedStandIn(const std::vector<std::string>& args) {
    handedOver = args;
    return 7;
}

TEST(ProcessEntry, WithoutAHeadlessSwitchItHandsOverToTheWindowsOrSaysTheyAreMissing) {
    const std::vector<std::vector<std::string>> lines = {
        {"kelvra-vima"}, {"kelvra-vima", "--headless-report"}, {"kelvra-vima", "--clean-dry-run"},
        {"kelvra-vima", "--uninstall", "/Applications/Editor.app"}};
    for (const auto& args : lines) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(ProcessEntry::run(args), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "The windowed application is not built yet; run with --headless-report FILE or --clean-dry-run "
                  "FILE.\n");
    }
    ProcessEntry::setWindowed(&windowedStandIn);
    for (const auto& args : lines) {
        handedOver.clear();
        EXPECT_EQ(ProcessEntry::run(args), 7);
        EXPECT_EQ(handedOver, args);
    }
    ProcessEntry::setWindowed(nullptr);
}

}  // namespace
