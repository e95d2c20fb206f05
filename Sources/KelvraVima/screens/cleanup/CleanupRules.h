#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/CacheCategory.h"
#include "foundation/CleanItem.h"

// The decisions of the Cleanup and My Clutter page, apart from how it looks:
// which face it shows, what the tiles sum, which items a card lists in which
// order, what a selection policy ticks and which folder notice applies.
namespace CleanupRules {

using Categories = std::vector<CacheCategory>;
using Ids = std::set<std::string>;
// Positions in a list of categories.
using Indices = std::vector<std::size_t>;

enum class Face { intro, tiles, review, nothing };
std::string_view name(Face face);

// The categories a place shows, in the model's order: those of `only`, or,
// without it (Cleanup), every one that is not a clutter category.
Indices shown(const Categories& categories, const std::optional<Ids>& only);
// No shown category that can be cleaned holds an item.
bool nothingToMove(const Categories& categories, const Indices& shown);
// No shown category holds an item, report-only ones (the Trash) included.
bool nothingShown(const Categories& categories, const Indices& shown);
// Whether a scan of this place has published its results. Large files come
// with every junk scan, so on My Clutter they alone do not count.
bool placeScanned(const Categories& categories, const std::optional<Ids>& only);
Face face(const Categories& categories, const std::optional<Ids>& only, bool reviewing, bool scanning);

struct Tile {
    std::vector<std::string_view> ids;
    std::string_view headline;   // English, {0} standing for the total
    std::string_view beginning;  // before the total, Korean
    std::string_view sentence;
    std::string_view sentenceKo;
    std::string_view icon;
};
const std::vector<Tile>& tiles();
// Every item of the tile's categories, ticked or not, report-only ones too.
std::int64_t tileTotal(const Categories& categories, const Tile& tile);
std::string tileHeadline(std::size_t tile, std::int64_t total);
// The positions in tiles() of the tiles that are drawn: those with bytes.
Indices drawnTiles(const Categories& categories);
// The cards a tile's Review leaves collapsed: every other category.
Ids closedForTile(const Categories& categories, std::size_t tile);

enum class SelectPolicy { smart, all, none, largest, smallest, newest, oldest };
inline constexpr std::array<SelectPolicy, 7> policies{SelectPolicy::smart,   SelectPolicy::all,
                                                      SelectPolicy::none,    SelectPolicy::largest,
                                                      SelectPolicy::smallest, SelectPolicy::newest,
                                                      SelectPolicy::oldest};
std::string title(SelectPolicy policy);
// The paths the policy ticks among the items of `categories`, whatever the
// filters hide.
std::set<std::string> apply(SelectPolicy policy, const std::vector<const CacheCategory*>& categories);

struct Kind {
    std::string_view id;
    std::string_view english;
    std::string_view korean;
    std::vector<std::string_view> extensions;
};
const std::vector<Kind>& kinds();
// The text after the last dot of the last path component, lower-cased; ""
// without a dot.
std::string extension(std::string_view path);

enum Sort { bySize = 0, byName = 1, byDate = 2, byCount = 3 };
std::string sortTitle(int sort);

// The view state of one visit of the page that narrows and orders the cards.
struct View {
    std::string query;
    int sort = bySize;
    bool oldOnly = false;
    std::string kind = "all";
    std::chrono::system_clock::time_point now;
};
inline constexpr std::chrono::seconds notOpenedFor{31'536'000};
// A category's items as its card lists them.
std::vector<const CleanItem*> visible(const CacheCategory& category, const View& view);
// The order of the cards: by item count (all items, most first) for
// byCount, else the shown order.
Indices cardOrder(const Categories& categories, const Indices& shown, int sort);
std::string_view categoryIcon(std::string_view id);
// "12 items" / "12개".
std::string itemCount(std::size_t count);

// The items of the model's selection that belong to the shown categories,
// in the selection's order.
std::vector<CleanItem> selection(const std::vector<CleanItem>& modelSelection, const Categories& categories,
                                 const Indices& shown);

enum class FolderBar { none, notIncluded, refused, noAnswer };
struct FolderNotice {
    FolderBar bar = FolderBar::none;
    std::string icon;
    std::string sentence;
    std::string button;
};
// The protected home folders the last scan left out, in their fixed order.
std::vector<std::string> leftOut(const Categories& categories);
FolderNotice folderNotice(const Categories& categories, bool includeFolders, const std::vector<std::string>& denied);

inline constexpr std::string_view fullDiskAccessLink =
    "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?Privacy_AllFiles";
inline constexpr std::string_view filesAndFoldersLink =
    "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?Privacy_FilesAndFolders";

}  // namespace CleanupRules
