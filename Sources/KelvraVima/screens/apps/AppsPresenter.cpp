/*
 * Turns the AppModel's state into the properties and row lists the Applications view binds to, and
 * passes the view's actions back to the model. The constructor ties each listed model signal to
 * refresh, which rebuilds all four row lists and emits changed; the scalar properties are instead
 * read from the model whenever the view asks. Signature answers are cached by path and dropped
 * when a new listing starts loading. Whether the selected application is running is checked on
 * selection change or on request, and changed fires only when that answer flips. Methods test
 * model_ first because a QPointer turns null once the model is destroyed.
 */
#include "screens/apps/AppsPresenter.h"

#include <QDateTime>
#include <QUrl>

#include "design/DesignRules.h"

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Keeps the items whose path is in the ticked set, in the items' own order; ticked paths that
// match no item are dropped.
std::vector<CleanItem> tickedOf(const std::vector<CleanItem>& items, const TextSet& ticked) {
    std::vector<CleanItem> kept;
    for (const CleanItem& item : items)
        if (ticked.contains(item.path)) kept.push_back(item);
    return kept;
}

QVariantList records(const std::vector<CleanItem>& items) {
    QVariantList list;
    for (const CleanItem& item : items) list.push_back(itemRecord(item));
    return list;
}

// One row per item, ticked or not; `tag` picks the wording (detailTag for the selected
// application's files, paneTag for the item pane), and the path sits at the top level too so the
// view can tick a row by it.
std::vector<QVariantMap> itemRows(const std::vector<CleanItem>& items, const TextSet& ticked,
                                  std::string (*tag)(const CleanItem&)) {
    std::vector<QVariantMap> rows;
    for (const CleanItem& item : items)
        rows.push_back({{QStringLiteral("item"), itemRecord(item)},
                        {QStringLiteral("tag"), q(tag(item))},
                        {QStringLiteral("ticked"), ticked.contains(item.path)},
                        {QStringLiteral("path"), q(item.path)}});
    return rows;
}

void toggle(TextSet& set, const std::string& path, bool on) {
    if (on)
        set.insert(path);
    else
        set.erase(path);
}

}  // namespace

// The "note" and "lastUsed" keys are present only when the item has them, so the view must allow
// for their absence; lastUsed is cut to whole seconds and bytes goes in as a double, the number
// type QML works with.
QVariantMap itemRecord(const CleanItem& item) {
    QVariantMap record{{QStringLiteral("path"), q(item.path)},
                       {QStringLiteral("label"), q(item.label)},
                       {QStringLiteral("bytes"), double(item.bytes)},
                       {QStringLiteral("kind"), q(std::string(name(item.kind)))}};
    if (item.note) record.insert(QStringLiteral("note"), q(*item.note));
    if (item.lastUsed)
        record.insert(QStringLiteral("lastUsed"),
                      QDateTime::fromSecsSinceEpoch(std::chrono::duration_cast<std::chrono::seconds>(
                                                        item.lastUsed->time_since_epoch())
                                                        .count()));
    return record;
}

// Any collaborator left empty is replaced by its default, so runningApps_, probe_ and now_ are
// never empty after construction.
AppsPresenter::AppsPresenter(AppModel* model, std::shared_ptr<RunningApps> running, AppsRules::SignatureProbe probe,
                             Now now, QObject* parent)
    : QObject(parent),
      model_(model),
      runningApps_(running ? std::move(running) : RunningApps::session()),
      probe_(probe ? std::move(probe) : AppsRules::SignatureProbe(&AppsRules::hasSignature)),
      now_(now ? std::move(now) : Now([] { return std::chrono::system_clock::now(); })) {
    revealer_.setModel(model);
    // Every signal tied here rebuilds all the row lists, whichever part of the model changed.
    auto follow = [this](auto signal) { connect(model_, signal, this, &AppsPresenter::refresh); };
    follow(&AppModel::appsChanged);
    follow(&AppModel::loadingAppsChanged);
    follow(&AppModel::appsListedChanged);
    follow(&AppModel::selectedAppChanged);
    follow(&AppModel::leftoversChanged);
    follow(&AppModel::appTickedChanged);
    follow(&AppModel::appSectionChanged);
    follow(&AppModel::updatesChanged);
    follow(&AppModel::checkingUpdatesChanged);
    follow(&AppModel::orphansChanged);
    follow(&AppModel::installerFilesChanged);
    follow(&AppModel::audioPluginsChanged);
    follow(&AppModel::extraTickedChanged);
    follow(&AppModel::resultChanged);
    follow(&AppModel::canUndoChanged);
    // loadingAppsChanged is also tied to refresh above; Qt runs slots in connection order, so that
    // refresh runs first with the old answers and this one runs again after the cache is cleared.
    connect(model_, &AppModel::loadingAppsChanged, this, [this] {
        // A new listing may bring other bundles under the same paths.
        if (model_->loadingApps()) signatures_.clear();
        refresh();
    });
    // Only a new selection rechecks the running state; the other signals leave running_ as it is.
    connect(model_, &AppModel::selectedAppChanged, this, &AppsPresenter::refreshRunning);
    refreshRunning();
    refresh();
}

