#pragma once

#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include "model/AppModel.h"

// The history rows, newest first, with the roles entryId, icon, sentence,
// day and undo (true on the one row that offers Undo).
class HistoryList : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, IconRole, SentenceRole, DayRole, UndoRole };
    struct Row {
        std::string id;
        std::string icon;
        std::string sentence;
        std::string day;
        bool undo = false;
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

// The four totals, in tile order, with the roles icon, value and label.
class TileList : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IconRole = Qt::UserRole + 1, ValueRole, LabelRole };
    struct Tile {
        std::string icon;
        std::string value;
        std::string label;
        bool operator==(const Tile&) const = default;
    };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    const std::vector<Tile>& tiles() const { return tiles_; }
    void set(std::vector<Tile> tiles);

private:
    std::vector<Tile> tiles_;
};

// The logic of My Activity: the totals, the history rows and the one row
// that offers Undo, worked out afresh whenever the model's history, its undo
// state or its result change.
class ActivityPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QVariantMap result READ result NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(QString resultBatch READ resultBatch NOTIFY changed)
    Q_PROPERTY(QString lastBatch READ lastBatch NOTIFY changed)
    Q_PROPERTY(QString footnote READ footnote NOTIFY changed)
    Q_PROPERTY(TileList* tiles READ tiles CONSTANT)
    Q_PROPERTY(HistoryList* history READ history CONSTANT)
public:
    explicit ActivityPresenter(QObject* parent = nullptr);

    void setModel(AppModel* model);
    AppModel* model() const { return model_; }
    bool empty() const { return history_.count() == 0; }
    bool hasResult() const;
    // The result card's record of the model's last clean or undo.
    QVariantMap result() const;
    bool canUndo() const { return model_ && model_->canUndo(); }
    // The result card's Undo follows the history's rule: the history entry
    // of the shown clean, and that of the batch Undo would take back.
    QString resultBatch() const;
    QString lastBatch() const;
    QString footnote() const { return QString::fromStdString(footnote_); }
    Q_INVOKABLE void dismissResult();
    TileList* tiles() { return &tiles_; }
    HistoryList* history() { return &history_; }

    Q_INVOKABLE void undo();
    // The empty page's button: Smart Vima, started and not waited for.
    Q_INVOKABLE void scanThisMac();

    void refresh();

    Q_SIGNAL void modelChanged();
    Q_SIGNAL void changed();

private:
    std::string footnote_;
    QObject* modelObject() const;
    void setModelObject(QObject* model);

    QPointer<AppModel> model_;
    std::vector<QMetaObject::Connection> watches_;
    TileList tiles_;
    HistoryList history_;
};
