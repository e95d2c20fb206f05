/*
 * Tests that ExternalProgram builds command lines that quote only the words a shell would split or
 * expand. It also tests that run hands the line to a given runner, or starts the program itself
 * when the runner is null.
 */
#include "system/ExternalProgram.h"

#include <gtest/gtest.h>

#include "support/ScriptedRunner.h"

TEST(ExternalProgram, CommandLinesQuoteOnlyWordsAShellWouldSplitOrExpand) {
    struct Case {
        std::string path;
        std::vector<std::string> args;
        std::string expected;
    };
    // Quoting uses single quotes, an embedded quote is written as '\'', and an empty argument
    // becomes ''. A word with no special characters stays bare.
    const Case cases[] = {
        {"/usr/sbin/ioreg", {"-r", "-k", "BatteryPercent", "-l"}, "/usr/sbin/ioreg -r -k BatteryPercent -l"},
        {"/usr/bin/sqlite3", {"/Users/me/Library/Mail/V10/MailData/Envelope Index", "VACUUM;"},
         "/usr/bin/sqlite3 '/Users/me/Library/Mail/V10/MailData/Envelope Index' 'VACUUM;'"},
        {"/bin/echo", {"it's", "", "$HOME", "a*b"}, "/bin/echo 'it'\\''s' '' '$HOME' 'a*b'"},
        {"/Applications/My Tool", {}, "'/Applications/My Tool'"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExternalProgram::commandLine(c.path, c.args), c.expected);
}

TEST(ExternalProgram, AGivenRunnerGetsTheLineAndAnAbsentOneStartsTheProgram) {
    ScriptedRunner runner;
    runner.on("/bin/echo", "scripted\n");
    EXPECT_EQ(ExternalProgram::run(&runner, "/bin/echo", {"a b"}, 5).stdoutText, "scripted\n");
    EXPECT_EQ(runner.calls(), std::vector<std::string>{"/bin/echo 'a b'"});

    // With no runner, the program starts without a shell: "$HOME" comes back literally, and "a b"
    // stays one argument.
    ShellResult direct = ExternalProgram::run(nullptr, "/bin/echo", {"a b", "$HOME"}, 5);
    EXPECT_EQ(direct.stdoutText, "a b $HOME\n");
    EXPECT_EQ(direct.status, 0);
}
