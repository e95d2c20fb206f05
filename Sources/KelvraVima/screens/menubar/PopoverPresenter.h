#pragma once

#include <set>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include "model/AppModel.h"
#include "screens/menubar/MonitorModel.h"
#include "screens/menubar/PopoverText.h"
#include "screens/RowList.h"

// The logic of the menu-bar popover: what it shows of the monitor's latest
// reading and of the application model's last checkup, and what its buttons
// do. The view binds to its properties and lists and calls its operations;
// it is handed the application model and the monitor model it works on.
class PopoverPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(QObject* monitor READ monitorObject WRITE setMonitorObject NOTIFY monitorChanged)
    Q_PROPERTY(bool hasReading READ hasReading NOTIFY changed)
    Q_PROPERTY(QVariant score READ score NOTIFY changed)
    Q_PROPERTY(QString tone READ tone NOTIFY changed)
    Q_PROPERTY(QString word READ word NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(RowList* tiles READ tiles CONSTANT)
    Q_PROPERTY(RowList* lines READ lines CONSTANT)
    Q_PROPERTY(RowList* drives READ drives CONSTANT)
    Q_PROPERTY(RowList* issues READ issues CONSTANT)
public:
    explicit PopoverPresenter(QObject* parent = nullptr);

    void setModel(AppModel* model);
    void setMonitor(MonitorModel* monitor);
    AppModel* model() const { return model_; }
    MonitorModel* monitor() const { return monitor_; }

    bool hasReading() const;
    QVariant score() const;
    QString tone() const { return QString::fromStdString(grade_.tone); }
    QString word() const { return QString::fromStdString(grade_.word); }
    QString caption() const { return QString::fromStdString(grade_.caption); }
    Rows<Popover::Row>* tiles() { return &tiles_; }
    Rows<Popover::Row>* lines() { return &lines_; }
    Rows<Popover::Row>* drives() { return &drives_; }
    Rows<Popover::Row>* issues() { return &issues_; }

    // The popover was shown or hidden: the readings run only in between.
    Q_INVOKABLE void shown();
    Q_INVOKABLE void hidden();
    // The Fix of the issue named `issue` (its key in the issue list).
    Q_INVOKABLE void fix(const QString& issue);
    Q_INVOKABLE void eject(const QString& path);
    Q_INVOKABLE void openMain();
    Q_INVOKABLE void screenCleaning();
    Q_INVOKABLE void openSettings();

    // Ejects through the application model, which keeps its tidying to the
    // drive's own volume. The drive's row is disabled at once and the drive
    // list is read again when the eject ends, so a drive that went leaves the
    // list then, and one that stayed can be ejected again.
    QCoro::Task<> ejectDrive(std::string path);

    // Worked out afresh from the monitor, the model and the settings.
    void refresh();

    Q_SIGNAL void modelChanged();
    Q_SIGNAL void monitorChanged();
    Q_SIGNAL void changed();
    // What only the windows can do: open the main window, the settings
    // window (at the tab last selected), Screen Cleaning. Bringing the
    // application to the front is the model's activationRequested.
    Q_SIGNAL void mainWindowRequested();
    Q_SIGNAL void settingsRequested();
    Q_SIGNAL void screenCleaningRequested();

private:
    QObject* modelObject() const;
    void setModelObject(QObject* model);
    QObject* monitorObject() const;
    void setMonitorObject(QObject* monitor);
    Popover::Limits limits() const;
    // Front, main window, then the place.
    void goTo(Place place);

    QPointer<AppModel> model_;
    QPointer<MonitorModel> monitor_;
    QMetaObject::Connection reportWatch_;
    QMetaObject::Connection readingWatch_;
    Popover::GradeBlock grade_;
    // Each list's roles: key, icon, title, value, subtitle and enabled; a
    // row is the same row while its key is.
    static std::vector<Role<Popover::Row>> roles();
    static bool sameKey(const Popover::Row& a, const Popover::Row& b) { return a.key == b.key; }
    Rows<Popover::Row> tiles_{roles(), sameKey};
    Rows<Popover::Row> lines_{roles(), sameKey};
    Rows<Popover::Row> drives_{roles(), sameKey};
    Rows<Popover::Row> issues_{roles(), sameKey};
    std::set<std::string> ejecting_;
};
