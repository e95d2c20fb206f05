#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class AppModel;

// The settings window over the one model: the selected tab, every tick box
// and picker read from and written to the user's settings at once, and the
// few changes that act at once (Dock, reminder, folder watch, consent).
class SettingsPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // An AppModel; the windows hand over the one they share.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    // Bumped by every write, so that bindings through flag() and number()
    // read the settings again.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)

    // General.
    Q_PROPERTY(bool autoUpdate READ autoUpdate NOTIFY consentShownChanged)
    Q_PROPERTY(bool statistics READ statistics NOTIFY consentShownChanged)
    Q_PROPERTY(bool hasUpdater READ hasUpdater WRITE setHasUpdater NOTIFY hasUpdaterChanged)
    Q_PROPERTY(bool insightsAvailable READ insightsAvailable CONSTANT)
    Q_PROPERTY(bool accessGranted READ accessGranted NOTIFY accessChanged)
    Q_PROPERTY(QString accessStatus READ accessStatus NOTIFY accessChanged)
    // The Turn On link: its title, and whether this system has the settings
    // page it opens (without one, the title says so and it does nothing).
    Q_PROPERTY(QString turnOnTitle READ turnOnTitle NOTIFY modelChanged)
    Q_PROPERTY(bool canTurnOn READ canTurnOn NOTIFY modelChanged)
    // The Dock box: greyed, with a note saying so, where there is no Dock.
    Q_PROPERTY(bool hasDock READ hasDock NOTIFY modelChanged)
    Q_PROPERTY(QString dockNote READ dockNote NOTIFY modelChanged)
    // The box of the file manager's uninstall service, as this system
    // reaches that service.
    Q_PROPERTY(QString finderTitle READ finderTitle CONSTANT)
    Q_PROPERTY(QString finderNote READ finderNote CONSTANT)
    Q_PROPERTY(QString aboutLine READ aboutLine CONSTANT)
    Q_PROPERTY(QString supportMail READ supportMail CONSTANT)
    // Where the open-source notices are looked up; the bundle's resources
    // unless set.
    Q_PROPERTY(QString resources READ resources WRITE setResources NOTIFY resourcesChanged)

    // Notifications and Protection.
    Q_PROPERTY(QVariantList reminderChoices READ reminderChoices CONSTANT)
    Q_PROPERTY(QVariantList trashChoices READ trashChoices CONSTANT)
    Q_PROPERTY(QVariantList spaceChoices READ spaceChoices CONSTANT)
    Q_PROPERTY(QVariantList modes READ modes CONSTANT)
    Q_PROPERTY(int modeIndex READ modeIndex NOTIFY revisionChanged)
    Q_PROPERTY(QVariantList modeGrid READ modeGrid NOTIFY revisionChanged)
    Q_PROPERTY(QVariantList smartCards READ smartCards CONSTANT)

    // Menu. Whether the desktop has a tray for the menu-bar extra, as the
    // windows find it (a menu bar always has room); without one the switch
    // is greyed and the note says where the menu opens instead.
    Q_PROPERTY(bool trayAvailable READ trayAvailable WRITE setTrayAvailable NOTIFY trayAvailableChanged)
    Q_PROPERTY(QString menuNote READ menuNote NOTIFY trayAvailableChanged)

public:
    explicit SettingsPresenter(QObject* parent = nullptr);

    QObject* model() const;
    void setModel(QObject* model);
    int tab() const;
    void setTab(int tab);
    int revision() const { return revision_; }
    static QVariantList tabs();

    // A tick box's setting: ticked when nothing is stored or registered.
    Q_INVOKABLE bool flag(const QString& key) const;
    // Stores the tick at once and runs what the setting acts on now.
    Q_INVOKABLE void setFlag(const QString& key, bool on);
    // Tick boxes whose setting reads unticked without a value.
    Q_INVOKABLE bool storedFlag(const QString& key) const;
    Q_INVOKABLE int number(const QString& key, int fallback) const;
    Q_INVOKABLE void setNumber(const QString& key, int value);
    Q_INVOKABLE QString text(const QString& key) const;
    Q_INVOKABLE void setText(const QString& key, const QString& value);
    // The index of the stored number among a picker's choices, -1 if none.
    Q_INVOKABLE int choiceIndex(const QVariantList& choices, const QString& key, int fallback) const;

    // Each time the window or the General pane is shown: the Full Disk
    // Access status is probed again and the two consent boxes take the
    // model's values. Loading never applies the consent.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void load();
    // The user's own ticks of the two consent boxes.
    Q_INVOKABLE void chooseAutoUpdate(bool on);
    Q_INVOKABLE void chooseStatistics(bool on);
    bool autoUpdate() const { return autoUpdate_; }
    bool statistics() const { return statistics_; }
    bool hasUpdater() const { return hasUpdater_; }
    void setHasUpdater(bool present);
    static bool insightsAvailable();
    bool accessGranted() const;
    QString accessStatus() const;
    bool hasDock() const;
    QString dockNote() const;
    static QString finderTitle();
    static QString finderNote();
    static QString aboutLine();
    static QString supportMail();
    QString resources() const { return resources_; }
    void setResources(const QString& folder);

    Q_INVOKABLE void openPrivacyPolicy();
    Q_INVOKABLE void openHelp();
    Q_INVOKABLE void writeToSupport();
    Q_INVOKABLE void turnOnAccess();
    QString turnOnTitle() const;
    bool canTurnOn() const;
    // Opens the notices in their default application; nothing without them.
    Q_INVOKABLE void openNotices();

    static QVariantList reminderChoices();
    static QVariantList trashChoices();
    static QVariantList spaceChoices();
    static QVariantList modes();
    int modeIndex() const;
    // Label and text of the chosen mode's rows; empty for a stored value that
    // names no mode.
    QVariantList modeGrid() const;
    static QVariantList smartCards();
    bool trayAvailable() const { return trayAvailable_; }
    void setTrayAvailable(bool available);
    QString menuNote() const;

    // Each setting the window writes, for readers that act at once (the
    // menu-bar extra follows "menuEnabled").
    Q_SIGNAL void settingChanged(const QString& key);
    Q_SIGNAL void modelChanged();
    Q_SIGNAL void tabChanged();
    Q_SIGNAL void revisionChanged();
    Q_SIGNAL void consentShownChanged();
    Q_SIGNAL void hasUpdaterChanged();
    Q_SIGNAL void accessChanged();
    Q_SIGNAL void resourcesChanged();
    Q_SIGNAL void trayAvailableChanged();

private:
    void changed(const QString& key);
    QPointer<AppModel> model_;
    int revision_ = 0;
    bool autoUpdate_ = false;
    bool statistics_ = false;
    bool hasUpdater_ = false;
    bool trayAvailable_ = true;
    QString resources_;
};
