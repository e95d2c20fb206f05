/*
 * Builds the two row lists of the My Tools grid from the tool catalogue, the favourites kept in
 * the model's settings and the model's remote configuration, and carries out what opening a tool
 * asks for. refresh rebuilds both lists; it runs at construction, on a model or query change, on
 * the model's remoteChanged and after each favourite toggle. open finds the tool in the catalogue,
 * moves the model to its place, applies the launch's scroll target, performance panel and app
 * section, and hands its operation to the starter.
 */
#include "screens/tools/ToolsPresenter.h"

#include "foundation/Localization.h"
#include "model/Settings.h"

namespace {

const QString favouritesKey = QStringLiteral("favoriteTools");

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

std::vector<Role<ToolRow>> ToolsPresenter::toolRoles() {
    return {{"toolId", [](const ToolRow& row) { return row.tool.id(); }},
            {"icon", [](const ToolRow& row) { return row.tool.icon; }},
            {"name", [](const ToolRow& row) { return row.tool.name; }},
            {"line", [](const ToolRow& row) { return row.tool.line; }},
            {"verb", [](const ToolRow& row) { return row.tool.verb; }},
            {"isNew", [](const ToolRow& row) { return row.tool.isNew; }},
            {"favourite", &ToolRow::favourite},
            {"favLabel", [](const ToolRow& row) {
                 // Follows the favourite flag, so one toggle changes both the favourite and
                 // favLabel roles of a row.
                 return row.favourite ? T("Remove from favourites", "즐겨찾기에서 빼기")
                                      : T("Add to favourites", "즐겨찾기에 추가");
             }}};
}

std::vector<Role<RemoteConfig::Card>> ToolsPresenter::cardRoles() {
    using Card = RemoteConfig::Card;
    // The language is checked each time a role is read, not once when the roles are built.
    const auto korean = [] { return Lang::code() == "ko"; };
    return {{"cardId", &Card::id},
            {"title", [korean](const Card& card) { return korean() ? card.title.ko : card.title.en; }},
            {"body", [korean](const Card& card) { return korean() ? card.body.ko : card.body.en; }},
            {"url", &Card::url}};
}

ToolsPresenter::ToolsPresenter(QObject* parent) : QObject(parent) { refresh(); }

QObject* ToolsPresenter::modelObject() const { return model_.data(); }
void ToolsPresenter::setModelObject(QObject* model) { setModel(qobject_cast<AppModel*>(model)); }

void ToolsPresenter::setModel(AppModel* model) {
    // The same model again changes nothing and emits no modelChanged.
    if (model_ == model) return;
    // Dropped first, so a replaced model's remoteChanged no longer refreshes this presenter.
    QObject::disconnect(remoteWatch_);
    model_ = model;
    if (model_) remoteWatch_ = connect(model_, &AppModel::remoteChanged, this, &ToolsPresenter::refresh);
    refresh();
    emit modelChanged();
}

void ToolsPresenter::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    refresh();
    emit queryChanged();
}

std::string ToolsPresenter::stored() const {
    // Without a model there are no favourites, so no tool is grouped first.
    return model_ ? model_->settings().text(favouritesKey).toStdString() : std::string();
}

void ToolsPresenter::refresh() {
    const std::string favourites = stored();
    std::vector<ToolRow> rows;
    // shown already puts favourites first; the flag is worked out again here for the row's own
    // role.
    for (Tool& tool : Tools::shown(query_.toStdString(), favourites, settingsRead())) {
        const bool favourite = Tools::isFavourite(favourites, tool.id());
        rows.push_back({std::move(tool), favourite});
    }
    tools_.update(std::move(rows));
    // The search never hides a card; a missing flag or one of another kind
    // shows them.
    const bool show = model_ && model_->remote().boolean("showCrossSell", true);
    cards_.reset(show ? model_->remote().crossSell : std::vector<RemoteConfig::Card>{});
}

std::optional<std::size_t> ToolsPresenter::settingsRead() const {
    // With no model or no pack the Security Settings line carries no count.
    if (!model_ || !model_->pack()) return std::nullopt;
    return model_->pack()->rules.size();
}

void ToolsPresenter::toggleFav(const QString& toolId) {
    if (!model_) return;
    // Toggling twice restores the same items, though in sorted order.
    model_->settings().set(favouritesKey, qs(Tools::toggled(stored(), toolId.toStdString())));
    refresh();
}

void ToolsPresenter::open(const QString& toolId) {
    std::optional<Tool> found;
    // The whole catalogue is searched, not the shown rows, so a tool hidden by the query still
    // opens.
    for (Tool& tool : Tools::catalogue(settingsRead()))
        if (tool.id() == toolId.toStdString()) found = std::move(tool);
    if (!found || !model_) return;
    const Tools::Launch launch = Tools::launch(*found);
    // Screen Cleaning leaves the current place as it is; only the windows act on the signal.
    if (launch.operation == Tools::Operation::screenCleaning) {
        emit screenCleaningRequested();
        return;
    }
    // Navigating asks whether to abort a running scan; whatever the answer,
    // the tool then starts nothing of its own.
    const bool busy = model_->anyScanRunning();
    model_->go(found->place);
    if (busy) return;
    if (launch.scrollTo) model_->setScrollTo(launch.scrollTo);
    if (launch.perfOpen) model_->setPerfOpen(launch.perfOpen);
    if (launch.appSection) model_->setAppSection(*launch.appSection);
    // The default starter is startOperation; setStarter may replace it.
    if (launch.operation != Tools::Operation::none) starter_(*model_, launch.operation);
}

void ToolsPresenter::startOperation(AppModel& model, Tools::Operation operation) {
    // Each starts as a task of its own that the page does not wait for.
    switch (operation) {
    case Tools::Operation::cleanupScan: model.scanCleanup(); break;
    case Tools::Operation::clutterScan: model.scanCleanup(true); break;
    case Tools::Operation::checkup: model.runCheckup(); break;
    case Tools::Operation::startupScan: model.scanStartup(); break;
    case Tools::Operation::apps: model.loadApps(); break;
    // Space Lens starts at the model's home folder.
    case Tools::Operation::lens: model.lens(model.home()); break;
    case Tools::Operation::cloudScan: model.scanCloud(); break;
    case Tools::Operation::none:
    case Tools::Operation::screenCleaning: break;
    }
}

void ToolsPresenter::learnMore(const QString& cardId) {
    if (!model_) return;
    // Only cards currently shown can be opened, and one without an openable address opens nothing.
    for (const RemoteConfig::Card& card : cards_.rows())
        if (qs(card.id) == cardId)
            if (const std::optional<std::string> address = card.openableUrl()) model_->open(*address);
}
