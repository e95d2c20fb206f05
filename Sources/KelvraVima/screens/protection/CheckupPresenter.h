#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "design/Desktop.h"
#include "protection/HomePage.h"
#include "protection/Threats.h"
#include "screens/RowList.h"

class AppModel;

// What the Protection page shows, read from the application model: which
// face the page has, the hero's values, and one list per card. The views
// lay it out; every choice of words, order and count is made here.
class CheckupPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The application model (an AppModel); the page follows its changes.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)

    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY stateChanged)
    Q_PROPERTY(bool checkupFailed READ checkupFailed NOTIFY stateChanged)
    Q_PROPERTY(QString progress READ progress NOTIFY stateChanged)
    Q_PROPERTY(QString stopNote READ stopNote NOTIFY stateChanged)

    Q_PROPERTY(QString heroIcon READ heroIcon NOTIFY reportChanged)
    Q_PROPERTY(QString heroTone READ heroTone NOTIFY reportChanged)
    Q_PROPERTY(QString heroBig READ heroBig NOTIFY reportChanged)
    Q_PROPERTY(bool hasScore READ hasScore NOTIFY reportChanged)
    Q_PROPERTY(QVariant heroRing READ heroRing NOTIFY reportChanged)
    Q_PROPERTY(QString heroWord READ heroWord NOTIFY reportChanged)
    Q_PROPERTY(QString heroSentence READ heroSentence NOTIFY stateChanged)
    Q_PROPERTY(QString heroSpoken READ heroSpoken NOTIFY reportChanged)
    Q_PROPERTY(QString heroButton READ heroButton NOTIFY reportChanged)
    // The hero's button is the page's one default action: while it is shown
    // the window's round button must leave Return to it, or one key press
    // would also remove threats.
    Q_PROPERTY(bool heroTakesReturn READ heroTakesReturn NOTIFY stateChanged)

    Q_PROPERTY(QStringList openKeys READ openKeys NOTIFY openKeysChanged)

    Q_PROPERTY(bool hasThreats READ hasThreats NOTIFY reportChanged)
    Q_PROPERTY(QString patternCount READ patternCount NOTIFY reportChanged)
    Q_PROPERTY(QString threatNote READ threatNote NOTIFY stateChanged)
    // "off" (not compared), "partial" (failed in part, the rest counted),
    // "clean" or "matches".
    Q_PROPERTY(QString threatState READ threatState NOTIFY reportChanged)
    // The row of the "off" and "partial" states and its detail.
    Q_PROPERTY(QString threatSentence READ threatSentence NOTIFY reportChanged)
    Q_PROPERTY(QString threatReason READ threatReason NOTIFY reportChanged)
    Q_PROPERTY(QString scopeSentence READ scopeSentence NOTIFY reportChanged)
    Q_PROPERTY(QString downloadsNote READ downloadsNote NOTIFY reportChanged)
    Q_PROPERTY(QString patternList READ patternList NOTIFY reportChanged)
    // The intro's line on where the scan's patterns come from.
    Q_PROPERTY(QString patternCredit READ patternCredit NOTIFY stateChanged)
    Q_PROPERTY(RowList* threats READ threats CONSTANT)
    // Show in Finder for the threat rows, and which file could not be shown.
    Q_PROPERTY(Revealer* revealer READ revealer CONSTANT)
    Q_PROPERTY(RowList* homepages READ homepages CONSTANT)

    Q_PROPERTY(RowList* topFixes READ topFixes CONSTANT)
    Q_PROPERTY(RowList* categories READ categories CONSTANT)
    Q_PROPERTY(QString osSentence READ osSentence NOTIFY reportChanged)
    Q_PROPERTY(QString osIcon READ osIcon NOTIFY reportChanged)
    Q_PROPERTY(QString osTone READ osTone NOTIFY reportChanged)
    Q_PROPERTY(QString osState READ osState NOTIFY reportChanged)
    Q_PROPERTY(QString osSource READ osSource NOTIFY reportChanged)
    // Whether a service is asked for the release feed at all.
    Q_PROPERTY(bool feedAsked READ feedAsked NOTIFY reportChanged)
    Q_PROPERTY(QStringList ignoreChoices READ ignoreChoices NOTIFY reportChanged)

    Q_PROPERTY(bool showPrivacy READ showPrivacy NOTIFY privacyChanged)
    Q_PROPERTY(RowList* browsers READ browsers CONSTANT)
    Q_PROPERTY(QStringList ticked READ ticked NOTIFY tickedChanged)
    Q_PROPERTY(QStringList wifi READ wifi NOTIFY privacyChanged)

    // "none" (no card), "off" (not readable) or "read".
    Q_PROPERTY(QString permissionState READ permissionState NOTIFY permissionsChanged)
    Q_PROPERTY(QString permissionOff READ permissionOff NOTIFY permissionsChanged)
    Q_PROPERTY(QString permissionSummary READ permissionSummary NOTIFY permissionsChanged)
    Q_PROPERTY(RowList* services READ services CONSTANT)

    // The first of the maker's other products, shown at the page's end;
    // its texts in Korean only for Korean, never through the tables.
    Q_PROPERTY(bool showCrossSell READ showCrossSell NOTIFY stateChanged)
    Q_PROPERTY(QString crossSellTitle READ crossSellTitle NOTIFY stateChanged)
    Q_PROPERTY(QString crossSellBody READ crossSellBody NOTIFY stateChanged)
    // The card the page should bring into view, empty when none.
    Q_PROPERTY(QString scrollTarget READ scrollTarget NOTIFY scrollTargetChanged)

