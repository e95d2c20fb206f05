#include "protection/ThreatOutput.h"

#include <gtest/gtest.h>

namespace {

using ThreatOutput::Errors;
using ThreatOutput::Match;
using ThreatOutput::Reading;

// The paths one run was given: a plain one, one with spaces and ": " in it,
// and one that the first is the start of.
const ThreatOutput::Listed listed = {{"/T/a", 0}, {"/T/with space/a: b", 1}, {"/T/a: b", 2}};

Reading read(const std::string& output) {
    return ThreatOutput::read(output, listed, "Read", [](std::string_view rule) { return rule == "Own"; });
}

TEST(ThreatOutput, TellsAMatchOnlyAtAFileItWasGiven) {
    struct Case {
        const char* what;
        std::string output;
        Reading reading;
    };
    const Case cases[] = {
        {"matches, spaces, a repeat and files finished",
         "Own /T/with space/a: b\nOwn /T/a\nRead /T/a\nOther /T/a\nOwn /T/a\nRead /T/with space/a: b\n",
         {{{"Own", 1}, {"Own", 0}, {"Own", 0}}, {0, 1}, 0}},
        {"a file it was not given", "Own /T/b\nOwn /T\nOwn /T/a/\nRead /elsewhere\nOther /elsewhere\n", {{}, {}, 3}},
        {"cut short", "Own /T/a\nRead /T/a\nOwn /T/a: ", {{{"Own", 0}}, {0}, 1}},
        {"a line without a path", "Own\nRead\n", {}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(c.output), c.reading);
    }
}

TEST(ThreatOutput, TellsTheFilesItCouldNotReadAndThoseItGaveUpOn) {
    const std::string output =
        "error scanning /T/a: could not open file\n"
        "warning: something else\n"
        "error scanning /T/a: b: scanning timed out\n"
        "error scanning /T/with space/a: b: could not map file into memory\n"
        "error scanning /elsewhere: could not open file\n"
        // The last line may come without its line feed.
        "error scanning /T/a: timeout";
    EXPECT_EQ(ThreatOutput::errors(output, listed), (Errors{{0, 1}, {2, 0}, 1}));
}

}  // namespace
