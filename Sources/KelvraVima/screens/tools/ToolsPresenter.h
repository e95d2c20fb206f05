#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>

#include "model/AppModel.h"
#include "screens/tools/ToolCatalog.h"

// The tool cards of the grid, with the roles toolId, icon, name, line, verb,
// isNew, favourite and favLabel.
class ToolList : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, IconRole, NameRole, LineRole, VerbRole, NewRole, FavouriteRole, FavLabelRole };
    struct Row {
        Tool tool;
        bool favourite = false;
        bool operator==(const Row&) const = default;
    };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(rows_.size()); }
    Q_SIGNAL void countChanged();
    const std::vector<Row>& rows() const { return rows_; }
    void set(std::vector<Row> rows);

private:
    std::vector<Row> rows_;
};

// The cross-promotion cards at the head of the grid, with the roles cardId,
// title, body and url; title and body in Korean only for Korean, never
// through the translation tables.
class CardList : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, BodyRole, UrlRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(cards_.size()); }
    Q_SIGNAL void countChanged();
    const std::vector<RemoteConfig::Card>& cards() const { return cards_; }
    void set(std::vector<RemoteConfig::Card> cards);

private:
    std::vector<RemoteConfig::Card> cards_;
};

// The logic of My Tools: the grid's cards for the search text and the
// favourites, and what a tool's button opens.
class ToolsPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(ToolList* tools READ tools CONSTANT)
    Q_PROPERTY(CardList* cards READ cards CONSTANT)
public:
    // Starts what a tool opens, once its place is shown; tests record it.
    using Starter = std::function<void(AppModel&, Tools::Operation)>;

    explicit ToolsPresenter(QObject* parent = nullptr);

    void setModel(AppModel* model);
    AppModel* model() const { return model_; }
    QString query() const { return query_; }
    void setQuery(const QString& query);
    ToolList* tools() { return &tools_; }
    CardList* cards() { return &cards_; }
    // The starter of the model's own operations, unless replaced.
    void setStarter(Starter starter) { starter_ = std::move(starter); }
    static void startOperation(AppModel& model, Tools::Operation operation);

    Q_INVOKABLE void open(const QString& toolId);
    Q_INVOKABLE void toggleFav(const QString& toolId);
    Q_INVOKABLE void learnMore(const QString& cardId);

    // Worked out afresh from the settings, the remote configuration and the
    // search text.
    void refresh();

    Q_SIGNAL void modelChanged();
    Q_SIGNAL void queryChanged();
    // Screen Cleaning covers the screens; only the windows can.
    Q_SIGNAL void screenCleaningRequested();

private:
    QObject* modelObject() const;
    void setModelObject(QObject* model);
    std::string stored() const;

    QPointer<AppModel> model_;
    QMetaObject::Connection remoteWatch_;
    QString query_;
    ToolList tools_;
    CardList cards_;
    Starter starter_ = &ToolsPresenter::startOperation;
};
