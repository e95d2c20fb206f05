/*
 * Holds the rules the cleanup pages are drawn by: which categories a place shows, which face the
 * page takes, the tiles and their headlines, the per-card item filters and sorts, the tick
 * policies, the selection kept for the confirmation bar, and the folder notice. The presenter
 * calls these with the model's categories and its own view state. No function keeps state beyond
 * the fixed tables of tiles, kinds and icons in the unnamed namespace. English or Korean text is
 * picked by T and Tn.
 */
#include "screens/cleanup/CleanupRules.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include <QCollator>
#include <QLocale>
#include <QString>

#include "cleanup/CacheScanner.h"
#include "design/DisplayText.h"
#include "foundation/Localization.h"
#include "model/AppModel.h"

namespace CleanupRules {
namespace {

// Each tile lists its category ids, an English headline with a "{0}" slot for the size, the
// opening of the Korean headline, a sentence in both languages, and an icon. A tile's index is its
// position in this table.
const std::vector<Tile> tileTable{
    {{"caches", "logs", "system", "devtools"}, "{0} of System Junk Found", "시스템 정크 ",
     "Files your system and apps make and no longer need.", "시스템과 앱이 만들고 더는 쓰지 않는 파일입니다.",
     "disc-3"},
    {{"xcode"}, "{0} of Xcode Junk Found", "Xcode 정크 ", "Build data Xcode makes again on the next build.",
     "다음 빌드 때 Xcode가 다시 만드는 빌드 데이터입니다.", "wrench"},
    {{"aitools"}, "{0} of AI Clutter Found", "AI 잔존 파일 ", "Caches, logs and old versions of AI tools, and local models.",
     "AI 도구의 캐시, 로그, 이전 버전과 로컬 모델입니다.", "bot"},
    {{"backups"}, "{0} of iOS Backups Found", "iOS 백업 ", "Older device backups that are unlikely to be needed again.",
     "다시 쓸 일이 거의 없는 오래된 기기 백업입니다.", "monitor-smartphone"},
    {{"mail"}, "{0} of Mail Attachments Found", "메일 첨부파일 ", "Local copies; the attachments stay in your mail online.",
     "로컬 사본입니다. 첨부파일은 온라인 메일에 남습니다.", "mail"},
    {{"trash"}, "{0} in Trash Bins", "휴지통 ", "Emptying the Trash frees the space for good.",
     "휴지통을 비우면 공간이 완전히 비워집니다.", "trash-2"},
};
// The Korean headline of the Trash tile ends with the total.
constexpr std::size_t trashTile = 5;

// The "all" row has no extensions. Extensions are listed in lower case, matching extension(),
// which lowercases before comparing.
const std::vector<Kind> kindTable{
    {"all", "All", "전체", {}},
    {"video", "Movies", "동영상", {"mov", "mp4", "m4v", "mkv", "avi"}},
    {"audio", "Music", "음악", {"mp3", "m4a", "wav", "aiff", "flac"}},
    {"image", "Pictures", "사진", {"jpg", "jpeg", "png", "heic", "tif", "tiff", "raw", "psd"}},
    {"archive", "Archives", "압축 파일", {"zip", "rar", "7z", "tar", "gz", "xz"}},
    {"disk", "Disk images", "디스크 이미지", {"dmg", "iso", "pkg", "img"}},
    {"doc", "Documents", "문서", {"pdf", "doc", "docx", "key", "pages", "numbers", "xlsx", "pptx"}},
};

// Looked up by categoryIcon; an id missing from this table gets "file".
const std::map<std::string_view, std::string_view> iconTable{
    {"system", "settings"},  {"backups", "monitor-smartphone"}, {"mail", "mail"},
    {"caches", "package"},   {"logs", "scroll-text"},           {"xcode", "hammer"},
    {"devtools", "terminal"}, {"aitools", "bot"},                {"installers", "hard-drive"},
    {"large", "file"},       {"trash", "trash-2"},              {"duplicates", "copy"},
    {"similar", "images"},   {"downloads", "download"},
};

// The categories that "Not opened in a year" narrows.
const Ids agedCategories{"large", "installers"};
// Made by every junk scan, so not a sign that My Clutter was scanned.
const Ids everyScanMakes{"large"};

QString qString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Compares names case-insensitively under a Korean or US English locale, following the current
// language.
QCollator collator() {
    QCollator collator(QLocale(Lang::isKorean() ? QStringLiteral("ko_KR") : QStringLiteral("en_US")));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

}  // namespace

// Any value outside the four cases falls back to "intro".
std::string_view name(Face face) {
    switch (face) {
    case Face::intro: return "intro";
    case Face::tiles: return "tiles";
    case Face::review: return "review";
    case Face::nothing: return "nothing";
    }
    return "intro";
}

// With only set, a category is shown when its id is in only; without only, it is shown when it is
// not a clutter category. The categories' order is kept.
Indices shown(const Categories& categories, const std::optional<Ids>& only) {
    Indices found;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const std::string& id = categories[i].id;
        if (only ? only->contains(id) : !AppModel::clutterIDs().contains(id)) found.push_back(i);
    }
    return found;
}

// True when no shown category that can be cleaned holds items; an empty shown list also gives
// true.
bool nothingToMove(const Categories& categories, const Indices& shown) {
    return std::none_of(shown.begin(), shown.end(), [&](std::size_t i) {
        return !categories[i].reportOnly && !categories[i].items.empty();
    });
}

bool nothingShown(const Categories& categories, const Indices& shown) {
    return std::none_of(shown.begin(), shown.end(), [&](std::size_t i) { return !categories[i].items.empty(); });
}

// Without only, the place counts as scanned once any non-clutter category exists. With only, the
// "large" category does not count, unless only holds nothing else. For example, only {"large",
// "duplicates"} needs a "duplicates" category, while only {"large"} accepts "large".
bool placeScanned(const Categories& categories, const std::optional<Ids>& only) {
    if (!only) return !shown(categories, only).empty();
    Ids own;
    std::set_difference(only->begin(), only->end(), everyScanMakes.begin(), everyScanMakes.end(),
                        std::inserter(own, own.end()));
    if (own.empty()) own = *only;
    return std::any_of(categories.begin(), categories.end(),
                       [&](const CacheCategory& category) { return own.contains(category.id); });
}

Face face(const Categories& categories, const std::optional<Ids>& only, bool reviewing, bool scanning) {
    // A place shows its intro until its own scan has published something,
    // not the empty page of another place's scan.
    if (categories.empty() || !placeScanned(categories, only)) return Face::intro;
    const Indices place = shown(categories, only);
    // A Trash that still holds something is shown with its buttons rather
    // than a page that says nothing was found.
    if (reviewing || scanning || only || nothingToMove(categories, place))
        return nothingShown(categories, place) && !scanning ? Face::nothing : Face::review;
    // What only categories without a tile hold (installers, large files) is
    // shown in the list: the tiles would show nothing under their heading.
    return drawnTiles(categories).empty() ? Face::review : Face::tiles;
}

const std::vector<Tile>& tiles() { return tileTable; }

// Sums the bytes of every category whose id is one of the tile's ids.
std::int64_t tileTotal(const Categories& categories, const Tile& tile) {
    std::int64_t total = 0;
    for (const CacheCategory& category : categories)
        if (std::find(tile.ids.begin(), tile.ids.end(), category.id) != tile.ids.end()) total += category.bytes();
    return total;
}

// The English form replaces the "{0}" slot with the size text. The Korean form appends the size to
// the tile's opening and adds " 발견" for every tile except the Trash tile. at() throws for an index
// outside the table.
std::string tileHeadline(std::size_t tile, std::int64_t total) {
    const Tile& row = tileTable.at(tile);
    const std::string size = fileSize(total);
    std::string english(row.headline);
    english.replace(english.find("{0}"), 3, size);
    return T(english,
             std::string(row.beginning) + size + (tile == trashTile ? "" : " 발견"));
}

// Keeps table order and leaves out tiles whose total is zero.
Indices drawnTiles(const Categories& categories) {
    Indices drawn;
    for (std::size_t i = 0; i < tileTable.size(); ++i)
        if (tileTotal(categories, tileTable[i]) > 0) drawn.push_back(i);
    return drawn;
}

// Returns every category id not in the tile, which the presenter uses as its set of closed cards.
Ids closedForTile(const Categories& categories, std::size_t tile) {
    const Tile& row = tileTable.at(tile);
    Ids closed;
    for (const CacheCategory& category : categories)
        if (std::find(row.ids.begin(), row.ids.end(), category.id) == row.ids.end()) closed.insert(category.id);
    return closed;
}

std::string title(SelectPolicy policy) {
    switch (policy) {
    case SelectPolicy::smart: return T("Select Smartly", "스마트 선택");
    case SelectPolicy::all: return T("Select All", "모두 선택");
    case SelectPolicy::none: return T("Deselect All", "모두 해제");
    case SelectPolicy::largest: return T("Largest First (top 10)", "큰 것부터 (상위 10)");
    case SelectPolicy::smallest: return T("Smallest First (top 10)", "작은 것부터 (상위 10)");
    case SelectPolicy::newest: return T("Newest (top 10)", "최신 (상위 10)");
    case SelectPolicy::oldest: return T("Oldest (top 10)", "오래된 것 (상위 10)");
    }
    return {};
}

// Joins the items of the given categories in order, keeps those the policy picks, and returns
// their paths; an item path that appears twice is kept once.
std::set<std::string> apply(SelectPolicy policy, const std::vector<const CacheCategory*>& categories) {
    std::vector<const CleanItem*> joined;
    for (const CacheCategory* category : categories)
        for (const CleanItem& item : category->items) joined.push_back(&item);

    using Time = std::chrono::system_clock::time_point;
    // stable_sort keeps category order among ties before the list is cut to its first 10. For
    // example, 12 items under "largest" keep the 10 biggest.
    const auto topTen = [&](auto before) {
        std::stable_sort(joined.begin(), joined.end(), before);
        if (joined.size() > 10) joined.resize(10);
    };
    // Undated items count as opened at the earliest moment for "newest" and
    // the latest for "oldest", so that they come after the dated ones.
    const auto opened = [](const CleanItem* item, Time undated) { return item->lastUsed.value_or(undated); };
    switch (policy) {
    case SelectPolicy::smart:
        std::erase_if(joined, [](const CleanItem* item) { return !item->selectedByDefault; });
        break;
    case SelectPolicy::all: break;
    case SelectPolicy::none: joined.clear(); break;
    case SelectPolicy::largest:
        topTen([](const CleanItem* a, const CleanItem* b) { return a->bytes > b->bytes; });
        break;
    case SelectPolicy::smallest:
        topTen([](const CleanItem* a, const CleanItem* b) { return a->bytes < b->bytes; });
        break;
    case SelectPolicy::newest:
        // With undated items at the earliest moment and a descending order, they sort after all
        // dated items.
        topTen([&](const CleanItem* a, const CleanItem* b) { return opened(a, Time::min()) > opened(b, Time::min()); });
        break;
    case SelectPolicy::oldest:
        topTen([&](const CleanItem* a, const CleanItem* b) { return opened(a, Time::max()) < opened(b, Time::max()); });
        break;
    }
    std::set<std::string> paths;
    for (const CleanItem* item : joined) paths.insert(item->path);
    return paths;
}

const std::vector<Kind>& kinds() { return kindTable; }

// Takes the text after the last dot of the last path part, lowercased. For example, "a/b.TAR.GZ"
// gives "gz", "a.d/file" gives "" and ".zshrc" gives "zshrc".
std::string extension(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string ext(last.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// Any value other than name, date or count is titled as size.
std::string sortTitle(int sort) {
    switch (sort) {
    case byName: return T("Name", "이름");
    case byDate: return T("Date", "날짜");
    case byCount: return T("Item count", "항목 수");
    default: return T("Size", "크기");
    }
}

// Filters in the order query, age, kind, then sorts. The query matches the label or the group,
// ignoring case.
std::vector<const CleanItem*> visible(const CacheCategory& category, const View& view) {
    std::vector<const CleanItem*> items;
    items.reserve(category.items.size());
    for (const CleanItem& item : category.items) items.push_back(&item);

    if (!view.query.empty()) {
        const QString query = qString(view.query);
        std::erase_if(items, [&](const CleanItem* item) {
            return !qString(item->label).contains(query, Qt::CaseInsensitive) &&
                   !qString(item->group.value_or("")).contains(query, Qt::CaseInsensitive);
        });
    }
    // The age filter applies only to the aged categories. Undated items are dropped, and so is any
    // item used at or after now minus notOpenedFor.
    if (view.oldOnly && agedCategories.contains(category.id)) {
        const auto limit = view.now - notOpenedFor;
        std::erase_if(items, [&](const CleanItem* item) { return !item->lastUsed || *item->lastUsed >= limit; });
    }
    // A kind id not found in the table filters nothing.
    if (view.kind != "all") {
        const auto row = std::find_if(kindTable.begin(), kindTable.end(), [&](const Kind& k) { return k.id == view.kind; });
        if (row != kindTable.end()) {
            std::erase_if(items, [&](const CleanItem* item) {
                const std::string ext = extension(item->path);
                return std::find(row->extensions.begin(), row->extensions.end(), ext) == row->extensions.end();
            });
        }
    }
    if (view.sort == byDate) {
        std::stable_sort(items.begin(), items.end(), [](const CleanItem* a, const CleanItem* b) {
            // Newest first, with undated items after every dated one. Two undated items compare as
            // equal, so stable_sort keeps their order.
            if (!b->lastUsed) return a->lastUsed.has_value();
            return a->lastUsed && *a->lastUsed > *b->lastUsed;
        });
    } else if (view.sort == byName) {
        const QCollator order = collator();
        std::stable_sort(items.begin(), items.end(), [&](const CleanItem* a, const CleanItem* b) {
            return order.compare(qString(a->label), qString(b->label)) < 0;
        });
    }
    return items;
}

// Only the count sort reorders cards, by descending item count with ties in shown order; every
// other sort keeps shown order.
Indices cardOrder(const Categories& categories, const Indices& shown, int sort) {
    Indices order = shown;
    if (sort == byCount) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return categories[a].items.size() > categories[b].items.size();
        });
    }
    return order;
}

