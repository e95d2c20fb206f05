#include "protection/ThreatOutput.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "fixtures/FakeHome.h"

namespace {

using ThreatOutput::Reading;
using ThreatOutput::Record;

// A target folder T with what a hostile download could leave in it, a
// program given as a file target, and files outside every target.
class Output : public ::testing::Test {
protected:
    FakeHome home;
    std::string T = home.path("T");
    std::string lure = "x\nOwn " + home.path("victim.txt");
    std::string inner = "y\nOwn " + home.path("T/innocent");
    ThreatOutput::Places places;
    // The files the matcher really finds, file by file.
    std::set<std::pair<std::string, std::string>> real;
    std::vector<std::string> asked;

    void SetUp() override {
        home.text("T/x", "innocent");
        home.text("T/" + lure, "planted");
        home.text("T/" + inner, "planted");
        home.text("T/innocent", "innocent");
        home.text("T/with space/a b", "planted");
        home.text("T/a", "planted");
        home.text("victim.txt", "innocent");
        home.text("Programs/prog", "planted");
        home.text("Programs/other", "planted");
        home.link("T/out", home.root());
        ::mkfifo(home.path("T/pipe").c_str(), 0600);
        places.folders = {T};
        places.files = {home.path("Programs/prog")};
        real = {{"Own", T + "/" + lure}, {"Own", T + "/" + inner}, {"Own", T + "/a"}};
    }

    Reading read(const std::string& output, bool complete = true) {
        return ThreatOutput::read(
            output, places, [](std::string_view rule) { return rule == "Own"; },
            [this](const std::string& rule, const std::string& path) {
                asked.push_back(path);
                return real.count({rule, path}) > 0;
            },
            complete);
    }
};

TEST_F(Output, TellsAMatchOnlyAtAFileItWasGiven) {
    struct Case {
        const char* what;
        std::string output;
        bool complete;
        std::vector<Record> records;
        std::int64_t unattributed;
        std::size_t confirmations;
    };
    const std::string prog = home.path("Programs/prog");
    const Case cases[] = {
        {"plain lines, spaces and a repeat", "Own " + T + "/with space/a b\nOwn " + prog + "\nOther " + T + "/a\nOwn " +
                                                prog + "\n",
         true, {{"Own", T + "/with space/a b"}, {"Own", prog}, {"Own", prog}}, 0, 0},
        {"a name whose second line names a file outside", "Own " + T + "/" + lure + "\n", true,
         {{"Own", T + "/" + lure}}, 0, 2},
        {"a name whose second line names a file inside", "Own " + T + "/" + inner + "\n", true,
         {{"Own", T + "/" + inner}}, 0, 0},
        {"through a link, upwards, a pipe, a file not given",
         "Own " + T + "/out/victim.txt\nOwn " + T + "/../victim.txt\nOwn " + T + "/pipe\nOwn " +
             home.path("Programs/other") + "\n",
         true, {}, 4, 0},
        {"cut short", "Own " + T + "/a\nOwn " + T + "/with space", false, {{"Own", T + "/a"}}, 1, 1},
        {"cut at a line feed of a name", "Own " + T + "/x\n", false, {}, 1, 1},
        {"empty", "", true, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        const Reading got = read(c.output, c.complete);
        EXPECT_EQ(got.records, c.records);
        EXPECT_EQ(got.unattributed, c.unattributed);
        EXPECT_EQ(asked.size(), c.confirmations);
    }
}

// However many lines a name spans, its tail is never a match of its own.
TEST_F(Output, ANameOfManyLinesStaysOneName) {
    std::string name = "z";
    for (int i = 0; i < 40; ++i) name += "\n" + std::to_string(i);
    name += "\nOwn " + T + "/innocent";
    home.text("T/" + name, "planted");
    EXPECT_EQ(read("Own " + T + "/" + name + "\n").records, (std::vector<Record>{{"Own", T + "/" + name}}));
    // Gone before the output is read: nothing is told, not even its tail.
    std::filesystem::remove(home / ("T/" + name));
    const Reading gone = read("Own " + T + "/" + name + "\n");
    EXPECT_TRUE(gone.records.empty());
    EXPECT_GE(gone.unattributed, 1);
}

TEST(ThreatOutputNames, FindsTheRuleOnlyInAnOutputAboutThatFile) {
    const std::string path = "/a\nOwn /b";
    EXPECT_TRUE(ThreatOutput::names("Other /a\nOwn /b\nOwn /a\nOwn /b\n", "Own", path));
    EXPECT_FALSE(ThreatOutput::names("Other /a\nOwn /b\n", "Own", path));
    EXPECT_FALSE(ThreatOutput::names("Own /a\n", "Own", path));
    EXPECT_FALSE(ThreatOutput::names("", "Own", path));
}

}  // namespace
