/*
 * Checks the rule pack that RulePack::bundled loads: unique ids, English and Korean titles that
 * are not empty, NIST references that agree with a published rules file in the test data, check
 * commands free of words that change settings, and each check passing or failing under Evaluator
 * according to the runner's output. On a load error shippedPack records a non-fatal failure and
 * returns an empty pack, so the tests that loop over rules still run.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "foundation/JsonFile.h"
#include "protection/Evaluator.h"
#include "protection/RulePack.h"
#include "support/ScriptedRunner.h"

namespace {

using json = nlohmann::json;

// The pack the engine loads from its resources: this repository's Resources.
RulePack shippedPack() {
    auto loaded = RulePack::bundled();
    if (auto* error = std::get_if<RulePack::Error>(&loaded)) ADD_FAILURE() << error->message;
    auto* pack = std::get_if<RulePack>(&loaded);
    return pack ? *pack : RulePack{};
}

TEST(ShippedRulePack, DecodesWithUniqueIds) {
    const RulePack pack = shippedPack();
    EXPECT_FALSE(pack.rules.empty());
    std::set<std::string> ids;
    for (const Rule& rule : pack.rules) {
        // set::insert reports false in .second when the id was already there.
        EXPECT_TRUE(ids.insert(rule.id).second) << "twice: " << rule.id;
        EXPECT_FALSE(rule.title.en.empty() || rule.title.ko.empty() || rule.titleFail.en.empty() ||
                     rule.titleFail.ko.empty())
            << rule.id;
    }
}

TEST(ShippedRulePack, EveryComplianceReferenceMatchesThePublishedRule) {
    json published;
    // VIMA_TEST_DATA_DIR comes from the build; in byId a later duplicate id would overwrite an
    // earlier one.
    ASSERT_TRUE(JsonFile::read(std::filesystem::path(VIMA_TEST_DATA_DIR) / "mscp-rules.json", published));
    std::map<std::string, json> byId;
    for (const json& rule : published["rules"]) byId[rule["id"].get<std::string>()] = rule;

    for (const Rule& rule : shippedPack().rules) {
        if (!rule.nist) continue;
        SCOPED_TRACE(rule.id);
        auto found = byId.find(rule.nist->rule);
        ASSERT_NE(found, byId.end()) << rule.nist->rule;
        EXPECT_EQ(rule.nist->title, found->second["title"].get<std::string>());
        EXPECT_EQ(rule.nist->cce, found->second["cce"].get<std::vector<std::string>>());
        EXPECT_EQ(rule.nist->cis, found->second["cis"].get<std::vector<std::string>>());
    }
}

// The checkup only reads: no command may change a setting or ask for rights.
TEST(ShippedRulePack, ChecksOnlyRead) {
    // Plain substring search on the shell text; the spaces around words such as " rm " keep them
    // from matching inside longer words.
    const char* changing[] = {"sudo ", "osascript", " write ", " delete ", " -set", "--set", " rm ", "tccutil",
                              "launchctl enable", "launchctl disable", "launchctl load", "launchctl unload",
                              "launchctl bootout", "--master-disable", "--add", "networksetup -set"};
    for (const Rule& rule : shippedPack().rules)
        for (const char* word : changing)
            EXPECT_EQ(rule.check.shell.find(word), std::string::npos) << rule.id << " holds " << word;
}

TEST(ShippedRulePack, EachCheckPassesOnItsExpectedOutputAndFailsOnAnother) {
    const RulePack pack = shippedPack();
    for (const Rule& rule : pack.rules) {
        SCOPED_TRACE(rule.id);
        // onExact answers only this exact zsh call, so a check that ran any other command would
        // get no scripted output.
        const ScriptedRunner::Call check{"/bin/zsh", {"-c", rule.check.shell}};
        ScriptedRunner safe;
        safe.onExact(check.text(), rule.check.expect + "\n");
        ScriptedRunner unsafe;
        // "not 1\n" still contains "1", so failing here shows the output is compared whole, not
        // searched for expect; passing on "1\n" shows a trailing newline is tolerated.
        unsafe.onExact(check.text(), "not " + rule.check.expect + "\n");

        EXPECT_EQ(Evaluator::evaluate(rule, safe, true).status, CheckStatus::pass);
        EXPECT_EQ(Evaluator::evaluate(rule, unsafe, true).status, CheckStatus::fail);
        // Only one evaluation has run on safe at this point, so this pins one call per evaluation.
        EXPECT_EQ(safe.calls(), std::vector<ScriptedRunner::Call>{check});
        if (!rule.requiresRoot) {
            // Rules that don't require root must still pass when false is given as the third
            // argument.
            EXPECT_EQ(Evaluator::evaluate(rule, safe, false).status, CheckStatus::pass);
        }
    }
}

}  // namespace