// Fills the cache on first ask: the first call for a path runs probe_, later calls for that path
// reuse the stored answer until signatures_ is cleared. The method is const, which is why the map
// is mutable.
bool AppsPresenter::signedApp(const AppInfo& app) const {
    auto found = signatures_.find(app.path);
    if (found == signatures_.end()) found = signatures_.emplace(app.path, probe_(app)).first;
    return found->second;
}

// now_ is read on every call, so the cutoff of the Unused section moves with the clock instead of
// staying at construction time.
std::vector<AppInfo> AppsPresenter::listed() const {
    if (!model_) return {};
    const AppsRules::ListQuery query{model_->appSection(), query_.toStdString(), largest_, now_()};
    return AppsRules::list(model_->apps(), query, [this](const AppInfo& app) { return signedApp(app); });
}

// Rebuilds the application, leftover, update and item-pane rows from the model; "selected" is true
// only for the row whose path equals the selected application's path.
void AppsPresenter::refresh() {
    if (!model_) return;
    const AppSection section = model_->appSection();
    const std::optional<AppInfo>& chosen = model_->selectedApp();
    std::vector<QVariantMap> rows;
    for (const AppInfo& app : listed())
        rows.push_back({{QStringLiteral("name"), q(app.name)},
                        {QStringLiteral("subtitle"), q(AppsRules::subtitle(app, section))},
                        {QStringLiteral("path"), q(app.path)},
                        {QStringLiteral("selected"), chosen && chosen->path == app.path}});
    apps_.update(std::move(rows));
    leftovers_.update(itemRows(model_->leftovers(), model_->appTicked(), &AppsRules::detailTag));
    std::vector<QVariantMap> updates;
    for (const AppUpdate& update : model_->updates())
        updates.push_back({{QStringLiteral("name"), q(update.name)},
                           {QStringLiteral("versions"), q(update.current + " → " + update.latest)},
                           {QStringLiteral("vital"), update.vital},
                           {QStringLiteral("url"), q(update.url)}});
    updates_.update(std::move(updates));
    extra_.update(itemRows(model_->extraItems(), model_->extraTicked(), &AppsRules::paneTag));
    // Emitted even when nothing differs, so every NOTIFY changed property is read again.
    emit changed();
}

QString AppsPresenter::face() const {
    if (!model_) return QStringLiteral("intro");
    return q(std::string(AppsRules::name(AppsRules::face(model_->apps(), model_->loadingApps(), model_->appsListed(), model_->appSection()))));
}

QStringList AppsPresenter::sections() const {
    QStringList titles;
    // Titles follow enum order from 0 to count_, so a title's position is the index setSection
    // expects.
    for (int i = 0; i < int(AppSection::count_); ++i) titles.push_back(q(title(AppSection(i))));
    return titles;
}

int AppsPresenter::section() const { return model_ ? int(model_->appSection()) : 0; }

void AppsPresenter::setSection(int section) {
    // Indexes outside 0..count_-1 are ignored without a word.
    if (!model_ || section < 0 || section >= int(AppSection::count_)) return;
    model_->setAppSection(AppSection(section));
}

void AppsPresenter::setQuery(const QString& query) {
    // The query and the chip live here, not in the model, so no model signal follows a change;
    // each setter must refresh itself, and skips it when the value is the same.
    if (query == query_) return;
    query_ = query;
    refresh();
}

