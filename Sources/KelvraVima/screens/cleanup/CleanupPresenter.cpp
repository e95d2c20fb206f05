/*
 * Turns the application model's published categories, ticks and scan state into properties and row
 * lines for the Cleanup or My Clutter page, and passes the page's actions back to the model.
 * setModel connects the model's change signals. Most of them call refresh(), which rebuilds every
 * review line through lines() and hands them to rows_. A change of ticks alone goes to retick(),
 * which edits only the ticks of the current lines. The view state (query, sort, filters, closed
 * cards, and the optional category set only_) lives here, and each setter refreshes. Item lines
 * share ShownItem records cached by item address; the cache is cleared whenever the categories
 * change or the model is replaced.
 */
#include "screens/cleanup/CleanupPresenter.h"

#include <map>

#include <QDateTime>

#include "design/CleaningText.h"
#include "design/DesignRules.h"
#include "design/DisplayText.h"
#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "model/Settings.h"

using namespace CleanupRules;

namespace {

// Uses the view's explicit size, so the text needs no terminating zero.
QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Builds the record handed to QML for an item line and for the selection list. bytes is stored as
// a double. The "note" and "lastUsed" keys exist only when the item has them, and lastUsed becomes
// a QDateTime built from milliseconds since the epoch.
QVariantMap itemRecord(const CleanItem& item) {
    QVariantMap record{{QStringLiteral("path"), q(item.path)},
                       {QStringLiteral("label"), q(item.label)},
                       {QStringLiteral("bytes"), static_cast<double>(item.bytes)},
                       {QStringLiteral("kind"), q(name(item.kind))}};
    if (item.note) record.insert(QStringLiteral("note"), q(*item.note));
    if (item.lastUsed) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(item.lastUsed->time_since_epoch());
        record.insert(QStringLiteral("lastUsed"), QDateTime::fromMSecsSinceEpoch(ms.count()));
    }
    return record;
}

// A card's box: ticked when every item it shows is, partly when some are.
void tickBox(ReviewRow& header, const std::vector<const CleanItem*>& items, const TextSet& ticked) {
    const auto isTicked = [&](const CleanItem* item) { return ticked.contains(item->path); };
    // An empty list is never all ticked, so a card that shows nothing has a clear box. someTicked
    // is false whenever allTicked holds, so both are never set. For example, three items with one
    // ticked give allTicked false and someTicked true.
    header.allTicked = !items.empty() && std::all_of(items.begin(), items.end(), isTicked);
    header.someTicked = !header.allTicked && std::any_of(items.begin(), items.end(), isTicked);
}

// Each row's text is picked by T from its English or Korean form at the time introRows is read.
struct IntroRow {
    std::string_view icon, english, korean;
};
const IntroRow cleanupRows[] = {
    {"disc-3", "System Junk", "시스템 정크"}, {"bot", "AI Clutter", "AI 잔존 파일"}, {"trash-2", "Trash Bins", "휴지통"}};
const IntroRow clutterRows[] = {{"file", "Large & Old Files", "크고 오래된 파일"},
                                {"copy", "Duplicates", "중복 파일"},
                                {"images", "Similar Images", "유사 이미지"},
                                {"download", "Downloads", "다운로드"}};

}  // namespace

// now_ defaults to the system clock; setNow can replace it, and the "not opened" filter counts
// back from whatever it returns.
CleanupPresenter::CleanupPresenter(QObject* parent)
    : QObject(parent), now_([] { return std::chrono::system_clock::now(); }) {}

QObject* CleanupPresenter::model() const { return model_.data(); }