public:
    explicit CheckupPresenter(QObject* parent = nullptr);

    QObject* model() const;
    void setModel(QObject* model);
    // Tests and screenshots fix the moment an ignore is chosen at.
    std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };

    bool hasReport() const;
    bool checking() const;
    bool checkupFailed() const;
    QString progress() const;
    QString stopNote() const;
    QString heroIcon() const;
    QString heroTone() const;
    QString heroBig() const;
    bool hasScore() const;
    QVariant heroRing() const;
    QString heroWord() const;
    QString heroSentence() const;
    QString heroSpoken() const;
    QString heroButton() const;
    bool heroTakesReturn() const;
    QStringList openKeys() const;
    bool hasThreats() const;
    QString patternCount() const;
    QString threatNote() const;
    QString threatState() const;
    QString threatSentence() const;
    QString threatReason() const;
    QString scopeSentence() const;
    QString downloadsNote() const;
    QString patternList() const;
    QString patternCredit() const;
    Records* threats() { return &threats_; }
    Revealer* revealer() { return &revealer_; }
    Records* homepages() { return &homepages_; }
    Records* topFixes() { return &topFixes_; }
    Records* categories() { return &categories_; }
    QString osSentence() const;
    QString osIcon() const;
    QString osTone() const;
    QString osState() const;
    QString osSource() const;
    bool feedAsked() const;
    QStringList ignoreChoices() const;
    bool showPrivacy() const;
    Records* browsers() { return &browsers_; }
    QStringList ticked() const;
    QStringList wifi() const;
    QString permissionState() const;
    QString permissionOff() const;
    QString permissionSummary() const;
    Records* services() { return &services_; }
    bool showCrossSell() const;
    QString crossSellTitle() const;
    QString crossSellBody() const;
    QString scrollTarget() const;

    // Whether the application itself opens at login, said as a sentence; the
    // Performance screen's startup pane shows it too.
    Q_INVOKABLE QString ownStatus() const;
    // Starts a checkup; nothing while one runs.
    Q_INVOKABLE void runCheckup();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void dismissStopNote();
    // Puts the settings window's Protection tab forward, then asks the
    // window to open it.
    Q_INVOKABLE void openScanSettings();
    Q_INVOKABLE void toggle(const QString& key);
    // `choice` is the index of the ignore menu's item.
    Q_INVOKABLE void ignore(const QString& ruleId, int choice);
    Q_INVOKABLE void stopIgnoring(const QString& ruleId);
    // System Settings and other addresses go through the model's opener.
    Q_INVOKABLE void open(const QString& address);
    Q_INVOKABLE void trashThreat(int row);
    Q_INVOKABLE void revealThreat(int row);
    Q_INVOKABLE void fixHomepage(int row);
    Q_INVOKABLE void tick(const QString& id, bool on);
    Q_INVOKABLE void removePrivacy();
    Q_INVOKABLE void forgetWifi(const QString& network);
    Q_INVOKABLE void revoke(const QString& service, int grant);
    Q_INVOKABLE void openService(const QString& service);
    // The System Settings address of one service; empty for an unknown one.
    Q_INVOKABLE QString serviceAddress(const QString& service) const;
    // Opens the shown product's page; an address that is not a plain https
    // one opens nothing.
    Q_INVOKABLE void learnMore();
    // The page has scrolled to the card: the request is used up, so a later
    // visit or another screen does not act on it again.
    Q_INVOKABLE void scrolled();

    Q_SIGNAL void modelChanged();
    Q_SIGNAL void reportChanged();
    Q_SIGNAL void stateChanged();
    Q_SIGNAL void openKeysChanged();
    Q_SIGNAL void privacyChanged();
    Q_SIGNAL void tickedChanged();
    Q_SIGNAL void permissionsChanged();
    Q_SIGNAL void scrollTargetChanged();
    // Asks the window to open the settings window.
    Q_SIGNAL void settingsRequested();

private:
    void rebuildReport();
    void rebuildHomepages();
    void rebuildPrivacy();
    void rebuildPermissions();

    QPointer<AppModel> model_;
    // What the rows stand for, for the actions that take a row number.
    std::vector<ThreatMatch> matches_;
    std::vector<HomepageFinding> homepageList_;
    Records threats_;
    Records homepages_;
    Records topFixes_;
    Records categories_;
    Records browsers_;
    Records services_;
    Revealer revealer_;
};
