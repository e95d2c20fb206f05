#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "design/Desktop.h"
#include "model/AppModel.h"
#include "screens/apps/AppsRules.h"
#include "screens/RowList.h"

QVariantMap itemRecord(const CleanItem& item);

// The logic of the Applications screen: its face, the application list of
// the current section with its search and chip, the selected application
// with its files, and the item pane. The view binds to it; it reads and
// writes the model it is handed.
class AppsPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString face READ face NOTIFY changed)
    Q_PROPERTY(QStringList sections READ sections NOTIFY changed)
    Q_PROPERTY(int section READ section WRITE setSection NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(bool largest READ largest WRITE setLargest NOTIFY changed)
    Q_PROPERTY(RowList* apps READ apps CONSTANT)
    Q_PROPERTY(QString emptySentence READ emptySentence NOTIFY changed)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY changed)
    Q_PROPERTY(QString selectedBundleID READ selectedBundleID NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(RowList* leftovers READ leftovers CONSTANT)
    Q_PROPERTY(QVariantList appSelection READ appSelection NOTIFY changed)
    Q_PROPERTY(RowList* updates READ updates CONSTANT)
    Q_PROPERTY(QString updatesHeader READ updatesHeader NOTIFY changed)
    Q_PROPERTY(bool checkingUpdates READ checkingUpdates NOTIFY changed)
    Q_PROPERTY(bool upToDate READ upToDate NOTIFY changed)
    Q_PROPERTY(RowList* extraItems READ extraItems CONSTANT)
    Q_PROPERTY(QVariantList extraSelection READ extraSelection NOTIFY changed)
    Q_PROPERTY(QString paneHeading READ paneHeading NOTIFY changed)
    Q_PROPERTY(QString paneExplanation READ paneExplanation NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QVariantMap result READ result NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(QString resultBatch READ resultBatch NOTIFY changed)
    Q_PROPERTY(QString lastBatch READ lastBatch NOTIFY changed)
    // Show in Finder of the item rows.
    Q_PROPERTY(Revealer* revealer READ revealer CONSTANT)
public:
    using Now = std::function<std::chrono::system_clock::time_point()>;

    // `running` lists the open applications (absent: this session's);
    // `probe` tells a signed bundle (absent: the disk's answer); `now` the
    // time the Unused section measures from (absent: the system clock).
    explicit AppsPresenter(AppModel* model, std::shared_ptr<RunningApps> running = {},
                           AppsRules::SignatureProbe probe = {}, Now now = {}, QObject* parent = nullptr);

    QString face() const;
    QStringList sections() const;
    int section() const;
    void setSection(int section);
    QString query() const { return query_; }
    void setQuery(const QString& query);
    bool largest() const { return largest_; }
    void setLargest(bool largest);
    Records* apps() { return &apps_; }
    QString emptySentence() const;
    bool hasSelection() const;
    QString selectedName() const;
    QString selectedBundleID() const;
    bool running() const { return running_; }
    Records* leftovers() { return &leftovers_; }
    QVariantList appSelection() const;
    Records* updates() { return &updates_; }
    QString updatesHeader() const;
    bool checkingUpdates() const;
    bool upToDate() const;
    Records* extraItems() { return &extra_; }
    QVariantList extraSelection() const;
    QString paneHeading() const;
    QString paneExplanation() const;
    bool hasResult() const;
    QVariantMap result() const;
    bool canUndo() const;
    // The history entries of the shown clean and of the batch Undo would
    // take back: the card offers Undo when they are the same.
    QString resultBatch() const;
    QString lastBatch() const;
    Revealer* revealer() { return &revealer_; }

    // The rows of the application list, as the view shows them.
    std::vector<AppInfo> listed() const;

    Q_INVOKABLE void select(const QString& path);
    Q_INVOKABLE void lookAgain();
    Q_INVOKABLE void tickApp(const QString& path, bool on);
    Q_INVOKABLE void tickExtra(const QString& path, bool on);
    Q_INVOKABLE void openUpdate(int row);
    Q_INVOKABLE void dismissResult();
    Q_INVOKABLE void undo();
    // The detail column is drawn again: asks anew whether the selected
    // application is running.
    Q_INVOKABLE void refreshRunning();

    Q_SIGNAL void changed();

private:
    bool signedApp(const AppInfo& app) const;
    void refresh();

    QPointer<AppModel> model_;
    Revealer revealer_;
    std::shared_ptr<RunningApps> runningApps_;
    AppsRules::SignatureProbe probe_;
    Now now_;
    QString query_;
    bool largest_ = false;
    bool running_ = false;
    // Whether each bundle of the current listing is signed, by path: asked
    // once per listing, not on every redraw.
    mutable std::map<std::string, bool> signatures_;
    Records apps_{{"name", "subtitle", "path", "selected"}};
    Records leftovers_{{"item", "tag", "ticked", "path"}};
    Records updates_{{"name", "versions", "vital", "url"}};
    Records extra_{{"item", "tag", "ticked", "path"}};
};
