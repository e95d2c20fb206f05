// The product's main road in the real window: Cleanup scanned with the main
// button, reviewed card by card, one item kept back from a selection
// policy, cleaned into the Trash and put back with Undo; then My Clutter's
// duplicates.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <QTest>

#include "WindowDriver.h"
#include "base/FileIO.h"
#include "foundation/TrashManager.h"
#include "shell/KelvraVimaApp.h"
#include "shell/MainButton.h"
#include "shell/ModelBridge.h"
#include "screens/cleanup/ReviewRows.h"

namespace fs = std::filesystem;

namespace {

// What a path holds: each file under it (the path itself for a file) by its
// place relative to the path, with its contents.
using Contents = std::map<std::string, std::string>;
Contents contentsOf(const fs::path& path) {
    Contents contents;
    std::error_code error;
    if (fs::is_regular_file(fs::symlink_status(path, error))) {
        contents["."] = FileIO::read(path).value_or("");
        return contents;
    }
    for (auto entry = fs::recursive_directory_iterator(path, error); !error && entry != fs::end(entry);
         entry.increment(error))
        if (entry->is_regular_file()) contents[fs::relative(entry->path(), path).string()] = FileIO::read(entry->path()).value_or("");
    return contents;
}

QQuickItem* mainButton(QQuickWindow& window) { return findItem(window, QStringLiteral("mainButton")); }

// The page's review list and the line of it that `wanted` picks, scrolled
// into the middle of the list: the list makes only the lines in view.
QQuickItem* showLine(QQuickWindow& window, const std::function<bool(const ReviewRow&)>& wanted) {
    QQuickItem* list = findItem(window, QStringLiteral("cards"));
    auto* rows = list ? list->property("model").value<ReviewRows*>() : nullptr;
    if (!rows) return nullptr;
    const auto& lines = rows->rows();
    const auto found = std::find_if(lines.begin(), lines.end(), wanted);
    if (found == lines.end()) return nullptr;
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, int(found - lines.begin())),
                              Q_ARG(int, 1 /* ListView.Center */));
    QTest::qWait(50);
    return list;
}

// The header of a category's card: the part of it that opens and collapses it.
QQuickItem* cardToggle(QQuickWindow& window, const QString& category) {
    QQuickItem* list = showLine(window, [&](const ReviewRow& row) {
        return row.kind == ReviewRow::header && row.category == category;
    });
    if (!list) return nullptr;
    for (QQuickItem* toggle : findItems(window, [](QQuickItem* i) { return i->objectName() == "toggle"; }, list))
        for (QQuickItem* line = toggle; line; line = line->parentItem())
            if (line->property("kind").toString() == "header")
                if (line->property("category").toString() == category) return toggle;
    return nullptr;
}

// The tick box of the item row of `path`.
QQuickItem* itemBox(QQuickWindow& window, const std::string& path) {
    const QString wanted = QString::fromStdString(path);
    QQuickItem* list = showLine(window, [&](const ReviewRow& row) { return row.kind == ReviewRow::item && row.path == wanted; });
    if (!list) return nullptr;
    for (QQuickItem* row : findItems(window, [](QQuickItem* i) { return i->objectName() == "itemRow"; }, list)) {
        if (row->property("item").toMap().value(QStringLiteral("path")).toString() != wanted) continue;
        const auto boxes = findItems(window, [](QQuickItem* i) { return i->inherits("QQuickCheckBox"); }, row);
        return boxes.isEmpty() ? nullptr : boxes.first();
    }
    return nullptr;
}

// Picks an entry of the review toolbar's Select menu by its title.
bool choosePolicy(QQuickWindow& window, const QString& title) {
    if (!click(window, findItem(window, QStringLiteral("select")))) return false;
    QTest::qWait(300);
    const auto entries = findItems(window, [&](QQuickItem* i) {
        return i->inherits("QQuickMenuItem") && i->property("text").toString() == title && i->isVisible();
    });
    return !entries.isEmpty() && click(window, entries.first());
}

// The model's category `id`, when the last scan published it.
const CacheCategory* category(const AppModel& model, const std::string& id) {
    for (const CacheCategory& c : model.categories())
        if (c.id == id) return &c;
    return nullptr;
}