void AppsPresenter::setLargest(bool largest) {
    if (largest == largest_) return;
    largest_ = largest;
    refresh();
}

QString AppsPresenter::emptySentence() const {
    return model_ ? q(AppsRules::emptySentence(model_->appSection())) : QString();
}

bool AppsPresenter::hasSelection() const { return model_ && model_->selectedApp().has_value(); }

QString AppsPresenter::selectedName() const { return hasSelection() ? q(model_->selectedApp()->name) : QString(); }

QString AppsPresenter::selectedBundleID() const {
    return hasSelection() ? q(model_->selectedApp()->bundleID) : QString();
}

QVariantList AppsPresenter::appSelection() const {
    return model_ ? records(model_->appSelection()) : QVariantList();
}

QString AppsPresenter::updatesHeader() const {
    return model_ ? q(AppsRules::updatesHeader(model_->updates().size())) : QString();
}

bool AppsPresenter::checkingUpdates() const { return model_ && model_->checkingUpdates(); }

bool AppsPresenter::upToDate() const {
    return model_ && AppsRules::upToDate(model_->updates(), model_->checkingUpdates());
}

QVariantList AppsPresenter::extraSelection() const {
    return model_ ? records(tickedOf(model_->extraItems(), model_->extraTicked())) : QVariantList();
}

QString AppsPresenter::paneHeading() const {
    return model_ ? q(AppsRules::paneText(model_->appSection()).heading) : QString();
}

QString AppsPresenter::paneExplanation() const {
    return model_ ? q(AppsRules::paneText(model_->appSection()).explanation) : QString();
}

bool AppsPresenter::hasResult() const { return model_ && model_->result().has_value(); }

QVariantMap AppsPresenter::result() const { return hasResult() ? resultRecord(*model_->result()) : QVariantMap(); }

bool AppsPresenter::canUndo() const { return model_ && model_->canUndo(); }

QString AppsPresenter::resultBatch() const {
    return model_ ? QString::fromStdString(model_->resultEntry().value_or("")) : QString();
}

QString AppsPresenter::lastBatch() const {
    return model_ ? QString::fromStdString(model_->undoEntry().value_or("")) : QString();
}

// Looks in all the model's applications, protected ones included, not only the listed rows; the
// first matching path wins and an unknown path does nothing.
void AppsPresenter::select(const QString& path) {
    if (!model_) return;
    for (const AppInfo& app : model_->apps())
        if (app.path == path.toStdString()) {
            (void)model_->select(app);
            return;
        }
}

void AppsPresenter::lookAgain() {
    if (model_) (void)model_->loadApps();
}

// Works on a copy of the ticked set and hands the whole set back through the model's setter.
void AppsPresenter::tickApp(const QString& path, bool on) {
    if (!model_) return;
    TextSet ticked = model_->appTicked();
    toggle(ticked, path.toStdString(), on);
    model_->setAppTicked(ticked);
}

void AppsPresenter::tickExtra(const QString& path, bool on) {
    if (!model_) return;
    TextSet ticked = model_->extraTicked();
    toggle(ticked, path.toStdString(), on);
    model_->setExtraTicked(ticked);
}

// `row` indexes the model's updates in the order refresh built the update rows. An empty address,
// one QUrl's strict mode rejects, or one with no scheme, such as a bare host name, is not opened.
void AppsPresenter::openUpdate(int row) {
    if (!model_ || row < 0 || row >= int(model_->updates().size())) return;
    const std::string& address = model_->updates()[std::size_t(row)].url;
    const QUrl url(q(address), QUrl::StrictMode);
    if (address.empty() || !url.isValid() || url.scheme().isEmpty()) return;
    model_->open(address);
}

void AppsPresenter::dismissResult() {
    if (model_) model_->setResult(std::nullopt);
}

void AppsPresenter::undo() {
    if (model_) (void)model_->undo();
}

// An application without a bundle ID never counts as running; the running list is scanned in full
// on each call, and changed is emitted only when the answer differs from running_.
void AppsPresenter::refreshRunning() {
    bool running = false;
    if (model_ && model_->selectedApp() && !model_->selectedApp()->bundleID.empty())
        for (const RunningApp& app : runningApps_->list())
            if (app.bundleID == model_->selectedApp()->bundleID) running = true;
    if (running == running_) return;
    running_ = running;
    emit changed();
}
