/*
 * Implements the Performance page's presenter on top of an AppModel. setModel wires the model's
 * change signals either to the matching notify signals or to rebuilds of the three Records lists:
 * tiles, tasks, and scopes with their item rows. The property getters read the model through
 * PerformanceText and CheckupText and fall back to fixed defaults when there is no model.
 * rebuildList also fills items_, so the row actions can map a row identifier back to the
 * BackgroundItem it was built from. The actions then write into the model or start one of its
 * coroutines.
 */
#include "screens/performance/PerformancePresenter.h"

#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "screens/performance/PerformanceText.h"
#include "screens/protection/CheckupText.h"

namespace {

// Converters between the model's std::string and Qt's QString, in both directions, used for every
// value that crosses into or out of the views.
QString q(const std::string& text) { return QString::fromStdString(text); }
std::string s(const QString& text) { return text.toStdString(); }

// The same address is handed out by loginItemsAddress() and opened by openLoginItems(), so the
// view's link and the button go to one place.
const char* kLoginItemsSettings = "x-apple.systempreferences:com.apple.LoginItems-Settings.extension";

}  // namespace

// The column names of each list; every row map built in rebuildTiles, rebuildTasks and rebuildList
// uses exactly these keys.
PerformancePresenter::PerformancePresenter(QObject* parent)
    : QObject(parent),
      tiles_({"key", "icon", "title", "line"}),
      tasks_({"key", "title", "detail", "admin", "canRun", "ticked", "tag", "tagTone"}),
      scopes_({"key", "icon", "title", "count", "note", "empty", "items"}) {}

QObject* PerformancePresenter::model() const { return model_; }

void PerformancePresenter::setModel(QObject* object) {
    // qobject_cast gives null for anything that is not an AppModel, so passing such an object
    // clears the model rather than failing.
    auto* model = qobject_cast<AppModel*>(object);
    if (model == model_) return;
    // Drops every connection from the old model to this presenter before the new ones are made, so
    // a replaced model can no longer trigger rebuilds.
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    revealer_.setModel(model_);
    if (model_) {
        const auto face = [this] { emit faceChanged(); };
        const auto state = [this] { emit stateChanged(); };
        const auto tasks = [this] { rebuildTasks(); };
        // A new background scan changes the tiles, the scope lists and the face, because the face
        // depends on whether a scan exists. The maintenance tasks do not read the scan, so they
        // are not rebuilt.
        connect(model_, &AppModel::backgroundChanged, this, [this] {
            rebuildTiles();
            rebuildList();
            emit listChanged();
            emit faceChanged();
        });
        connect(model_, &AppModel::perfOpenChanged, this, face);
        connect(model_, &AppModel::scrollToChanged, this, face);
        connect(model_, &AppModel::startupScanningChanged, this, state);
        connect(model_, &AppModel::stopNoteChanged, this, state);
        connect(model_, &AppModel::maintBusyChanged, this, state);
        connect(model_, &AppModel::promptUnshownChanged, this, state);
        // The tiles are built with the count of maintRunnable(), which is read again here whenever
        // the ticked set changes.
        connect(model_, &AppModel::maintTickedChanged, this, [this] {
            rebuildTiles();
            rebuildTasks();
        });
        connect(model_, &AppModel::maintRanChanged, this, tasks);
        connect(model_, &AppModel::maintFailedChanged, this, tasks);
        connect(model_, &AppModel::startupFailedChanged, this, [this] {
            rebuildList();
            emit listChanged();
        });
        connect(model_, &AppModel::openFindingsChanged, this, &PerformancePresenter::openKeysChanged);
    }
    // The rebuilds and signals run even when the model was cleared, so the views fall back to
    // empty lists and default values.
    rebuildTiles();
    rebuildTasks();
    rebuildList();
    emit modelChanged();
    emit faceChanged();
    emit stateChanged();
    emit listChanged();
    emit openKeysChanged();
}

QString PerformancePresenter::face() const {
    using PerformanceText::Face;
    if (!model_) return QStringLiteral("intro");
    switch (PerformanceText::face(model_->background().has_value(), model_->perfOpen(), model_->scrollTo())) {
    case Face::intro: return QStringLiteral("intro");
    case Face::overview: return QStringLiteral("overview");
    // The pane case leaves the switch so that every path, including an unexpected value, ends with
    // "pane".
    case Face::pane: break;
    }
    return QStringLiteral("pane");
}

QString PerformancePresenter::pane() const {
    // Without a model the pane is "items".
    if (!model_ || PerformanceText::pane(model_->perfOpen()) == PerformanceText::Pane::items)
        return QStringLiteral("items");
    return QStringLiteral("maint");
}

bool PerformancePresenter::scanning() const { return model_ && model_->startupScanning(); }
QString PerformancePresenter::stopNote() const { return model_ ? q(model_->stopNote().value_or("")) : QString(); }

QString PerformancePresenter::scrollTarget() const {
    if (!model_ || !PerformanceText::ownAnchor(model_->scrollTo())) return {};
    return q(*model_->scrollTo());
}