void CleanupPresenter::setModel(QObject* model) {
    // Drops every connection from the old model to this object, so its signals no longer redraw
    // this page.
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = qobject_cast<AppModel*>(model);
    revealer_.setModel(model_);
    // Items of another model may come to lie where these did.
    shownItems_.clear();
    if (model_) {
        const auto redraw = [this] { refresh(); };
        // A new set of categories may reuse the addresses that the ShownItem cache is keyed by, so
        // the cache is emptied before the lines are rebuilt.
        connect(model_, &AppModel::categoriesChanged, this, [this] {
            shownItems_.clear();
            refresh();
        });
        // Ticks alone change here, so the existing lines are kept and only their boxes are
        // updated.
        connect(model_, &AppModel::tickedChanged, this, &CleanupPresenter::retick);
        connect(model_, &AppModel::scanningChanged, this, redraw);
        connect(model_, &AppModel::reviewingChanged, this, redraw);
        connect(model_, &AppModel::scanNoteChanged, this, redraw);
        connect(model_, &AppModel::stopNoteChanged, this, redraw);
        connect(model_, &AppModel::resultChanged, this, redraw);
        connect(model_, &AppModel::canUndoChanged, this, redraw);
        connect(model_, &AppModel::includeFoldersChanged, this, redraw);
        connect(model_, &AppModel::foldersDeniedChanged, this, redraw);
    }
    // Runs even with a null model, so the rows empty out and changed() is emitted.
    refresh();
}

void CleanupPresenter::setClutter(bool clutter) {
    // Already in the asked place means nothing to do. Otherwise only_ becomes the clutter IDs or
    // nothing, and setOnly refreshes.
    if (clutter == this->clutter()) return;
    setOnly(clutter ? std::optional<Ids>(AppModel::clutterIDs()) : std::nullopt);
}

void CleanupPresenter::setOnly(std::optional<Ids> only) {
    only_ = std::move(only);
    refresh();
}

void CleanupPresenter::setNow(std::function<std::chrono::system_clock::time_point()> now) {
    now_ = std::move(now);
    refresh();
}

void CleanupPresenter::setQuery(const QString& query) {
    // The text is compared in its std::string form. An unchanged value returns before refresh, so
    // no changed() is emitted; the other setters below follow the same rule.
    if (query.toStdString() == view_.query) return;
    view_.query = query.toStdString();
    refresh();
}

void CleanupPresenter::setSort(int sort) {
    if (sort == view_.sort) return;
    view_.sort = sort;
    refresh();
}

void CleanupPresenter::setOldOnly(bool on) {
    if (on == view_.oldOnly) return;
    view_.oldOnly = on;
    refresh();
}

void CleanupPresenter::setKind(const QString& kind) {
    if (kind.toStdString() == view_.kind) return;
    view_.kind = kind.toStdString();
    refresh();
}

QStringList CleanupPresenter::closed() const {
    QStringList ids;
    for (const std::string& id : closed_) ids.push_back(q(id));
    return ids;
}

// Copies view_ and stamps it with now_ at call time, so the "not opened" limit follows the clock
// each time lines are built.
View CleanupPresenter::view() const {
    View view = view_;
    view.now = now_();
    return view;
}

// Without a model the page always shows its intro.
QString CleanupPresenter::face() const {
    if (!model_) return q(name(Face::intro));
    return q(name(CleanupRules::face(model_->categories(), only_, model_->reviewing(), model_->scanning())));
}

QString CleanupPresenter::place() const { return clutter() ? QStringLiteral("clutter") : QStringLiteral("cleanup"); }

QString CleanupPresenter::introTitle() const {
    return q(clutter() ? T("My Clutter", "정리함") : T("Junk Cleanup", "정크 파일 정리"));
}

QString CleanupPresenter::introLine() const {
    return q(clutter() ? T("Go through your own files and cut the mess down in a few clicks.",
                           "내 파일을 훑어보고 몇 번의 클릭으로 어수선함을 줄이세요.")
                       : T("Clear out what your system piles up to get free space and speed back.",
                           "시스템에 쌓인 것을 비워 여유 공간과 속도를 되찾으세요."));
}

