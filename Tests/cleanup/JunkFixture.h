#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cleanup/CacheCategory.h"
#include "cleanup/CacheScanner.h"
#include "fixtures/FakeHome.h"

// Points the engine at the rule file of the junk-scan tests. The rule file is
// loaded once per process, so every test that lists rules calls this first
// and they all share the one file.
void useTestRules();

// A Mac-shaped home folder ("home/") beside a system root ("root/"), both in
// one temporary folder, and the per-user macOS cache pointed at "darwin/".
class JunkHome : public FakeHome {
public:
    JunkHome();
    ~JunkHome();

    std::filesystem::path home() const { return root() / "home"; }
    std::filesystem::path system() const { return root() / "root"; }
    // A scanner of home() whose system folders are under system().
    CacheScanner scanner() const;
};

// One line per item, for comparing whole lists:
// "label | group | ticked | kind" (group "-" when absent).
std::vector<std::string> rows(const std::vector<CleanItem>& items);
std::vector<std::string> rows(const std::vector<CacheSource>& sources);

const CacheCategory& categoryOf(const std::vector<CacheCategory>& categories, const std::string& id);
