#pragma once

#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include "model/AppModel.h"
#include "screens/RowList.h"

// One row of the history, with the roles entryId, icon, sentence, day and
// undo (true on the one row that offers Undo).
struct HistoryRow {
    std::string id;
    std::string icon;
    std::string sentence;
    std::string day;
    bool undo = false;
    bool operator==(const HistoryRow&) const = default;
};

// One of the four totals, with the roles icon, value and label.
struct TotalTile {
    std::string icon;
    std::string value;
    std::string label;
    bool operator==(const TotalTile&) const = default;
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
    Q_PROPERTY(RowList* tiles READ tiles CONSTANT)
    Q_PROPERTY(RowList* history READ history CONSTANT)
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
    // The four totals, in tile order.
    Rows<TotalTile>* tiles() { return &tiles_; }
    // The history, newest first; a row stays while its entry does.
    Rows<HistoryRow>* history() { return &history_; }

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
    Rows<TotalTile> tiles_{{{"icon", &TotalTile::icon}, {"value", &TotalTile::value}, {"label", &TotalTile::label}}};
    Rows<HistoryRow> history_{{{"entryId", &HistoryRow::id},
                               {"icon", &HistoryRow::icon},
                               {"sentence", &HistoryRow::sentence},
                               {"day", &HistoryRow::day},
                               {"undo", &HistoryRow::undo}},
                              [](const HistoryRow& a, const HistoryRow& b) { return a.id == b.id; }};
};