// Picks the clutter table when only_ is set and the cleanup table otherwise, giving one {icon,
// text} map per row in table order.
QVariantList CleanupPresenter::introRows() const {
    QVariantList rows;
    const auto add = [&](const auto& table) {
        for (const IntroRow& row : table)
            rows.push_back(QVariantMap{{QStringLiteral("icon"), q(row.icon)},
                                       {QStringLiteral("text"), q(T(row.english, row.korean))}});
    };
    if (clutter()) add(clutterRows);
    else add(cleanupRows);
    return rows;
}

bool CleanupPresenter::scanning() const { return model_ && model_->scanning(); }

QString CleanupPresenter::busySentence() const {
    if (model_ && model_->scanNote()) return q(*model_->scanNote());
    return q(T("Measuring caches, logs and developer folders on this Mac", "이 맥의 캐시, 로그, 개발 도구 폴더 크기를 재는 중"));
}

// Gives an empty string when there is no model or no note.
QString CleanupPresenter::stopNote() const { return model_ ? q(model_->stopNote().value_or("")) : QString(); }

bool CleanupPresenter::hasResult() const { return model_ && model_->result().has_value(); }

QVariantMap CleanupPresenter::result() const { return hasResult() ? resultRecord(*model_->result()) : QVariantMap{}; }

bool CleanupPresenter::canUndo() const { return model_ && model_->canUndo(); }

// Both this and lastBatch give an empty string when the model has no entry.
QString CleanupPresenter::resultBatch() const {
    return model_ ? q(model_->resultEntry().value_or("")) : QString();
}

QString CleanupPresenter::lastBatch() const { return model_ ? q(model_->undoEntry().value_or("")) : QString(); }

// Lists only tiles whose categories hold more than zero bytes. "index" is the tile's position in
// the tile table, the value that reviewTile expects back.
QVariantList CleanupPresenter::tiles() const {
    QVariantList drawn;
    if (!model_) return drawn;
    const Categories& categories = model_->categories();
    for (std::size_t i : drawnTiles(categories)) {
        const Tile& tile = CleanupRules::tiles()[i];
        drawn.push_back(QVariantMap{{QStringLiteral("index"), static_cast<int>(i)},
                                    {QStringLiteral("icon"), q(tile.icon)},
                                    {QStringLiteral("headline"), q(tileHeadline(i, tileTotal(categories, tile)))},
                                    {QStringLiteral("sentence"), q(T(tile.sentence, tile.sentenceKo))}});
    }
    return drawn;
}

// Keeps the model's selection items only where an equal item lies in a category this place shows.
QVariantList CleanupPresenter::selection() const {
    QVariantList items;
    if (!model_) return items;
    const Categories& categories = model_->categories();
    for (const CleanItem& item :
         CleanupRules::selection(model_->cleanupSelection(), categories, CleanupRules::shown(categories, only_)))
        items.push_back(itemRecord(item));
    return items;
}

QString CleanupPresenter::selectionSummary() const {
    // The ticked items of the shown categories that can be cleaned, counted
    // where they are rather than copied out.
    int count = 0;
    std::int64_t bytes = 0;
    if (model_) {
        const Categories& categories = model_->categories();
        for (std::size_t i : CleanupRules::shown(categories, only_)) {
            // Report-only categories are never cleaned, so their ticks are not counted. For
            // example, two ticked items of 100 and 200 bytes give a count of 2 and 300 bytes.
            if (categories[i].reportOnly) continue;
            for (const CleanItem& item : categories[i].items) {
                if (!model_->ticked().contains(item.path)) continue;
                ++count;
                bytes += item.bytes;
            }
        }
    }
    return q(::selectionSummary(count, bytes));
}

