#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/Environment.h"
#include "system/BackgroundItem.h"

class StopFlag;

// The outside persistence lister, run as a separate program from the
// application's helpers folder: it reports the other places from which
// macOS starts programs. Its findings become items of scope `other`.
namespace KnockKnock {
// Categories that the own scanner already lists, skipped here.
const std::set<std::string, std::less<>>& ours();
// Display names by category, in the language in force when first asked.
const std::map<std::string, std::string, std::less<>>& names();

// The program inside the application bundle whose resource folder is
// `resources`, else in the development location of the source tree; nothing
// when neither is an executable file.
std::optional<std::filesystem::path> bundled(const std::filesystem::path& resources);

// Runs the program through the environment's runner to its end (or the
// time-out, or a stop) and turns its answer into items, their signers from
// the environment. Without a program: no items, `missing`.
std::pair<std::vector<BackgroundItem>, State> run(const std::optional<std::filesystem::path>& program, double timeout,
                                                  const std::shared_ptr<StopFlag>& stop, const Environment& env);

// The items of the program's JSON answer: an object of category names to
// lists of item objects. Nothing when the answer has another shape.
std::optional<std::vector<BackgroundItem>> parse(std::string_view bytes, const Environment::Signer& signer);
}  // namespace KnockKnock
