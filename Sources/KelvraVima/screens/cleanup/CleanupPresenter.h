#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "design/Desktop.h"
#include "screens/cleanup/CleanupRules.h"
#include "screens/cleanup/ReviewRows.h"

class AppModel;

// The Cleanup or My Clutter page for QML: the face it shows and everything
// each face draws, read from the model's published values, and the page's
// view state for one visit (search, sort, filters, collapsed cards). The
// root view makes a new one each time the place is entered.
class CleanupPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The application model (an AppModel).
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY changed)
    // My Clutter: only the clutter categories.
    Q_PROPERTY(bool clutter READ clutter WRITE setClutter NOTIFY changed)

    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(int sort READ sort WRITE setSort NOTIFY changed)
    Q_PROPERTY(bool oldOnly READ oldOnly WRITE setOldOnly NOTIFY changed)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QStringList closed READ closed NOTIFY changed)

    // "intro", "tiles", "review" or "nothing".
    Q_PROPERTY(QString face READ face NOTIFY changed)
    Q_PROPERTY(QString place READ place NOTIFY changed)
    Q_PROPERTY(QString introTitle READ introTitle NOTIFY changed)
    Q_PROPERTY(QString introLine READ introLine NOTIFY changed)
    Q_PROPERTY(QVariantList introRows READ introRows NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(QString busySentence READ busySentence NOTIFY changed)
    Q_PROPERTY(QString stopNote READ stopNote NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QVariantMap result READ result NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(QString resultBatch READ resultBatch NOTIFY changed)
    Q_PROPERTY(QString lastBatch READ lastBatch NOTIFY changed)
    // Each has "index", "icon", "headline" and "sentence".
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    // The ticked items of the shown categories, for the confirmation bar.
    Q_PROPERTY(QVariantList selection READ selection NOTIFY changed)
    // The confirmation bar's line on that selection.
    Q_PROPERTY(QString selectionSummary READ selectionSummary NOTIFY changed)
    // "shown", "icon", "sentence", "button" and "bar" ("notIncluded",
    // "refused" or "noAnswer").
    Q_PROPERTY(QVariantMap folderBar READ folderBar NOTIFY changed)
    // The Full Disk Access button of a card the scan could not read whole:
    // where this system has no System Settings it says so and is greyed.
    Q_PROPERTY(QString fullDiskAccessButton READ fullDiskAccessButton NOTIFY changed)
    Q_PROPERTY(bool opensFullDiskAccess READ opensFullDiskAccess NOTIFY changed)
    Q_PROPERTY(RowList* rows READ rows CONSTANT)
    // Show in Finder of the item rows.
    Q_PROPERTY(Revealer* revealer READ revealer CONSTANT)
    Q_PROPERTY(QStringList sortTitles READ sortTitles NOTIFY changed)
    Q_PROPERTY(QStringList policyTitles READ policyTitles NOTIFY changed)
    // Each has "id" and "title".
    Q_PROPERTY(QVariantList kinds READ kinds NOTIFY changed)
    Q_PROPERTY(QString scanTitle READ scanTitle NOTIFY changed)
    Q_PROPERTY(bool insights READ insights NOTIFY changed)

public:
    explicit CleanupPresenter(QObject* parent = nullptr);

    QObject* model() const;
    void setModel(QObject* model);
    bool clutter() const { return only_.has_value(); }
    void setClutter(bool clutter);
    // Another choice of categories than the two places', for tests.
    void setOnly(std::optional<CleanupRules::Ids> only);
    // The moment "Not opened in a year" counts back from.
    void setNow(std::function<std::chrono::system_clock::time_point()> now);

    QString query() const { return QString::fromStdString(view_.query); }
    void setQuery(const QString& query);
    int sort() const { return view_.sort; }
    void setSort(int sort);
    bool oldOnly() const { return view_.oldOnly; }
    void setOldOnly(bool on);
    QString kind() const { return QString::fromStdString(view_.kind); }
    void setKind(const QString& kind);
    QStringList closed() const;

    QString face() const;
    QString place() const;
    QString introTitle() const;
    QString introLine() const;
    QVariantList introRows() const;
    bool scanning() const;
    QString busySentence() const;
    QString stopNote() const;
    bool hasResult() const;
    QVariantMap result() const;
    bool canUndo() const;
    // The history entries of the shown clean and of the batch Undo would
    // take back: the card offers Undo when they are the same.
    QString resultBatch() const;
    QString lastBatch() const;
    QVariantList tiles() const;
    QVariantList selection() const;
    QString selectionSummary() const;
    QVariantMap folderBar() const;
    QString fullDiskAccessButton() const;
    bool opensFullDiskAccess() const;
    ReviewRows* rows() { return &rows_; }
    Revealer* revealer() { return &revealer_; }
    QStringList sortTitles() const;
    QStringList policyTitles() const;
    QVariantList kinds() const;
    QString scanTitle() const;
    bool insights() const;

    // The categories of this place, in the order of their cards.
    std::vector<const CacheCategory*> cards() const;

    Q_INVOKABLE void reviewAll();
    Q_INVOKABLE void reviewTile(int tile);
    Q_INVOKABLE void toggle(const QString& category);
    // The select-all box of a card: acts on the items the card shows.
    Q_INVOKABLE void tickCard(const QString& category, bool on);
    Q_INVOKABLE void tick(const QString& path, bool on);
    Q_INVOKABLE void applyPolicy(int policy);
    Q_INVOKABLE void scanAgain();
    Q_INVOKABLE void includeFolders();
    Q_INVOKABLE void openFullDiskAccess();
    Q_INVOKABLE void openFilesAndFolders();
    Q_INVOKABLE void openTrash();
    Q_INVOKABLE void emptyTrash();
    Q_INVOKABLE void ignore(const QString& path, const QString& category);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void dismissStopNote();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void dismissResult();

signals:
    void changed();

private:
    void refresh();
    // After a change of the ticks alone: the lines keep all but their ticks.
    void retick();
    std::vector<ReviewRow> lines() const;
    // What an item's line shows of it, made once for each item of the
    // model's categories: ticking a category of thousands then changes the
    // ticks alone, and the lines that stay share their records.
    struct ShownItem {
        QString path;
        QVariantMap record;
        QString tag;
    };
    const ShownItem& shownItem(const CleanItem& item) const;
    mutable std::unordered_map<const CleanItem*, ShownItem> shownItems_;
    CleanupRules::View view() const;

    QPointer<AppModel> model_;
    Revealer revealer_;
    std::optional<CleanupRules::Ids> only_;
    CleanupRules::View view_;
    std::set<std::string> closed_;
    std::function<std::chrono::system_clock::time_point()> now_;
    ReviewRows rows_{reviewRoles(), &sameLine};
};