QVariantMap CleanupPresenter::folderBar() const {
    if (!model_) return {{QStringLiteral("shown"), false}};
    const FolderNotice notice = folderNotice(model_->categories(), model_->includeFolders(), model_->foldersDenied());
    // FolderBar::none maps to an empty bar name.
    const char* bar = notice.bar == FolderBar::notIncluded ? "notIncluded"
                      : notice.bar == FolderBar::refused   ? "refused"
                      : notice.bar == FolderBar::noAnswer  ? "noAnswer"
                                                           : "";
    // Only the refused folders' button opens System Settings.
    const bool opens = notice.bar != FolderBar::refused || model_->canOpen(std::string(filesAndFoldersLink));
    // shown is false only for FolderBar::none. When the folders were refused and the link cannot
    // be opened, the button takes the noSettingsPanes text and buttonEnabled is false.
    return {{QStringLiteral("shown"), notice.bar != FolderBar::none},
            {QStringLiteral("bar"), QString::fromLatin1(bar)},
            {QStringLiteral("icon"), q(notice.icon)},
            {QStringLiteral("sentence"), q(notice.sentence)},
            {QStringLiteral("button"), opens ? q(notice.button) : q(noSettingsPanes())},
            {QStringLiteral("buttonEnabled"), opens}};
}

QString CleanupPresenter::fullDiskAccessButton() const {
    // Uses the same canOpen check as opensFullDiskAccess, so the button's text and its greyed
    // state agree.
    return opensFullDiskAccess() ? q(T("Open System Settings", "시스템 설정 열기")) : q(noSettingsPanes());
}

bool CleanupPresenter::opensFullDiskAccess() const {
    return model_ && model_->canOpen(std::string(fullDiskAccessLink));
}

QStringList CleanupPresenter::sortTitles() const {
    QStringList titles;
    // The titles come in the fixed order size, name, date, item count.
    for (int sort : {bySize, byName, byDate, byCount}) titles.push_back(q(sortTitle(sort)));
    return titles;
}

QStringList CleanupPresenter::policyTitles() const {
    QStringList titles;
    // One title per entry of policies, in that table's order; applyPolicy takes an index into the
    // same table.
    for (SelectPolicy policy : policies) titles.push_back(q(title(policy)));
    return titles;
}

QVariantList CleanupPresenter::kinds() const {
    QVariantList entries;
    for (const Kind& kind : CleanupRules::kinds())
        entries.push_back(QVariantMap{{QStringLiteral("id"), q(kind.id)},
                                      {QStringLiteral("title"), q(T(kind.english, kind.korean))}});
    return entries;
}

QString CleanupPresenter::scanTitle() const {
    return q(scanning() ? T("Measuring...", "재는 중...") : T("Scan again", "다시 검사"));
}

// False without a model; otherwise the "insights" flag of the model's settings.
bool CleanupPresenter::insights() const { return model_ && model_->settings().flag(QStringLiteral("insights")); }

// The pointers point into the model's categories and stay valid only until those categories are
// replaced. Cards come in shown order, or by item count when the sort asks for it.
std::vector<const CacheCategory*> CleanupPresenter::cards() const {
    std::vector<const CacheCategory*> cards;
    if (!model_) return cards;
    const Categories& categories = model_->categories();
    for (std::size_t i : cardOrder(categories, CleanupRules::shown(categories, only_), view_.sort))
        cards.push_back(&categories[i]);
    return cards;
}

