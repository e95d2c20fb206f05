#pragma once

#include <memory>
#include <vector>

#include <QDateTime>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "screens/RowList.h"
#include "shell/Commands.h"

class Alerts;
#include "model/AppModel.h"

class ScreenCleaning;
class Settings;

// The main button as QML draws it: absent when `shown` is false.
class MainButtonView {
    Q_GADGET
    QML_VALUE_TYPE(mainButtonView)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(bool hasProgress MEMBER hasProgress)
    Q_PROPERTY(double progress MEMBER progress)
    Q_PROPERTY(bool enabled MEMBER enabled)
    Q_PROPERTY(bool busy MEMBER busy)
    Q_PROPERTY(QString detail MEMBER detail)
public:
    bool shown = false;
    QString title;
    bool hasProgress = false;
    double progress = 0;
    bool enabled = false;
    // Every button with a ring looks busy too.
    bool busy = false;
    QString detail;
    bool operator==(const MainButtonView&) const = default;
};

// What the windows read of the one application model and what they ask of
// it. Every value here is worked out from the model; each change of the
// model tells QML through `changed`, and QML keeps only per-visit view
// state. The screens extend this one object with their own values.
class ModelBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Model)
    QML_UNCREATABLE("made by the application")

    Q_PROPERTY(QString place READ place NOTIFY changed)
    Q_PROPERTY(QString placeTitle READ placeTitle NOTIFY changed)
    Q_PROPERTY(bool rail READ rail NOTIFY changed)
    Q_PROPERTY(bool onboarding READ onboarding NOTIFY changed)
    Q_PROPERTY(int onboardingStep READ onboardingStep NOTIFY changed)
    // The place's name over the card while Smart Vima scans; empty otherwise.
    Q_PROPERTY(QString titleLine READ titleLine NOTIFY changed)
    Q_PROPERTY(MainButtonView mainButton READ mainButton NOTIFY changed)
    Q_PROPERTY(bool canStartOver READ canStartOver NOTIFY changed)
    // The places of the sidebar and the View menu, in their order, with the
    // roles name, title and icon.
    Q_PROPERTY(RowList* places READ places CONSTANT)
    // The menu commands, for the windows to draw as menus, with the roles
    // id, menu, title and shortcut.
    Q_PROPERTY(RowList* commands READ commands CONSTANT)
    // Whether the menu-bar extra is shown; unset reads as shown.
    Q_PROPERTY(bool menuOn READ menuOn WRITE setMenuOn NOTIFY menuOnChanged)
    // Whether the desktop has a tray for the menu-bar extra; the application
    // says, and until it does there is one, as a menu bar always has room.
    Q_PROPERTY(bool trayAvailable READ trayAvailable NOTIFY trayAvailableChanged)
    // The maker's announcements, each with "id", "title" and "body" ({en,
    // ko}) and maybe "place" and "icon"; the ids already read.
    Q_PROPERTY(QVariantList announcements READ announcements NOTIFY changed)
    Q_PROPERTY(QStringList readNews READ readNews NOTIFY changed)
    // The "sounds" and "themes" settings, read afresh at each change.
    Q_PROPERTY(bool sounds READ sounds NOTIFY changed)
    Q_PROPERTY(bool themes READ themes NOTIFY changed)
    // The model's time of day.
    Q_PROPERTY(QDateTime now READ now NOTIFY changed)
    // Full Disk Access as last probed: "granted" and "unreadable".
    Q_PROPERTY(QVariantMap fda READ fda NOTIFY changed)
    // The raw names of the threat-scan modes, in their order.
    Q_PROPERTY(QStringList scanModes READ scanModes CONSTANT)
    // The model itself, for the screens that read it directly.
    Q_PROPERTY(QObject* appModel READ appModel CONSTANT)

public:
    ModelBridge(AppModel& model, std::shared_ptr<Alerts> alerts, QObject* parent = nullptr);

    QString place() const;
    QString placeTitle() const;
    bool rail() const;
    bool onboarding() const;
    int onboardingStep() const;
    QString titleLine() const;
    MainButtonView mainButton() const;
    bool canStartOver() const;
    Rows<Place>* places() { return &places_; }
    Rows<Command>* commands() { return &commands_; }
    bool menuOn() const;
    void setMenuOn(bool on);
    bool trayAvailable() const { return trayAvailable_; }
    void setTrayAvailable(bool available);
    QVariantList announcements() const;
    QStringList readNews() const;
    bool sounds() const;
    bool themes() const;
    QDateTime now() const;
    QVariantMap fda() const;
    QStringList scanModes() const;
    QObject* appModel() const { return model_.data(); }

    AppModel* model() const { return model_.data(); }

    Q_INVOKABLE void go(const QString& place);
    // What a click on the main button does; nothing while it is disabled.
    Q_INVOKABLE void pressMain();
    Q_INVOKABLE void startOver();
    Q_INVOKABLE void stopAll();
    // Runs a menu command by id; false when there is none.
    Q_INVOKABLE bool run(const QString& id);
    Q_INVOKABLE void markRead(const QString& id);
    // The word of the grade of a score, in the user's language.
    Q_INVOKABLE QString gradeWord(int score) const;
    // Shows `place` in the main window from another window: the main
    // window is opened and brought forward first.
    Q_INVOKABLE void openPlace(const QString& place);
    // Opens the settings window at a tab (0 General to 5 Ignore List).
    Q_INVOKABLE void openSettings(int tab);
    // Shows the settings window at the tab the model holds.
    Q_INVOKABLE void showSettings();
    // The presenter of the page of `place` ("apps", "spaceLens", "cloud"),
    // made for one visit and owned by `page`; none for another place.
    Q_INVOKABLE QObject* pagePresenter(const QString& place, QObject* page);
    // A setting was written: what is read from the settings is read again.
    Q_INVOKABLE void settingChanged(const QString& key);
    // Plays one of the named sounds ("Tink", "Pop"...) while sounds are on.
    Q_INVOKABLE void play(const QString& sound);
    // Starts the one Screen Cleaning that My Tools and the menu-bar popover
    // share.
    Q_INVOKABLE void startScreenCleaning();
    // The Screen Cleaning to start, in place of the one made on first use
    // (tests give one whose grab of the input they script).
    void setScreenCleaning(ScreenCleaning* cleaning);

signals:
    void changed();
    void menuOnChanged();
    void trayAvailableChanged();
    // For the application, which owns the windows.
    void mainWindowRequested();
    void settingsRequested();
    // The menu-bar extra's popover, as a window of its own.
    void popoverRequested();

private:
    QPointer<AppModel> model_;
    // Made when it is first started.
    QPointer<ScreenCleaning> cleaning_;
    std::shared_ptr<Alerts> alerts_;
    bool trayAvailable_ = true;
    static std::vector<Role<Place>> placeRoles();
    static std::vector<Role<Command>> commandRoles();
    Rows<Place> places_{placeRoles()};
    Rows<Command> commands_{commandRoles()};
};
