#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "model/AppModel.h"
#include "screens/RowList.h"
#include "screens/tools/ToolCatalog.h"

// One tool card of the grid, with the roles toolId, icon, name, line, verb,
// isNew, favourite and favLabel.
struct ToolRow {
    Tool tool;
    bool favourite = false;
    bool operator==(const ToolRow&) const = default;
};

// The logic of My Tools: the grid's cards for the search text and the
// favourites, and what a tool's button opens.
class ToolsPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(RowList* tools READ tools CONSTANT)
    Q_PROPERTY(RowList* cards READ cards CONSTANT)
public:
    // Starts what a tool opens, once its place is shown; tests record it.
    using Starter = std::function<void(AppModel&, Tools::Operation)>;

    explicit ToolsPresenter(QObject* parent = nullptr);

    void setModel(AppModel* model);
    AppModel* model() const { return model_; }
    QString query() const { return query_; }
    void setQuery(const QString& query);
    Rows<ToolRow>* tools() { return &tools_; }
    // The cross-promotion cards at the head of the grid, with the roles
    // cardId, title, body and url; title and body in Korean only for Korean,
    // never through the translation tables.
    Rows<RemoteConfig::Card>* cards() { return &cards_; }
    // The starter of the model's own operations, unless replaced.
    void setStarter(Starter starter) { starter_ = std::move(starter); }
    static void startOperation(AppModel& model, Tools::Operation operation);

    Q_INVOKABLE void open(const QString& toolId);
    Q_INVOKABLE void toggleFav(const QString& toolId);
    Q_INVOKABLE void learnMore(const QString& cardId);

    // Worked out afresh from the settings, the remote configuration and the
    // search text; a page made ahead of its visit asks again when shown.
    Q_INVOKABLE void refresh();

    Q_SIGNAL void modelChanged();
    Q_SIGNAL void queryChanged();
    // Screen Cleaning covers the screens; only the windows can.
    Q_SIGNAL void screenCleaningRequested();

private:
    QObject* modelObject() const;
    void setModelObject(QObject* model);
    std::string stored() const;
    // The rules of the model's pack: the settings the checkup reads.
    std::optional<std::size_t> settingsRead() const;

    QPointer<AppModel> model_;
    QMetaObject::Connection remoteWatch_;
    QString query_;
    static std::vector<Role<ToolRow>> toolRoles();
    static std::vector<Role<RemoteConfig::Card>> cardRoles();
    Rows<ToolRow> tools_{toolRoles(), [](const ToolRow& a, const ToolRow& b) { return a.tool.id() == b.tool.id(); }};
    Rows<RemoteConfig::Card> cards_{cardRoles()};
    Starter starter_ = &ToolsPresenter::startOperation;
};