// Each card gives a header line. When the card is open, the header is followed by a detail line if
// there is detail text, a banner if the category was unreadable, and then either one trash line
// for a report-only category, one line per visible item, or an "empty" line. For example, an open
// card with detail and two visible items gives header, detail, item, item; a closed card gives its
// header alone.
std::vector<ReviewRow> CleanupPresenter::lines() const {
    std::vector<ReviewRow> lines;
    if (!model_) return lines;
    // Fetched once, so every card filters against the same moment.
    const View shownView = view();
    const TextSet& ticked = model_->ticked();
    for (const CacheCategory* category : cards()) {
        // These are the items left after the query, the age and kind filters, and the sort.
        const std::vector<const CleanItem*> items = visible(*category, shownView);
        std::int64_t bytes = 0;
        for (const CleanItem* item : items) bytes += item->bytes;
        const QString id = q(category->id);
        const bool open = !closed_.contains(category->id);

        const std::size_t first = lines.size();
        ReviewRow header;
        header.kind = ReviewRow::header;
        header.category = id;
        header.title = q(category->title);
        header.icon = q(categoryIcon(category->id));
        header.count = q(itemCount(items.size()));
        header.size = q(fileSize(bytes));
        header.reportOnly = category->reportOnly;
        header.hasVisible = !items.empty();
        tickBox(header, items, ticked);
        header.open = open;
        lines.push_back(header);

        if (open) {
            const auto part = [&](ReviewRow::Kind kind) {
                ReviewRow line;
                line.kind = kind;
                line.category = id;
                return line;
            };
            if (!category->detail.empty()) {
                ReviewRow line = part(ReviewRow::detail);
                line.text = q(category->detail);
                lines.push_back(line);
            }
            if (category->unreadable) lines.push_back(part(ReviewRow::banner));
            if (category->reportOnly) {
                ReviewRow line = part(ReviewRow::trash);
                // Judged on all of the category's items, not only the visible ones.
                line.trashEmpty = category->items.empty();
                lines.push_back(line);
            } else if (!items.empty()) {
                for (const CleanItem* item : items) {
                    ReviewRow line = part(ReviewRow::item);
                    // Reuses the cached path, record and tag, so unchanged item lines share their
                    // data.
                    const ShownItem& shown = shownItem(*item);
                    line.path = shown.path;
                    line.record = shown.record;
                    line.tag = shown.tag;
                    line.ticked = ticked.contains(item->path);
                    lines.push_back(std::move(line));
                }
            } else {
                ReviewRow line = part(ReviewRow::empty);
                line.text = q(T("Nothing here.", "항목이 없습니다."));
                lines.push_back(line);
            }
        }
        // Marks the card's first and last lines. A closed card's header is both.
        lines[first].first = true;
        lines.back().last = true;
    }
    return lines;
}

// Looks the item up by address and builds its entry on the first call: the path, itemRecord, and
// the group as the tag, or an empty tag. unordered_map keeps references to elements valid across
// later insertions, so the returned reference holds until the cache is cleared.
const CleanupPresenter::ShownItem& CleanupPresenter::shownItem(const CleanItem& item) const {
    auto found = shownItems_.find(&item);
    if (found == shownItems_.end())
        found = shownItems_.emplace(&item, ShownItem{q(item.path), itemRecord(item), q(item.group.value_or(""))}).first;
    return found->second;
}

void CleanupPresenter::refresh() {
    // Rebuilds every line from the model, then emits changed so QML reads each property again.
    rows_.update(lines());
    emit changed();
}

void CleanupPresenter::retick() {
    // With no model there are no lines to edit, so the full rebuild runs instead.
    if (!model_) return refresh();
    const TextSet& ticked = model_->ticked();
    // Works on a copy of the current lines and gives it back whole through update.
    std::vector<ReviewRow> rows = rows_.rows();
    std::map<QString, const CacheCategory*> byId;
    // Maps card ids to their categories, so each header can find the items it shows.
    for (const CacheCategory* card : cards()) byId.emplace(q(card->id), card);
    const View shownView = view();
    // A card's lines follow its header; the header's box is ticked when
    // every item it shows is, whether the card is open or not.
    for (std::size_t at = 0; at < rows.size(); ++at) {
        if (rows[at].kind != ReviewRow::header) continue;
        ReviewRow& header = rows[at];
        const auto card = byId.find(header.category);
        // A header whose category is no longer among the cards means the lines are stale, so the
        // whole list is rebuilt instead.
        if (card == byId.end()) return refresh();
        tickBox(header, visible(*card->second, shownView), ticked);
        // Closed cards have no item lines, and report-only cards have a trash line in place of
        // items, so neither has ticks to update below its header.
        if (!header.open || card->second->reportOnly) continue;
        // Walks the card's lines up to the next header, resetting each item line's tick from the
        // model's set.
        for (std::size_t line = at + 1; line < rows.size() && rows[line].kind != ReviewRow::header; ++line)
            if (rows[line].kind == ReviewRow::item) rows[line].ticked = ticked.contains(rows[line].path.toStdString());
    }
    rows_.update(std::move(rows));
    emit changed();
}