bool PerformancePresenter::maintBusy() const { return model_ && model_->maintBusy(); }

QString PerformancePresenter::maintNote() const {
    // Without a model, the note is worded as if an administrator can be asked and no prompt went
    // unshown.
    return q(PerformanceText::maintenanceNote(!model_ || model_->canAskAdministrator(),
                                              model_ && model_->promptUnshown()));
}

QString PerformancePresenter::summary() const {
    return model_ && model_->background() ? q(PerformanceText::summary(*model_->background())) : QString();
}

bool PerformancePresenter::managed() const {
    // True only when a scan exists and says the items are managed; no model or no scan gives
    // false.
    return model_ && model_->background() && model_->background()->managed == true;
}

QString PerformancePresenter::otherPlacesReason() const {
    if (!model_ || !model_->background() || !model_->background()->otherPlaces) return {};
    return q(PerformanceText::otherPlacesReason(*model_->background()->otherPlaces));
}

bool PerformancePresenter::switchesRead() const {
    return model_ && model_->background() && model_->background()->switches == true;
}

QString PerformancePresenter::ownStatus() const {
    // Without a model, registeredAtLogin is not consulted and the status is built from false.
    return q(CheckupText::ownStatus(model_ && CheckupText::registeredAtLogin(model_->home())));
}

QString PerformancePresenter::unreadableLine() const {
    // Empty unless the scan lists unreadable entries. Otherwise the line is built from their
    // count, for example 2 entries give the line for 2.
    if (!model_ || !model_->background() || model_->background()->unreadable.empty()) return {};
    return q(PerformanceText::unreadableLine(model_->background()->unreadable.size()));
}

QStringList PerformancePresenter::openKeys() const {
    QStringList keys;
    if (model_)
        for (const std::string& key : model_->openFindings()) keys << q(key);
    return keys;
}

void PerformancePresenter::rebuildTiles() {
    std::vector<QVariantMap> rows;
    // With no model or no scan the tile list is emptied.
    if (model_ && model_->background()) {
        const std::size_t ticked = model_->maintRunnable().size();
        for (const PerformanceText::Tile& tile : PerformanceText::tiles(ticked, *model_->background()))
            rows.push_back({{"key", q(tile.key)}, {"icon", q(tile.icon)}, {"title", q(tile.title)}, {"line", q(tile.line)}});
    }
    tiles_.reset(std::move(rows));
}

bool PerformancePresenter::canRun(MaintenanceTask task) const {
    // Without a model every task counts as runnable.
    return !model_ || model_->canRunHere(task);
}

void PerformancePresenter::rebuildTasks() {
    std::vector<QVariantMap> rows;
    if (model_) {
        for (MaintenanceTask task : MaintenanceTasks::allCases) {
            const auto failed = model_->maintFailed().find(task);
            // Turns the failure map entry, if any, into an optional message. Both the detail text
            // and the tag use it.
            const std::optional<std::string> failure =
                failed == model_->maintFailed().end() ? std::nullopt : std::optional(failed->second);
            const auto tag = PerformanceText::runTag(model_->maintRan().contains(task), failure.has_value());
            rows.push_back({
                {"key", q(std::string(name(task)))},
                {"title", q(MaintenanceTasks::title(task))},
                {"detail", q(PerformanceText::taskDetail(task, failure))},
                {"admin", MaintenanceTasks::needsAdmin(task)},
                {"canRun", canRun(task)},
                {"ticked", canRun(task) && model_->maintTicked().contains(task)},
                {"tag", tag ? q(tag->text) : QString()},
                {"tagTone", tag ? q(tag->tone) : QString()},
            });
        }
    }
    tasks_.reset(std::move(rows));
}

void PerformancePresenter::rebuildList() {
    std::vector<QVariantMap> rows;
    // Cleared before the rebuild, so identifiers from an earlier scan no longer resolve and
    // actions on them do nothing.
    items_.clear();
    if (model_ && model_->background()) {
        const BackgroundScan& scan = *model_->background();
        for (BackgroundItem::Scope scope : PerformanceText::shownScopes(scan)) {
            const std::vector<BackgroundItem> members = scan.itemsIn(scope);
            // Each shown scope gets its own child list of item rows, passed to the view through
            // the scope row's "items" value.
            Records* list = scopes_.child({"id", "path", "label", "owner", "programTag", "programTone", "startTag",
                                             "canSwitch", "on", "canRemove", "canTrash", "canReveal", "programLine",
                                             "switchLabel", "failure"});
            std::vector<QVariantMap> itemRows;
            for (const BackgroundItem& item : members) {
                const auto program = PerformanceText::programTag(item);
                const auto start = PerformanceText::startTag(item);
                const PerformanceText::Actions offered = PerformanceText::actions(item);
                itemRows.push_back({
                    {"id", q(item.id())},
                    {"path", q(item.path)},
                    {"label", q(item.label)},
                    {"owner", q(item.owner.value_or(""))},
                    {"programTag", program ? q(program->text) : QString()},
                    {"programTone", program ? q(program->tone) : QString()},
                    {"startTag", start ? q(start->text) : QString()},
                    {"canSwitch", offered.toggle},
                    {"on", PerformanceText::shownOn(item)},
                    {"canRemove", offered.remove},
                    {"canTrash", offered.trash},
                    {"canReveal", offered.reveal},
                    {"programLine", q(item.program.value_or(item.path))},
                    {"switchLabel", q(PerformanceText::switchLabel(item.label))},
                    {"failure", q(PerformanceText::rowFailure(item, model_->startupFailed()))},
                });
                // A later item with the same id replaces the earlier one in the lookup.
                items_[item.id()] = item;
            }
            list->reset(std::move(itemRows));
            rows.push_back({
                {"key", q("scope-" + std::string(name(scope)))},
                {"icon", q(PerformanceText::scopeIcon(scope))},
                {"title", q(title(scope))},
                {"count", QString::number(members.size())},
                {"note", q(PerformanceText::scopeNote(scope))},
                {"empty", members.empty()},
                {"items", QVariant::fromValue<QObject*>(list)},
            });
        }
    }
    scopes_.reset(std::move(rows));
}

