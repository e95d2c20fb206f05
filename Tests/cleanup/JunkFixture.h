#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cleanup/CacheCategory.h"
#include "cleanup/CacheScanner.h"
#include "fixtures/FakeHome.h"

// The resource folder holding the rule file of the junk-scan tests, one for
// the whole process.
const std::filesystem::path& testRuleFolder();

// A Mac-shaped home folder ("home/") beside a system root ("root/"), both in
// one temporary folder, and the per-user macOS cache at "darwin/".
class JunkHome : public FakeHome {
public:
    JunkHome();

    std::filesystem::path home() const { return root() / "home"; }
    std::filesystem::path system() const { return root() / "root"; }
    // The version store of the scans; empty unless a test fills it.
    DocumentVersions::Store versions = DocumentVersions::system();
    // home(), system(), "darwin/", the test rules and `versions`.
    Environment scanEnvironment() const;
    // A scanner of that environment.
    CacheScanner scanner() const;
};

// One line per item, for comparing whole lists:
// "label | group | ticked | kind" (group "-" when absent).
std::vector<std::string> rows(const std::vector<CleanItem>& items);
std::vector<std::string> rows(const std::vector<CacheSource>& sources);

const CacheCategory& categoryOf(const std::vector<CacheCategory>& categories, const std::string& id);
