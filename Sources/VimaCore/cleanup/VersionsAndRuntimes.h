#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/CleanItem.h"
#include "platform/DocumentVersions.h"

class StopFlag;
struct Environment;

// Junk that is not a file to move to the Trash: older document versions in
// the system's version store and Xcode's simulator runtimes. Their items'
// paths are a prefix and a key, and they are removed here only.
namespace SpecialItems {
inline constexpr std::string_view versions = "versions:";
inline constexpr std::string_view runtime = "simruntime:";

bool isSpecial(std::string_view path);

// Documents in Documents and Desktop changed within a year that have older
// versions, largest first; at most `limit` documents are examined.
std::vector<CleanItem> documentVersions(const std::filesystem::path& home, const std::set<std::string>& leaveOut,
                                        std::int64_t limit, const std::shared_ptr<StopFlag>& stop,
                                        const DocumentVersions::Store& store);

// The deletable simulator runtimes the simulator tool lists, largest first.
std::vector<CleanItem> listRuntimes(const Environment& env);
std::vector<CleanItem> runtimes(std::string_view json);

struct Failure {
    std::string path;
    std::string reason;
    bool operator==(const Failure&) const = default;
};

// Removes each special item; the failures in item order. Other items are
// left alone and never reported. Copies of versions go to the environment's
// home folder's Trash.
std::vector<Failure> run(const std::vector<CleanItem>& items, const Environment& env);
}  // namespace SpecialItems
