/*
 * Tests how the signer of a program is told. teamIdentifier reads a team from the signing tool's
 * -dv display. signerWithTool first has the tool verify the program against Apple's anchor and
 * answers "Apple" when that passes; only otherwise does it read the team from a second call.
 * Scripted runners give each call its answer and record what was run, so the calls and their order
 * can be checked.
 */
#include "platform/CodeSigner.h"

#include <gtest/gtest.h>

#include "support/ScriptedRunner.h"

namespace {

// The tool writes its -dv display on error output, so the text goes there, with status 0.
ShellResult display(std::string errorOutput) {
    return ShellResult{"", std::move(errorOutput), 0, false};
}

TEST(CodeSigner, TeamFromTheToolsDisplay) {
    struct Case {
        const char* name;
        const char* display;
        std::optional<std::string> team;
    };
    // Only a TeamIdentifier line gives a team. "not set", an ad-hoc signature (even beside a team
    // line) and an unsigned object give none. A trailing carriage return is not part of the team.
    const Case cases[] = {
        {"developer", "Executable=/Applications/A.app/Contents/MacOS/A\nIdentifier=com.a\n"
                      "Authority=Developer ID Application: A Ltd (ABCDE12345)\nTeamIdentifier=ABCDE12345\n",
         "ABCDE12345"},
        {"no team", "Identifier=com.apple.ls\nPlatform identifier=15\nTeamIdentifier=not set\n", std::nullopt},
        {"ad-hoc", "Identifier=tool\nSignature=adhoc\nTeamIdentifier=ABCDE12345\n", std::nullopt},
        {"unsigned", "/tmp/x: code object is not signed at all\n", std::nullopt},
        {"carriage returns", "TeamIdentifier=XYZ987\r\n", "XYZ987"},
    };
    for (const auto& c : cases) EXPECT_EQ(CodeSigner::teamIdentifier(c.display), c.team) << c.name;
}

// Verification against Apple's anchor passes, so the answer is "Apple" after that single call.
TEST(CodeSigner, AppleAnchorFirstThenTeam) {
    ScriptedRunner apple;
    apple.on("--verify --ignore-resources '-R=anchor apple' /bin/ls", "", 0);
    EXPECT_EQ(CodeSigner::signerWithTool("/bin/ls", apple), "Apple");
    EXPECT_EQ(apple.calls().size(), 1u);

    // Verification fails with status 3, so the team is read from a second, -dv call, in that
    // order.
    ScriptedRunner developer;
    developer.on("--verify", "", 3);
    developer.on("-dv /Applications/A.app", display("TeamIdentifier=ABCDE12345\n"));
    EXPECT_EQ(CodeSigner::signerWithTool("/Applications/A.app", developer), "ABCDE12345");
    using Call = ScriptedRunner::Call;
    EXPECT_EQ(developer.calls(),
              (std::vector<Call>{{"/usr/bin/codesign",
                                  {"--verify", "--ignore-resources", "-R=anchor apple", "/Applications/A.app"}},
                                 {"/usr/bin/codesign", {"-dv", "/Applications/A.app"}}}));

    // Both calls fail, so there is no signer.
    ScriptedRunner unsigned_;
    unsigned_.on("--verify", "", 1);
    unsigned_.on("-dv", ShellResult{"", "code object is not signed at all", 1, false});
    EXPECT_EQ(CodeSigner::signerWithTool("/tmp/x", unsigned_), std::nullopt);

    // A timed-out answer counts for nothing, even with status 0 or a team in it.
    ScriptedRunner timedOut;
    timedOut.on("--verify", ShellResult{"", "", 0, true});
    timedOut.on("-dv", ShellResult{"", "TeamIdentifier=ABCDE12345", 15, true});
    EXPECT_EQ(CodeSigner::signerWithTool("/tmp/x", timedOut), std::nullopt);
}

// Asked of the real tool, the system shell here has no signer.
TEST(CodeSigner, NoSignerHere) { EXPECT_EQ(CodeSigner::signer("/bin/sh"), std::nullopt); }

}  // namespace