std::string_view categoryIcon(std::string_view id) {
    const auto found = iconTable.find(id);
    return found == iconTable.end() ? "file" : found->second;
}

// Tn picks the singular or plural English form by count. The Korean form is the number followed by
// "개".
std::string itemCount(std::size_t count) {
    const std::string number = std::to_string(count);
    return Tn(static_cast<std::int64_t>(count), "1 item", number + " items", number + "개");
}

std::vector<CleanItem> selection(const std::vector<CleanItem>& modelSelection, const Categories& categories,
                                 const Indices& shown) {
    // A multimap, because the same path may lie in more than one shown category. The string_view
    // keys point into the categories' items and are used only during this call.
    std::unordered_multimap<std::string_view, const CleanItem*> here;
    for (std::size_t i : shown)
        for (const CleanItem& item : categories[i].items) here.emplace(item.path, &item);
    std::vector<CleanItem> kept;
    for (const CleanItem& item : modelSelection) {
        const auto [first, last] = here.equal_range(item.path);
        // An item is kept only if it equals an item at the same path in a shown category, not
        // merely if the path matches.
        if (std::any_of(first, last, [&](const auto& entry) { return *entry.second == item; })) kept.push_back(item);
    }
    return kept;
}

// Lists each consent folder that any category reports as left out, in the order of
// CacheScanner::consentFolders.
std::vector<std::string> leftOut(const Categories& categories) {
    std::vector<std::string> folders;
    for (const std::string& folder : CacheScanner::consentFolders) {
        const bool left = std::any_of(categories.begin(), categories.end(), [&](const CacheCategory& category) {
            return std::find(category.leftOut.begin(), category.leftOut.end(), folder) != category.leftOut.end();
        });
        if (left) folders.push_back(folder);
    }
    return folders;
}