void scanWithMainButton(Walk& walk, QQuickWindow& window, KelvraVimaApp& shell) {
    walk.check(shell.bridge().mainButton().title == QStringLiteral("Scan"), "the main button does not offer Scan");
    walk.check(click(window, mainButton(window)), "the main button cannot be clicked");
    walk.check(waitFor([&] { return shell.model().scanning(); }, 5000) || !shell.model().categories().empty(),
               "the main button does not start a scan");
    walk.check(waitFor([&] { return !shell.model().scanning(); }, 90000), "the scan never ends");
    QTest::qWait(100);
}

void walkCleanup(Walk& walk) {
    KelvraVimaApp shell(walk.wiring());
    if (!shell.showMain()) return walk.check(false, "the main window does not load");
    QQuickWindow& window = *shell.mainWindow();
    walk.check(QTest::qWaitForWindowExposed(&window), "the main window is never shown");
    AppModel& model = shell.model();
    const fs::path home = model.home();

    // Cleanup, through the sidebar, scanned with the main button.
    walk.check(goTo(window, shell, QStringLiteral("cleanup")), "the sidebar does not show Cleanup");
    walk.shot(window, QStringLiteral("cleanup-intro"));
    scanWithMainButton(walk, window, shell);
    walk.check(!model.categories().empty(), "the Cleanup scan publishes no categories");
    QQuickItem* reviewAll = findItem(window, QStringLiteral("reviewAll"));
    walk.check(reviewAll != nullptr, "the Cleanup scan does not end on the tiles page");
    walk.shot(window, QStringLiteral("cleanup-tiles"));

    // The System Junk tile opens the review with every other card collapsed.
    QQuickItem* tile = findItem(window, QStringLiteral("tile0"));
    const auto tileReview = tile ? findItems(window, [](QQuickItem* i) {
        return i->property("text").toString() == QStringLiteral("Review") && i->inherits("QQuickAbstractButton");
    }, tile) : QList<QQuickItem*>{};
    walk.check(!tileReview.isEmpty() && click(window, tileReview.first()), "the System Junk tile has no Review");
    walk.check(model.reviewing() && findItem(window, QStringLiteral("cards")), "Review does not show the review list");
    walk.shot(window, QStringLiteral("cleanup-review"));

    // Open a card the tile's Review left collapsed, one that holds a ticked item.
    const std::set<std::string> systemJunk{"caches", "logs", "system", "devtools"};
    std::string opened;
    for (const CacheCategory& c : model.categories())
        if (!c.reportOnly && !systemJunk.contains(c.id) && !AppModel::clutterIDs().contains(c.id) &&
            std::any_of(c.items.begin(), c.items.end(), [&](const CleanItem& i) { return model.ticked().contains(i.path); }))
            opened = c.id;
    walk.check(!opened.empty(), "no collapsed card holds a ticked item");
    if (opened.empty()) return;
    const QString openedId = QString::fromStdString(opened);
    auto* screenRows = findItem(window, QStringLiteral("cards"))->property("model").value<ReviewRows*>();
    const auto cardOpen = [&] {
        for (const ReviewRow& row : screenRows->rows())
            if (row.kind == ReviewRow::header && row.category == openedId) return row.open;
        return false;
    };
    walk.check(!cardOpen(), "the tile's Review leaves another card open");
    walk.check(click(window, cardToggle(window, openedId)) && cardOpen(), "a collapsed card does not open on a click");
    walk.shot(window, QStringLiteral("cleanup-card-open"));

    // Untick one item of the open card by its box.
    const auto& openedItems = category(model, opened)->items;
    const CleanItem kept = *std::find_if(openedItems.begin(), openedItems.end(),
                                         [&](const CleanItem& i) { return model.ticked().contains(i.path); });
    walk.check(click(window, itemBox(window, kept.path)) && !model.ticked().contains(kept.path),
               "an item's box does not untick it");
    walk.shot(window, QStringLiteral("cleanup-unticked"));

    // Select All through the toolbar ticks it again: untick it once more.
    walk.check(choosePolicy(window, QStringLiteral("Select All")), "the Select menu has no Select All");
    walk.check(model.ticked().contains(kept.path), "Select All leaves an item unticked");
    walk.shot(window, QStringLiteral("cleanup-select-all"));
    if (model.ticked().contains(kept.path))
        walk.check(click(window, itemBox(window, kept.path)) && !model.ticked().contains(kept.path),
                   "an item's box does not untick it after a policy");

    // What the main button will move, as it is on disk now. Caches and logs
    // are removed outright, as the confirmation bar says; the rest goes to
    // the Trash, and only that comes back with Undo.
    std::map<std::string, Contents> before, removed;
    for (const CleanItem& item : placeTicked(model, Place::cleanup))
        (TrashManager::removesDirectly(item) ? removed : before)[item.path] = contentsOf(item.path);
    const Contents keptBefore = contentsOf(kept.path);
    walk.check(!before.empty() && !keptBefore.empty(), "nothing ticked for the Trash is on disk");
    walk.check(!before.contains(kept.path), "the unticked item goes with the clean");
    walk.check(shell.bridge().mainButton().title == QStringLiteral("Clean"), "the main button does not offer Clean");
    walk.shot(window, QStringLiteral("cleanup-ticked"));

    walk.check(click(window, mainButton(window)), "the main button cannot be clicked to clean");
    walk.check(waitFor([&] { return model.result().has_value(); }, 30000), "the clean shows no result");
    walk.check(findItem(window, QStringLiteral("undo")) && findItem(window, QStringLiteral("undo"))->isVisible(),
               "the result card offers no Undo");
    walk.shot(window, QStringLiteral("cleanup-result"));

    // Every ticked file left its place for the Trash, whole; the unticked
    // one stayed.
    const auto batch = model.trash().lastBatch();
    walk.check(batch.has_value(), "the clean left no batch to undo");
    walk.check(model.result() && model.result()->moved == int(before.size() + removed.size()) &&
                   model.result()->skipped.empty(),
               "the clean did not move every ticked item");
    for (const auto& [path, contents] : removed)
        walk.check(!fs::exists(fs::symlink_status(path)), "a ticked cache is still in its place");
    for (const auto& [path, contents] : before) {
        walk.check(!fs::exists(fs::symlink_status(path)), "a ticked item is still in its place");
        const auto record = batch ? std::find_if(batch->records.begin(), batch->records.end(),
                                                 [&](const TrashRecord& r) { return r.original == path; })
                                  : std::vector<TrashRecord>::const_iterator{};
        const bool recorded = batch && record != batch->records.end();
        walk.check(recorded, "a ticked item is not in the batch");
        if (!recorded) continue;
        walk.check(fs::path(record->trashed).parent_path() == home / ".Trash", "a ticked item is not in the Trash");
        walk.check(contentsOf(record->trashed) == contents, "a ticked item is not whole in the Trash");
    }
    walk.check(contentsOf(kept.path) == keptBefore, "the unticked item was touched");

    // Undo on the result card puts everything back as it was.
    walk.check(click(window, findItem(window, QStringLiteral("undo"))), "Undo cannot be clicked");
    walk.check(waitFor([&] { return model.result() && model.result()->restored > 0; }, 10000),
               "Undo shows no result");
    walk.check(model.result() && model.result()->restored == int(before.size()) && model.result()->notRestored == 0,
               "Undo does not restore every item");
    for (const auto& [path, contents] : before)
        walk.check(contentsOf(path) == contents, "an item is not back where it was, whole");
    for (const auto& [path, contents] : removed)
        walk.check(!fs::exists(fs::symlink_status(path)), "Undo brings back a cache removed outright");
    walk.check(contentsOf(kept.path) == keptBefore, "the unticked item was touched by Undo");
    walk.shot(window, QStringLiteral("cleanup-undone"));

    // My Clutter: its own scan, and the duplicates among the findings.
    walk.check(goTo(window, shell, QStringLiteral("clutter")), "the sidebar does not show My Clutter");
    walk.shot(window, QStringLiteral("clutter-intro"));
    scanWithMainButton(walk, window, shell);
    const CacheCategory* duplicates = category(model, "duplicates");
    walk.check(duplicates && !duplicates->items.empty(), "My Clutter finds no duplicates");
    walk.check(findItem(window, QStringLiteral("cards")) != nullptr, "My Clutter's scan does not show the review list");
    walk.shot(window, QStringLiteral("clutter-review"));
    QQuickItem* toggle = cardToggle(window, QStringLiteral("duplicates"));
    walk.check(click(window, toggle), "the duplicates card has no header");
    walk.shot(window, QStringLiteral("clutter-duplicates-collapsed"));
    walk.check(click(window, cardToggle(window, QStringLiteral("duplicates"))), "the duplicates card does not open");
    if (duplicates && !duplicates->items.empty())
        walk.check(itemBox(window, duplicates->items.front().path) != nullptr, "the duplicates card shows no items");
    walk.shot(window, QStringLiteral("clutter-duplicates"));
}

const ScenarioEntry cleanup("cleanup", walkCleanup);

}  // namespace
