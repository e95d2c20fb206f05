#include "cleanup/CleanupPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/FileIO.h"

namespace {

// What the shipped rule file says, read straight from the source tree so that
// no other test's rule file can stand in for it.
const CleanupPaths& shipped() {
    static const CleanupPaths paths = [] {
        auto text = FileIO::read(std::filesystem::path(VIMA_RESOURCE_DIR) / "cleanup-paths.json");
        std::string error;
        auto decoded = text ? CleanupPaths::decode(*text, error) : std::nullopt;
        return decoded.value_or(CleanupPaths{});
    }();
    return paths;
}

struct Located {
    std::string category;
    const CleanupPaths::Rule* rule;
};

std::vector<Located> everyRule() {
    std::vector<Located> all;
    for (const auto& [category, rules] : shipped().ours) {
        for (const auto& rule : rules) all.push_back({category, &rule});
    }
    return all;
}

std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// True when one path lies inside the other or they are the same; "*" in
// `pattern` stands for any one component.
bool overlaps(std::string_view path, std::string_view pattern) {
    auto a = components(path), b = components(pattern);
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (b[i] != "*" && a[i] != b[i]) return false;
    }
    return true;
}

bool hasHangul(std::string_view text) {
    // Hangul syllables U+AC00..U+D7A3 are three bytes in UTF-8, led by 0xEA..0xED.
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0xEA || lead > 0xED) continue;
        char32_t c = ((lead & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                     (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
        if (c >= 0xAC00 && c <= 0xD7A3) return true;
    }
    return false;
}

// An English and a Korean text, the Korean one written in Hangul.
void expectBilingual(const std::vector<std::string>& texts, const std::string& what) {
    ASSERT_EQ(texts.size(), 2u) << what;
    EXPECT_FALSE(texts[0].empty()) << what;
    EXPECT_FALSE(hasHangul(texts[0])) << what << ": " << texts[0];
    EXPECT_TRUE(hasHangul(texts[1])) << what << ": " << texts[1];
}

TEST(RuleFileContentTest, ShipsRulesForEveryCategoryTheScannerAsksFor) {
    for (const char* category : {"system", "xcode", "devtools", "aitools"}) {
        EXPECT_GE(shipped().ours.count(category) ? shipped().ours.at(category).size() : 0u, 5u) << category;
    }
}

TEST(RuleFileContentTest, EveryRuleSpeaksEnglishAndKorean) {
    for (const auto& [category, rule] : everyRule()) {
        const std::string where = category + ": " + rule->path;
        if (rule->rows == "children") {
            // Its items carry their own names; a label would never show.
            EXPECT_TRUE(rule->label.empty()) << where;
        } else {
            expectBilingual(rule->label, where + " label");
        }
        // One text is a name that reads the same in every language; two are a
        // heading and its Korean form, which may be written without Hangul ("C·C++").
        ASSERT_FALSE(rule->group.empty()) << where;
        ASSERT_LE(rule->group.size(), 2u) << where;
        for (const auto& text : rule->group) EXPECT_FALSE(text.empty()) << where;
        if (rule->group.size() == 2) {
            EXPECT_NE(rule->group[0], rule->group[1]) << where;
        }
        expectBilingual(rule->note, where + " note");
    }
}

TEST(RuleFileContentTest, NoRuleReachesDocumentsConversationsSignInsOrSettings) {
    // Matched against "/" + path + "/", so each fragment is whole components.
    const char* forbidden[] = {
        "/Library/Preferences/", "/Library/Keychains/", "/Library/Messages/", "/Library/Mail/",
        "/Library/Mobile Documents/", "/Library/Safari/", "/Library/Cookies/", "/Library/Accounts/",
        "/Library/HTTPStorages/", "/Library/Calendars/", "/Library/Application Support/AddressBook/",
        "/Library/Application Support/MobileSync/", "/Library/Developer/Xcode/Archives/",
        "/Library/Containers/com.apple.mail/", "/Library/Application Support/com.openai.chat/",
        "/Documents/", "/Desktop/", "/Downloads/", "/Pictures/", "/Movies/", "/Music/",
        "/.ssh/", "/.aws/", "/.gnupg/", "/.kube/", "/.docker/", "/.netrc/", "/.config/", "/.azure/",
        "/.claude/", "/.cursor/", "/.codeium/", "/.gemini/", "/.codex/sessions/", "/.ollama/models/",
        "/.lmstudio/", "/.vscode/",
        "/Cookies/", "/Login Data/", "/History/", "/Local Storage/", "/Session Storage/", "/IndexedDB/",
        "/Local State/", "/User/", "/workspaceStorage/", "/globalStorage/", "/sessions/", "/conversations/",
        "/Default/", "/Profiles/",
    };
    // Whole folders of an app's data: a rule must name a folder inside them.
    struct Root {
        const char* prefix;
        std::size_t deeper;  // components a rule needs below `prefix`
    };
    const Root roots[] = {
        {"Library/Application Support", 2}, {"Library/Containers", 4}, {"Library/Group Containers", 2},
        {"Library", 1}, {".local", 2}, {".cache", 1},
    };
    for (const auto& [category, rule] : everyRule()) {
        const std::string wrapped = "/" + rule->path + "/";
        for (const char* fragment : forbidden) {
            EXPECT_EQ(wrapped.find(fragment), std::string::npos) << category << ": " << rule->path;
        }
        auto parts = components(rule->path);
        for (const auto& root : roots) {
            auto rootParts = components(root.prefix);
            if (!overlaps(rule->path, root.prefix) || parts.size() < rootParts.size()) continue;
            EXPECT_GE(parts.size() - rootParts.size(), root.deeper) << category << ": " << rule->path;
        }
    }
}

TEST(RuleFileContentTest, NoFolderIsCountedTwice) {
    // What the scan's own listings and probes already size, by category.
    struct BuiltIn {
        const char* category;
        const char* pattern;
    };
    const BuiltIn builtIns[] = {
        {"caches", "Library/Caches/*"},
        {"logs", "Library/Logs/*"},
        {"system", "Library/Containers/*/Data/Library/Caches"},
        {"system", "Library/Application Support/*/Cache"},
        {"system", "Library/Application Support/*/Code Cache"},
        {"system", "Library/Application Support/*/GPUCache"},
        {"system", "Library/Application Support/*/Service Worker/CacheStorage"},
        {"system", "Library/Application Support/Spotify/PersistentCache"},
        {"system", "Dropbox/.dropbox.cache"},
        {"xcode", "Library/Developer/Xcode/DerivedData/ModuleCache.noindex"},
        {"xcode", "Library/Developer/CoreSimulator/Devices"},
        {"mail", "Library/Containers/com.apple.mail/Data/Library/Mail Downloads"},
        {"mail", "Library/Mail Downloads"},
        {"trash", ".Trash"},
        {"aitools", ".local/share/claude/versions"},
        {"aitools", ".cache/huggingface/hub"},
    };
    // The built-in Electron probe leaves these apps to the AI-tools rules.
    const std::string electronExempt[] = {"Library/Application Support/Cursor/",
                                          "Library/Application Support/Claude/"};
    const std::string cachePrefix = "Library/Caches/";

    const auto all = everyRule();
    for (const auto& [category, rule] : all) {
        const std::string where = category + ": " + rule->path;
        const bool devtoolsInCaches = category == "devtools" && rule->path.starts_with(cachePrefix);
        if (devtoolsInCaches) {
            // The cache listing skips such a folder only by its name, one level down.
            EXPECT_EQ(components(rule->path).size(), 3u) << where;
        }
        for (const auto& builtIn : builtIns) {
            if (!overlaps(rule->path, builtIn.pattern)) continue;
            if (devtoolsInCaches && std::string_view(builtIn.pattern) == "Library/Caches/*") continue;
            bool exempt = false;
            for (const auto& prefix : electronExempt) exempt = exempt || rule->path.starts_with(prefix);
            if (exempt && std::string_view(builtIn.pattern).starts_with("Library/Application Support/*/")) continue;
            // A children rule whose entry is the probe's own path meets it as the same item.
            bool sameItem = category == builtIn.category && rule->rows == "children" &&
                            components(builtIn.pattern).size() == components(rule->path).size() + 1;
            EXPECT_TRUE(sameItem) << where << " meets " << builtIn.pattern;
        }
        for (const auto& [otherCategory, other] : all) {
            if (other == rule) continue;
            EXPECT_FALSE(overlaps(rule->path, other->path))
                << where << " meets " << otherCategory << ": " << other->path;
        }
    }
}

}  // namespace