const BackgroundItem* PerformancePresenter::item(const QString& id) const {
    const auto found = items_.find(s(id));
    // The pointer points into items_ and stays valid only until the next rebuildList.
    return found == items_.end() ? nullptr : &found->second;
}

void PerformancePresenter::review(const QString& tile) {
    if (!model_ || !model_->background()) return;
    // The tiles are built with a ticked count of 0 here, because only each tile's key and the pane
    // it opens are read. A key that matches no tile changes nothing.
    for (const PerformanceText::Tile& each : PerformanceText::tiles(0, *model_->background()))
        if (q(each.key) == tile) model_->setPerfOpen(each.opens);
}

void PerformancePresenter::back() {
    if (!model_) return;
    // Clears the scroll target along with the open pane, so the overview does not jump to an old
    // anchor.
    model_->setPerfOpen(std::nullopt);
    model_->setScrollTo(std::nullopt);
}

void PerformancePresenter::tick(const QString& key, bool on) {
    if (!model_) return;
    const std::optional<MaintenanceTask> task = maintenanceTask(s(key));
    // An unknown key is ignored. Ticking a task that cannot run here is refused, but unticking is
    // always allowed.
    if (!task || (on && !canRun(*task))) return;
    // Edits a copy of the model's set and writes the whole set back, so the model publishes one
    // change.
    std::set<MaintenanceTask> ticked = model_->maintTicked();
    if (on)
        ticked.insert(*task);
    else
        ticked.erase(*task);
    model_->setMaintTicked(ticked);
}

void PerformancePresenter::toggle(const QString& key) {
    // Flips the key's membership in the model's open findings through CheckupText::toggled.
    if (model_) model_->setOpenFindings(CheckupText::toggled(model_->openFindings(), s(key)));
}

void PerformancePresenter::dismissStopNote() {
    // Clears the note in the model; the stateChanged connection then updates the view.
    if (model_) model_->setStopNote(std::nullopt);
}

void PerformancePresenter::switchItem(const QString& id, bool on) {
    const BackgroundItem* found = item(id);
    if (!model_ || !found) return;
    // The model keeps the switch going on its own and republishes the list
    // once it took effect; the row shows the old state until then.
    QCoro::Task<> switching = model_->switchStartup(*found, on);
    (void)switching;
}

void PerformancePresenter::removeItem(const QString& id) {
    const BackgroundItem* found = item(id);
    if (!model_ || !found) return;
    // Started from the item as it is in items_ now.
    QCoro::Task<> removing = model_->removeStartup(*found);
    (void)removing;
}

void PerformancePresenter::trashItem(const QString& id) {
    const BackgroundItem* found = item(id);
    if (!model_ || !found) return;
    // The model republishes the list, which rebuilds items_: work on a copy.
    const BackgroundItem chosen = *found;
    QCoro::Task<> trashing = model_->trashStartupItem(chosen);
    (void)trashing;
}

void PerformancePresenter::revealItem(const QString& id) {
    // Ids that items_ no longer holds are ignored; otherwise the item's path goes to the revealer.
    if (const BackgroundItem* found = item(id)) revealer_.show(q(found->path));
}

void PerformancePresenter::scanProtectionAgain() {
    if (!model_) return;
    // Read before go(), because go() may ask about the running scan. If a scan was running
    // beforehand, nothing is started whatever the answer.
    const bool busy = model_->anyScanRunning();
    model_->go(Place::checkup);
    if (busy) return;
    // The checkup task is started and not awaited here.
    QCoro::Task<> checkup = model_->runCheckup();
    (void)checkup;
}

QString PerformancePresenter::loginItemsAddress() { return QString::fromLatin1(kLoginItemsSettings); }

void PerformancePresenter::openLoginItems() {
    // Does nothing without a model.
    if (model_) model_->open(kLoginItemsSettings);
}
