// What the lists on screen lose to a clean and get back from its Undo: the
// items a clean took out of them are kept, each with the list and the place
// it had, until the next clean; those an Undo puts back on disk show again.
#include <algorithm>

#include "model/AppModel.h"

namespace {

bool listed(const std::vector<CleanItem>& items, const std::string& path) {
    return std::any_of(items.begin(), items.end(), [&](const CleanItem& item) { return item.path == path; });
}

// Puts each of `kept` back at the place it had, in the order of those places,
// unless it is listed again already.
void putBack(std::vector<CleanItem>& items, const std::vector<AppModel::KeptItem>& kept, const std::string& list,
             const std::set<std::string>& restored) {
    for (const AppModel::KeptItem& each : kept) {
        if (each.list != list || !restored.contains(each.item.path) || listed(items, each.item.path)) continue;
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(each.position, items.size())), each.item);
    }
}

void keepFrom(std::vector<AppModel::KeptItem>& kept, const std::vector<CleanItem>& items, const std::string& list,
              const std::set<std::string>& cleaned) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (cleaned.contains(items[i].path)) kept.push_back({list, i, items[i]});
}

// The lists of the Applications place beside the categories.
constexpr const char* kOrphans = "\napps:orphans";
constexpr const char* kInstallers = "\napps:installers";
constexpr const char* kPlugins = "\napps:plugins";

}  // namespace

void AppModel::keepCleaned(const std::set<std::string>& cleaned) {
    std::vector<KeptItem> kept;
    for (const CacheCategory& category : categories_) keepFrom(kept, category.items, category.id, cleaned);
    keepFrom(kept, orphans_, kOrphans, cleaned);
    keepFrom(kept, installerFiles_, kInstallers, cleaned);
    keepFrom(kept, audioPlugins_, kPlugins, cleaned);
    cleanedItems_ = std::move(kept);
}

void AppModel::showRestored(const std::set<std::string>& restored) {
    if (restored.empty() || cleanedItems_.empty()) return;
    Categories categories = categories_;
    for (CacheCategory& category : categories) putBack(category.items, cleanedItems_, category.id, restored);
    setCategories(categories);
    const auto restoredList = [&](CleanItems items, const char* list) {
        putBack(items, cleanedItems_, list, restored);
        return items;
    };
    setOrphans(restoredList(orphans_, kOrphans));
    setInstallerFiles(restoredList(installerFiles_, kInstallers));
    setAudioPlugins(restoredList(audioPlugins_, kPlugins));
}
