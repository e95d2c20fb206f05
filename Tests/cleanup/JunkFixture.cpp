/*
 * Provides the shared pieces of the junk-scan tests. A rule file covering each way a rule can be
 * written is placed once in a process-wide temporary folder. JunkHome lays out a home, a system
 * root and a per-user cache side by side and turns them into a scan environment and scanner.
 * Further helpers flatten scan results into text rows for whole-list comparison, and look up a
 * category by id.
 */
#include "JunkFixture.h"

#include <algorithm>
#include <stdexcept>


namespace fs = std::filesystem;

namespace {

// Covers every way a rule can be written.
constexpr const char* testRules = R"({
  "ours": {
    "system": [
      {"path": "Library/Rules/one-label", "kind": "log", "tick": false, "label": ["Only one"],
       "group": ["Rule group", "규칙 그룹"], "note": ["Rule note", "규칙 노트"]},
      {"path": "Library/Rules/three-labels", "label": ["English", "한국어", "Third"], "group": []},
      {"path": "Library/Rules/no-label/", "group": ["G"]},
      {"path": "Library/Rules/kids", "rows": "children", "label": ["unused"], "group": []},
      {"path": "Library/Rules/missing", "group": ["G"]}
    ],
    "xcode": [
      {"path": "Library/Developer/Xcode/DerivedData", "rows": "children", "group": ["Derived data", "파생 데이터"]}
    ],
    "devtools": [
      {"path": "Library/Caches/Homebrew", "label": ["Homebrew downloads", "Homebrew 내려받은 파일"],
       "group": ["Homebrew"]},
      {"path": "Library/Caches/deep/er", "group": ["Deep"]},
      {"path": ".npm/_cacache", "label": ["npm cache", "npm 캐시"], "group": ["npm"]}
    ],
    "aitools": [
      {"path": "Library/Application Support/Claude/Cache", "label": ["Claude app cache", "Claude 앱 캐시"],
       "group": ["Claude"]}
    ]
  },
  "macCleanupPy": {
    "commit": "0000000",
    "modules": {
      "browsers": [{"path": "~/Library/Adopted/*"}, {"path": "~/Library/Adopted single"}, {"path": "~/Library/Gone/"}]
    },
    "adopted": [
      {"module": "browsers", "path": "~/Library/Adopted/*", "group": "Adopted group", "category": "system"},
      {"module": "browsers", "path": "~/Library/Adopted single", "group": "Single group", "category": "elsewhere"},
      {"module": "browsers", "path": "~/Library/Gone", "group": "Gone", "category": "system"},
      {"module": "nowhere", "path": "~/Library/Adopted/*", "group": "Nowhere", "category": "system"}
    ]
  }
})";

}  // namespace

// The static FakeHome lives until the process exits, so every JunkHome points at one rule folder.
const std::filesystem::path& testRuleFolder() {
    static FakeHome resources;
    // Folding the write into a static initialiser runs it exactly once, on the first call, even
    // when several threads call at the same moment.
    static bool written = (resources.text("cleanup-paths.json", testRules), true);
    (void)written;
    return resources.root();
}

// The three folders are made here so that each scan environment names folders that already exist.
JunkHome::JunkHome() {
    folder("home");
    folder("root");
    folder("darwin");
}

// The fields set after environment("home") override whatever that call put there, so the scan sees
// this home's own root, cache folder, rule folder and version store.
Environment JunkHome::scanEnvironment() const {
    Environment env = environment("home");
    env.root = system();
    env.darwinUserCache = root() / "darwin";
    env.resources = testRuleFolder();
    // The store is read when the environment is built, so a test must fill versions before calling
    // this or scanner().
    env.versions = versions;
    return env;
}

// Each call builds a fresh scanner from the current state instead of keeping one.
CacheScanner JunkHome::scanner() const { return CacheScanner(scanEnvironment()); }

// An item labelled "Only one" in group "Rule group" and not selected gives "Only one | Rule group
// | unticked | " followed by the name of its kind.
std::vector<std::string> rows(const std::vector<CleanItem>& items) {
    std::vector<std::string> result;
    for (const auto& item : items) {
        result.push_back(item.label + " | " + item.group.value_or("-") + " | " +
                         (item.selectedByDefault ? "ticked" : "unticked") + " | " + std::string(name(item.kind)));
    }
    return result;
}

// Items are joined in source order and then item order, so the rows also check the order in which
// sources come back.
std::vector<std::string> rows(const std::vector<CacheSource>& sources) {
    std::vector<CleanItem> items;
    for (const auto& source : sources) items.insert(items.end(), source.items.begin(), source.items.end());
    return rows(items);
}

// Throwing with the id makes a missing category fail the test with a readable message instead of
// dereferencing end(); the returned reference is valid only while `categories` lives.
const CacheCategory& categoryOf(const std::vector<CacheCategory>& categories, const std::string& id) {
    auto it = std::find_if(categories.begin(), categories.end(), [&](const CacheCategory& c) { return c.id == id; });
    if (it == categories.end()) throw std::runtime_error("no category " + id);
    return *it;
}