void CleanupPresenter::reviewAll() {
    if (model_) model_->setReviewing(true);
}

void CleanupPresenter::reviewTile(int tile) {
    // An index outside the tile table is ignored.
    if (!model_ || tile < 0 || static_cast<std::size_t>(tile) >= CleanupRules::tiles().size()) return;
    // Closes every category that is not part of this tile, so only the tile's cards open in the
    // review.
    closed_ = closedForTile(model_->categories(), static_cast<std::size_t>(tile));
    refresh();
    model_->setReviewing(true);
}

void CleanupPresenter::toggle(const QString& category) {
    const std::string id = category.toStdString();
    // erase returns 0 when the id was not in closed_, meaning the card was open, so it is closed
    // instead.
    if (!closed_.erase(id)) closed_.insert(id);
    refresh();
}

// An unknown id or a report-only card changes nothing. Otherwise the visible items are added to or
// removed from a copy of the ticks, and the copy is set once.
void CleanupPresenter::tickCard(const QString& category, bool on) {
    if (!model_) return;
    for (const CacheCategory* card : cards()) {
        if (q(card->id) != category || card->reportOnly) continue;
        TextSet ticked = model_->ticked();
        for (const CleanItem* item : visible(*card, view())) {
            if (on) ticked.insert(item->path);
            else ticked.erase(item->path);
        }
        model_->setTicked(ticked);
        return;
    }
}

void CleanupPresenter::tick(const QString& path, bool on) {
    if (!model_) return;
    TextSet ticked = model_->ticked();
    // The path is added or removed in a copy of the model's ticks, which then replaces the model's
    // ticks through setTicked.
    if (on) ticked.insert(path.toStdString());
    else ticked.erase(path.toStdString());
    model_->setTicked(ticked);
}

void CleanupPresenter::applyPolicy(int policy) {
    // A policy outside the policies table is ignored.
    if (!model_ || policy < 0 || static_cast<std::size_t>(policy) >= policies.size()) return;
    // The whole categories, whatever the search or the filters hide; ticks
    // elsewhere are dropped.
    std::vector<const CacheCategory*> cleanable;
    // Report-only cards are left out, so a policy never ticks their items.
    for (const CacheCategory* card : cards())
        if (!card->reportOnly) cleanable.push_back(card);
    model_->setTicked(CleanupRules::apply(policies[static_cast<std::size_t>(policy)], cleanable));
}

void CleanupPresenter::scanAgain() {
    // Starts a scan only when none is running.
    if (model_ && !model_->scanning()) model_->scanCleanup();
}

void CleanupPresenter::includeFolders() {
    if (model_) model_->includeUserFolders();
}

void CleanupPresenter::openFullDiskAccess() {
    if (model_) model_->open(std::string(fullDiskAccessLink));
}

void CleanupPresenter::openFilesAndFolders() {
    if (model_) model_->open(std::string(filesAndFoldersLink));
}

void CleanupPresenter::openTrash() {
    // Opens a file URL built from the model's home folder followed by ".Trash".
    if (model_) model_->open("file://" + (model_->home() / ".Trash").string());
}

void CleanupPresenter::emptyTrash() {
    // The result of emptyTrashBins is discarded.
    if (model_) (void)model_->emptyTrashBins();
}

void CleanupPresenter::ignore(const QString& path, const QString& category) {
    if (model_) model_->ignorePath(path.toStdString(), IgnoreCategories::of(category.toStdString()));
}

void CleanupPresenter::stop() {
    // Stops the scan only when the model has a stop handle.
    if (model_ && model_->scanStop()) model_->scanStop()->stop();
}

void CleanupPresenter::dismissStopNote() {
    if (model_) model_->setStopNote(std::nullopt);
}

void CleanupPresenter::undo() {
    if (model_) (void)model_->undo();
}

void CleanupPresenter::dismissResult() {
    if (model_) model_->dismissResult();
}
