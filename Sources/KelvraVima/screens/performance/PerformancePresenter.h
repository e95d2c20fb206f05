#pragma once

#include <map>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "design/Desktop.h"
#include "screens/RowList.h"
#include "system/BackgroundItem.h"
#include "system/Maintenance.h"

class AppModel;

// What the Performance page shows, read from the application model: which
// face it has, the overview's tiles, the maintenance tasks and the startup
// items by scope. The views lay it out; every choice of words, order, count
// and button is made here.
class PerformancePresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The application model (an AppModel); the page follows its changes.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)

    // "intro", "overview" or "pane".
    Q_PROPERTY(QString face READ face NOTIFY faceChanged)
    // "maint" or "items", while the face is "pane".
    Q_PROPERTY(QString pane READ pane NOTIFY faceChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY stateChanged)
    Q_PROPERTY(QString stopNote READ stopNote NOTIFY stateChanged)
    Q_PROPERTY(QString scrollTarget READ scrollTarget NOTIFY faceChanged)

    Q_PROPERTY(RowList* tiles READ tiles CONSTANT)
    Q_PROPERTY(RowList* tasks READ tasks CONSTANT)
    Q_PROPERTY(bool maintBusy READ maintBusy NOTIFY stateChanged)
    Q_PROPERTY(QString maintNote READ maintNote NOTIFY stateChanged)

    Q_PROPERTY(QString summary READ summary NOTIFY listChanged)
    Q_PROPERTY(bool managed READ managed NOTIFY listChanged)
    Q_PROPERTY(RowList* scopes READ scopes CONSTANT)
    // Empty when the outside lister ran or was not run.
    Q_PROPERTY(QString otherPlacesReason READ otherPlacesReason NOTIFY listChanged)
    Q_PROPERTY(bool switchesRead READ switchesRead NOTIFY listChanged)
    Q_PROPERTY(QString ownStatus READ ownStatus NOTIFY listChanged)
    Q_PROPERTY(QString unreadableLine READ unreadableLine NOTIFY listChanged)
    Q_PROPERTY(QStringList openKeys READ openKeys NOTIFY openKeysChanged)
    // The Login Items pane of System Settings.
    Q_PROPERTY(QString loginItemsAddress READ loginItemsAddress CONSTANT)
    // Show in Finder for the item rows, and which row's could not be shown.
    Q_PROPERTY(Revealer* revealer READ revealer CONSTANT)

public:
    explicit PerformancePresenter(QObject* parent = nullptr);

    QObject* model() const;
    void setModel(QObject* model);

    QString face() const;
    QString pane() const;
    bool scanning() const;
    QString stopNote() const;
    QString scrollTarget() const;
    Records* tiles() { return &tiles_; }
    Records* tasks() { return &tasks_; }
    bool maintBusy() const;
    QString maintNote() const;
    QString summary() const;
    bool managed() const;
    Records* scopes() { return &scopes_; }
    QString otherPlacesReason() const;
    bool switchesRead() const;
    QString ownStatus() const;
    QString unreadableLine() const;
    QStringList openKeys() const;
    Revealer* revealer() { return &revealer_; }

    // A tile's "Review": opens the pane the tile names.
    Q_INVOKABLE void review(const QString& tile);
    Q_INVOKABLE void back();
    Q_INVOKABLE void tick(const QString& task, bool on);
    Q_INVOKABLE void toggle(const QString& key);
    Q_INVOKABLE void dismissStopNote();
    // The item actions take the row's identifier (the item's id); an item
    // the list no longer holds is left alone.
    Q_INVOKABLE void switchItem(const QString& id, bool on);
    Q_INVOKABLE void removeItem(const QString& id);
    Q_INVOKABLE void trashItem(const QString& id);
    Q_INVOKABLE void revealItem(const QString& id);
    // Goes to Protection and runs a checkup there, unless going there asked
    // about a running scan: then it starts nothing, whatever the answer.
    Q_INVOKABLE void scanProtectionAgain();
    Q_INVOKABLE void openLoginItems();
    static QString loginItemsAddress();

    Q_SIGNAL void modelChanged();
    Q_SIGNAL void faceChanged();
    Q_SIGNAL void stateChanged();
    Q_SIGNAL void listChanged();
    Q_SIGNAL void openKeysChanged();

private:
    void rebuildTiles();
    void rebuildTasks();
    void rebuildList();
    // An administrator's task runs only where the administrator can be asked.
    bool canRun(MaintenanceTask task) const;
    const BackgroundItem* item(const QString& id) const;

    QPointer<AppModel> model_;
    // What the rows stand for, by identifier, for the actions.
    std::map<std::string, BackgroundItem> items_;
    Records tiles_;
    Records tasks_;
    Records scopes_;
    Revealer revealer_;
};
