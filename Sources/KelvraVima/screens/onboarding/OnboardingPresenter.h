#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include "model/AppModel.h"
#include "model/Watchers.h"

// One page of the tour: the place whose art it shows, its title and text.
struct TourPage {
    Place place;
    std::string title;
    std::string text;
};

// What the first-run flow shows and what its buttons do. The model's
// onboarding number chooses the page; each page starts from its own initial
// state when it is entered, and moves the flow on only by writing the next
// number into the model. The view binds to the properties and calls the
// operations; the windows own the application's quitting.
class OnboardingPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString page READ page NOTIFY pageChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString art READ art NOTIFY changed)

    Q_PROPERTY(bool agreed READ agreed WRITE setAgreed NOTIFY changed)
    Q_PROPERTY(bool nextEnabled READ agreed NOTIFY changed)
    Q_PROPERTY(QString agreement READ agreement NOTIFY changed)

    Q_PROPERTY(bool granted READ granted NOTIFY changed)
    Q_PROPERTY(QString accessCaption READ accessCaption NOTIFY changed)
    Q_PROPERTY(bool polling READ polling NOTIFY changed)
    // The Allow button: its title, and whether this system has the settings
    // page it opens (without one, the title says so and it does nothing).
    Q_PROPERTY(QString allowTitle READ allowTitle NOTIFY changed)
    Q_PROPERTY(bool canAllow READ canAllow NOTIFY changed)

    Q_PROPERTY(QUrl video READ video NOTIFY changed)

    Q_PROPERTY(bool menuAtLogin READ menuAtLogin WRITE setMenuAtLogin NOTIFY changed)
    Q_PROPERTY(bool autoUpdate READ autoUpdate WRITE setAutoUpdate NOTIFY changed)
    Q_PROPERTY(bool reminder READ reminder WRITE setReminder NOTIFY changed)
    Q_PROPERTY(bool statistics READ statistics WRITE setStatistics NOTIFY changed)
    Q_PROPERTY(bool updaterRow READ updaterRow NOTIFY changed)
    Q_PROPERTY(QString updaterDetail READ updaterDetail NOTIFY changed)
    // What the tasks that need an administrator will do on this system.
    Q_PROPERTY(QString adminNote READ adminNote NOTIFY changed)

    Q_PROPERTY(int tourPage READ tourPage NOTIFY changed)
    Q_PROPERTY(int tourPages READ tourPages CONSTANT)

    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString subscribeTitle READ subscribeTitle NOTIFY changed)
    Q_PROPERTY(bool subscribeEnabled READ subscribeEnabled NOTIFY changed)

public:
    // How often the Full Disk Access page looks again, and how long the
    // film may take before the flow goes on without its end.
    static constexpr std::chrono::seconds pollEvery{2};
    static constexpr std::chrono::seconds videoWatchdog{20};

    struct Wiring {
        // Drives both the access polling and the film's watchdog; the main
        // loop's when absent.
        RepeatTimer timer;
        // Where the film is looked up, in order; the bundle's resources
        // when empty.
        std::vector<std::filesystem::path> videoFolders;
        // Whether there is a self-updater; the model's answer when absent.
        std::optional<bool> updater;
    };

    explicit OnboardingPresenter(AppModel* model, Wiring wiring = {}, QObject* parent = nullptr);
    ~OnboardingPresenter() override;

    // The page for a step number: 1 to 5 have their own, any other number
    // shows the newsletter.
    static QString pageFor(std::optional<int> step);
    // The tour's pages; the checkup's counts `settings`, the rules of the
    // pack in use, when known.
    static const std::vector<TourPage>& tour(std::optional<std::size_t> settings = std::nullopt);
    // The maker's site, a setting of the build, and the pages under it.
    static std::string site();
    static std::string siteName();

    QString page() const { return page_; }
    QString title() const;
    QString text() const;
    QString art() const;

    bool agreed() const { return agreed_; }
    void setAgreed(bool on);
    QString agreement() const;

    bool granted() const;
    QString accessCaption() const;
    bool polling() const { return poll_ != nullptr; }

    QUrl video() const;

    bool menuAtLogin() const { return consent_.menuAtLogin; }
    bool autoUpdate() const { return consent_.autoUpdate; }
    bool reminder() const { return consent_.smartVimaReminder; }
    bool statistics() const { return consent_.statistics; }
    void setMenuAtLogin(bool on);
    void setAutoUpdate(bool on);
    void setReminder(bool on);
    void setStatistics(bool on);
    bool updaterRow() const;
    QString updaterDetail() const;
    QString adminNote() const;

    int tourPage() const { return tourPage_; }
    int tourPages() const { return int(tour().size()); }

    QString email() const { return email_; }
    void setEmail(const QString& email);
    QString note() const { return note_; }
    bool busy() const { return busy_; }
    QString subscribeTitle() const;
    bool subscribeEnabled() const { return !email_.isEmpty() && !busy_; }

    // Terms: "Next" (only with the box ticked) and "Quit".
    Q_INVOKABLE void next();
    Q_INVOKABLE void quit();
    // Full Disk Access: "Allow Full Disk Access", "Skip for Now", "Begin".
    QString allowTitle() const;
    bool canAllow() const;
    Q_INVOKABLE void allowAccess();
    Q_INVOKABLE void skipAccess();
    Q_INVOKABLE void begin();
    // The film played to its end, or could not be played.
    Q_INVOKABLE void videoEnded();
    Q_INVOKABLE void videoFailed();
    // Consent: "Continue".
    Q_INVOKABLE void applyConsent();
    // Tour: "Next"/"Done", "Back", "Skip Tour".
    Q_INVOKABLE void tourNext();
    Q_INVOKABLE void tourBack();
    Q_INVOKABLE void skipTour();
    // Newsletter: "Subscribe" (and Return in the field), "Not Now".
    Q_INVOKABLE void send();
    Q_INVOKABLE void notNow();

    // The sign-up itself, awaited by send(); tests await it directly.
    QCoro::Task<> signUp();

    Q_SIGNAL void pageChanged();
    Q_SIGNAL void changed();
    Q_SIGNAL void quitRequested();

private:
    void follow();
    void enter();
    void probe();
    void watchAccess();
    void moveTo(int step);
    void videoDone();
    std::optional<std::size_t> settingsRead() const;

    QPointer<AppModel> model_;
    RepeatTimer timer_;
    std::vector<std::filesystem::path> videoFolders_;
    std::optional<bool> updater_;
    QString page_;

    bool agreed_ = false;
    Running poll_;
    Running watchdog_;
    Consent consent_;
    int tourPage_ = 0;
    QString email_;
    QString note_;
    bool busy_ = false;
    // Numbers the visits of the newsletter page, so that a sign-up from an
    // earlier visit does not write into a later one.
    int visit_ = 0;
};
