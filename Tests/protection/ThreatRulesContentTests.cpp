// The threat rules the program ships: the rule file and its index agree, the
// pattern matcher compiles the rules, and the test file is found.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <variant>

#include "base/FileIO.h"
#include "base/Shell.h"
#include "protection/Threats.h"
#include "fixtures/FakeHome.h"

namespace {

namespace fs = std::filesystem;

const fs::path kResources = VIMA_RESOURCE_DIR;
const char* const kYara = "/usr/bin/yara";
// Assembled here so that no file of the project holds the test file's text.
const std::string kEicar = std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$") + "EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";

struct Declared {
    bool isPrivate = false;
    // The "author" meta, when the rule has one.
    std::optional<std::string> author;
};

// Each rule of the file by name, read from its declaration line and its
// meta block; the file's rules start at the beginning of a line.
std::map<std::string, Declared> declaredRules(const std::string& text) {
    std::map<std::string, Declared> out;
    std::string current;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        bool isPrivate = line.starts_with("private rule ");
        if (isPrivate || line.starts_with("rule ")) {
            line.remove_prefix(isPrivate ? 13 : 5);
            current = std::string(line.substr(0, line.find_first_of(" :{")));
            EXPECT_FALSE(out.count(current)) << "declared twice: " << current;
            out[current].isPrivate = isPrivate;
            continue;
        }
        const auto first = line.find_first_not_of(" \t");
        if (current.empty() || first == std::string_view::npos || out[current].author) continue;
        line.remove_prefix(first);
        if (!line.starts_with("author")) continue;
        line.remove_prefix(6);
        line.remove_prefix(std::min(line.size(), line.find_first_not_of(" \t=")));
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
            out[current].author = std::string(line.substr(1, line.size() - 2));
    }
    return out;
}

bool hasHangul(const std::string& text) {
    // The syllables U+AC00 to U+D7A3 are EA B0 80 to ED 9E A3 in UTF-8.
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xEA && lead <= 0xED) return true;
    }
    return false;
}

struct Shipped {
    std::map<std::string, Declared> declared;
    ThreatIndex index;

    Shipped() {
        const auto text = FileIO::read(kResources / "threat-rules.yar");
        const auto bytes = FileIO::read(kResources / "threat-rules.json");
        if (!text || !bytes) return;
        declared = declaredRules(*text);
        auto decoded = ThreatIndex::decode(*bytes);
        if (auto* index = std::get_if<ThreatIndex>(&decoded)) this->index = std::move(*index);
    }
};

TEST(ThreatRulesContent, IndexListsExactlyTheReportableRules) {
    const Shipped shipped;
    ASSERT_FALSE(shipped.index.rules.empty());
    std::set<std::string> reportable;
    for (const auto& [name, rule] : shipped.declared)
        if (!rule.isPrivate) reportable.insert(name);
    std::set<std::string> indexed;
    for (const auto& rule : shipped.index.rules) EXPECT_TRUE(indexed.insert(rule.rule).second) << rule.rule;
    EXPECT_EQ(indexed, reportable);

    const std::set<std::string> licences = {"DRL-1.1", "Apache-2.0", "BSD-2-Clause", "MIT", "Kelvra Vima"};
    std::map<std::string, std::string> korean;
    for (const auto& rule : shipped.index.rules) {
        EXPECT_TRUE(licences.count(rule.license)) << rule.rule << ": " << rule.license;
        EXPECT_FALSE(rule.source.empty()) << rule.rule;
        ASSERT_TRUE(rule.familyKo) << rule.rule;
        EXPECT_TRUE(hasHangul(*rule.familyKo)) << rule.rule;
        // One family, one Korean name.
        EXPECT_EQ(korean.emplace(rule.family, *rule.familyKo).first->second, *rule.familyKo) << rule.family;
        // A rule whose licence asks each match to name its author has one to name.
        if (rule.license == "DRL-1.1") {
            EXPECT_TRUE(shipped.declared.at(rule.rule).author) << rule.rule;
        }
    }
}

TEST(ThreatRulesContent, TheMatcherCompilesTheRulesAndFindsTheTestFile) {
    const Shipped shipped;
    FakeHome home;
    home.text("eicar.com", kEicar);
    home.text("eicar-line.com", kEicar + "\r\n");
    home.text("eicar-changed.com", kEicar.substr(0, 67) + "-");
    home.text("eicar-later.com", "\n" + kEicar);
    ASSERT_EQ(kEicar.size(), 68u);

    const auto ran = Shell::exec(kYara, {"-w", (kResources / "threat-rules.yar").string(), home.root().string()}, 60,
                                 nullptr);
    ASSERT_EQ(ran.status, 0) << ran.stderrText;
    EXPECT_EQ(ran.stderrText, "");
    std::set<std::string> lines;
    std::size_t start = 0;
    while (start < ran.stdoutText.size()) {
        const std::size_t end = ran.stdoutText.find('\n', start);
        lines.insert(ran.stdoutText.substr(start, end - start));
        start = end == std::string::npos ? ran.stdoutText.size() : end + 1;
    }
    EXPECT_EQ(lines, (std::set<std::string>{"EICAR_Test_File " + home.path("eicar.com"),
                                            "EICAR_Test_File " + home.path("eicar-line.com")}));

    const auto entry = std::find_if(shipped.index.rules.begin(), shipped.index.rules.end(),
                                    [](const ThreatRule& rule) { return rule.rule == "EICAR_Test_File"; });
    ASSERT_NE(entry, shipped.index.rules.end());
    EXPECT_EQ(entry->kind, ThreatKind::tool);
    EXPECT_EQ(entry->family, "EICAR test file");
    EXPECT_EQ(threatTypeOf(entry->rule, entry->family, entry->kind), ThreatType::riskware);
}

}  // namespace