// Returns an empty notice when no folder is left out. Otherwise it picks the first that applies:
// the folders are not included yet, some were refused, or no answer came.
FolderNotice folderNotice(const Categories& categories, bool includeFolders, const std::vector<std::string>& denied) {
    const std::vector<std::string> left = leftOut(categories);
    if (left.empty()) return {};
    if (!includeFolders) {
        return {FolderBar::notIncluded, "folder-search",
                T("Your Downloads, Desktop and Documents folders are not included yet. If you include them, macOS "
                  "asks you about each one in its own window: Allow lets Kelvra Vima measure the files there, Don't "
                  "Allow leaves that folder out. Nothing moves until you tick it.",
                  "다운로드, 데스크탑, 문서 폴더는 아직 포함하지 않았습니다. 포함하면 macOS가 폴더마다 자기 창으로 "
                  "묻습니다. 허용을 누르면 Kelvra Vima가 그 폴더의 파일 크기를 재고, 허용 안 함을 누르면 그 폴더는 "
                  "빼 둡니다. 직접 선택하기 전에는 아무것도 옮기지 않습니다."),
                T("Include these folders", "이 폴더 포함하기")};
    }
    if (!denied.empty()) {
        const std::string names = AppModel::folderNames(denied);
        return {FolderBar::refused, "lock",
                T("macOS did not allow Kelvra Vima to read " + names +
                      ", so it is left out of these results. You can allow it in System Settings, under Privacy & "
                      "Security, Files and Folders.",
                  "macOS가 " + names +
                      " 폴더 읽기를 허용하지 않아 이 결과에서 뺐습니다. 시스템 설정의 개인정보 보호 및 보안, 파일 및 "
                      "폴더에서 허용할 수 있습니다."),
                T("Open System Settings", "시스템 설정 열기")};
    }
    const std::string names = AppModel::folderNames(left);
    return {FolderBar::noAnswer, "circle-alert",
            T("No answer came from the macOS window about " + names + ", so it is left out this time.",
              "macOS 창에서 " + names + " 폴더에 대한 답이 없어 이번에는 뺐습니다."),
            T("Scan again", "다시 검사")};
}

}  // namespace CleanupRules
