/*
 * Runs the first-launch flow as a sequence of pages chosen by the model's onboarding step: terms,
 * disk access, the film, consent, the tour, then the newsletter. The model owns the step. Buttons
 * only ask it to move, and its onboardingChanged brings the presenter to the new page through
 * follow. Entering a page resets that page's choices and starts the timers it needs: polling for
 * disk access, or a watchdog on the film. Leaving a page drops those timers. Titles, texts and art
 * are worked out on every read from the current page. A visit counter lets a late newsletter reply
 * tell that its page has since been left.
 */
#include "screens/onboarding/OnboardingPresenter.h"

#include <system_error>
#include <utility>

#include <QFuture>
#include <qcoro/qcorofuture.h>
#include <QTimer>

#include "foundation/Localization.h"
#include "model/EngineFuture.h"
#include "model/Integrations.h"
#include "platform/Bundle.h"

namespace fs = std::filesystem;

namespace {

// The Full Disk Access list of System Settings.
constexpr const char* kAccessSettings =
    "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?Privacy_AllFiles";
// Looked up in each video folder in turn; the first folder holding it wins.
constexpr const char* kVideoName = "Intro.mp4";

// Page names that the view switches on. pageFor maps the model's steps onto them.
const QString kTerms = QStringLiteral("terms");
const QString kAccess = QStringLiteral("access");
const QString kVideo = QStringLiteral("video");
const QString kConsent = QStringLiteral("consent");
const QString kTour = QStringLiteral("tour");
const QString kNewsletter = QStringLiteral("newsletter");

QString q(const std::string& text) { return QString::fromStdString(text); }

// Lets go of a timer after the current event: it may be the one whose tick
// is running now, and a timer must not be deleted inside its own signal.
void drop(QObject* context, Running& handle) {
    if (!handle) return;
    // The handle moves into a functor that runs on a later event-loop turn with nothing to do, so
    // its object is released there rather than inside the current tick.
    QTimer::singleShot(0, context, [kept = std::move(handle)] {});
    // The member is left explicitly empty, so any later check of it reads false at once.
    handle.reset();
}

}  // namespace

OnboardingPresenter::OnboardingPresenter(AppModel* model, Wiring wiring, QObject* parent)
    : QObject(parent),
      model_(model),
      timer_(wiring.timer ? std::move(wiring.timer) : Watchers::mainTimer()),
      videoFolders_(std::move(wiring.videoFolders)),
      updater_(wiring.updater) {
    if (videoFolders_.empty()) videoFolders_ = {Bundle::resourceDirectory()};
    // The media framework's GStreamer backend crashes where GStreamer's own
    // plug-ins are missing, while its FFmpeg backend needs only the libraries
    // Qt links; the film's player is made later, when its page shows.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // Without a model, nothing is connected and follow never runs. The page then stays at its
    // initial value, and every page text falls through to empty.
    if (!model_) return;
    connect(model_, &AppModel::onboardingChanged, this, &OnboardingPresenter::follow);
    connect(model_, &AppModel::fdaChanged, this, [this] {
        // Grants that arrive while another page is showing are ignored. On the access page,
        // changed switches the title and text to the confirmed version.
        if (page_ != kAccess || !model_->fda().granted) return;
        // Once on, the page stays confirmed: nothing probes there any more.
        drop(this, poll_);
        emit changed();
    });
    // Picks the first page from the model's current step.
    follow();
}

OnboardingPresenter::~OnboardingPresenter() = default;

QString OnboardingPresenter::pageFor(std::optional<int> step) {
    // A missing step counts as 0, so a model without a step, like any step outside 1 to 5, lands
    // on the newsletter page.
    switch (step.value_or(0)) {
    case 1: return kTerms;
    case 2: return kAccess;
    case 3: return kVideo;
    case 4: return kConsent;
    case 5: return kTour;
    default: return kNewsletter;
    }
}

namespace {

// The tour's words on the checkup count the rules of the pack in use, as My
// Tools does.
std::string checkupLine(std::optional<std::size_t> settings) {
    // Without a loaded rule pack there is no count, so the wording names no number of settings.
    if (!settings)
        return T("Startup programs against known Mac malware, and the security settings.",
                 "시작 프로그램을 알려진 맥 악성코드와 비교하고 보안 설정을 봅니다.");
    const std::string n = std::to_string(*settings);
    return Tn(static_cast<std::int64_t>(*settings), "Startup programs against known Mac malware, and 1 security setting.",
              "Startup programs against known Mac malware, and " + n + " security settings.",
              "시작 프로그램을 알려진 맥 악성코드와 비교하고 보안 설정 " + n + "개를 봅니다.");
}

}  // namespace

const std::vector<TourPage>& OnboardingPresenter::tour(std::optional<std::size_t> settings) {
    // Resolved on every read, so that the texts follow the language.
    static thread_local std::vector<TourPage> pages;
    pages = {
        {Place::overview, T("Smart Vima in one click", "한 번에 스마트 비마"),
         T("Cleanup, protection, speed, apps and clutter, checked together.",
           "청소, 보호, 속도, 앱, 정리함을 한 번에 살핍니다.")},
        {Place::cleanup, T("Junk out, space back", "정크는 비우고 공간은 되찾고"),
         T("Caches, logs, developer and AI tool leftovers, all reviewable first.",
           "캐시, 로그, 개발·AI 도구 찌꺼기를 먼저 보고 고릅니다.")},
        {Place::checkup, T("Threats and weak settings", "위협과 약한 설정"), checkupLine(settings)},
        {Place::apps, T("Remove apps completely", "앱을 깨끗하게 제거"),
         T("Each app with the files it leaves behind.", "앱과 앱이 남기는 파일을 함께 지웁니다.")},
        {Place::clutter, T("Big files, sorted", "큰 파일 정리"),
         T("Large and old files and installers you forgot.", "잊고 있던 크고 오래된 파일과 설치 파일.")},
        {Place::cloud, T("Cloud storage, lighter", "가벼운 클라우드"),
         T("Keep files in the cloud and free this Mac.", "파일은 클라우드에 두고 이 맥을 비웁니다.")},
        {Place::performance, T("A monitor in the menu bar", "메뉴 막대 모니터"),
         T("Health, CPU, memory, disk and battery at a glance.", "건강, CPU, 메모리, 디스크, 배터리를 한눈에.")},
    };
    return pages;
}

// Taken from a build-time definition, not from settings.
std::string OnboardingPresenter::site() { return VIMA_WEBSITE_URL; }

std::string OnboardingPresenter::siteName() {
    std::string name = site();
    if (auto scheme = name.find("://"); scheme != std::string::npos) name.erase(0, scheme + 3);
    while (!name.empty() && name.back() == '/') name.pop_back();
    return name;
}

void OnboardingPresenter::follow() {
    const QString now = pageFor(model_ ? model_->onboarding() : std::nullopt);
    // Repeated onboardingChanged signals for the same step do not reset a page the user is halfway
    // through.
    if (now == page_) return;
    page_ = now;
    enter();
    emit pageChanged();
    emit changed();
}

// Every page starts from its initial state each time it is entered, and
// nothing started by the page left behind outlives it.
void OnboardingPresenter::enter() {
    // Both timers are dropped on every entry, so a poll or a watchdog started by the previous page
    // cannot act on this one.
    drop(this, poll_);
    drop(this, watchdog_);
    agreed_ = false;
    consent_ = Consent{.menuAtLogin = true, .autoUpdate = true, .smartVimaReminder = true, .statistics = false};
    tourPage_ = 0;
    email_.clear();
    note_.clear();
    busy_ = false;
    // Any sign-up still waiting compares its visit with this counter, and will now leave the new
    // page's state alone.
    ++visit_;

    if (page_ == kAccess) {
        // The page the last probe chose: already granted means no polling.
        if (!model_->fda().granted) watchAccess();
    } else if (page_ == kVideo) {
        // The return skips the watchdog, because videoDone has already asked for step 4.
        if (video().isEmpty()) {
            // No film is no error: on to the consent page at once.
            videoDone();
            return;
        }
        // A film that never reports its end (a missing codec, a stalled
        // decoder) must not leave the user on a black page.
        watchdog_ = timer_(videoWatchdog, [this] { videoDone(); });
    }
}

void OnboardingPresenter::probe() {
    if (model_) model_->refreshAccess();
}

void OnboardingPresenter::watchAccess() {
    probe();
    // A probe that finds access already granted starts no poll.
    if (model_->fda().granted) return;
    poll_ = timer_(pollEvery, [this] {
        // A tick that arrives after the page has changed does nothing.
        if (page_ != kAccess) return;
        probe();
    });
    emit changed();
}

void OnboardingPresenter::moveTo(int step) {
    if (model_) model_->setOnboarding(step);
}

QString OnboardingPresenter::title() const {
    if (page_ == kTerms) return q(T("Your privacy, in plain words", "개인정보 보호, 쉬운 말로"));
    if (page_ == kAccess)
        return granted() ? q(T("Full Disk Access is on!", "전체 디스크 접근이 켜졌습니다"))
                         : q(T("Allow Full Disk Access", "전체 디스크 접근 허용"));
    if (page_ == kConsent) return q(T("Set up Kelvra Vima", "Kelvra Vima 설정"));
    // tourNext and tourBack keep tourPage_ inside the tour, and enter resets it to 0.
    if (page_ == kTour) return q(tour(settingsRead())[tourPage_].title);
    if (page_ == kNewsletter) return q(T("Let's keep in touch", "소식을 받아 보세요"));
    return {};
}

QString OnboardingPresenter::text() const {
    if (page_ == kTerms)
        return q(T("Please take a moment to read the Terms of Use and the Privacy Policy. The terms are our promises "
                   "to you; the policy says how your data is handled. Tick the box to agree, and you can start right "
                   "away.",
                   "이용 약관과 개인정보 처리방침을 잠시 읽어 주세요. 약관에는 저희의 약속이, 처리방침에는 데이터를 "
                   "다루는 방법이 적혀 있습니다. 동의하시면 상자를 체크하고 바로 시작하세요."));
    if (page_ == kAccess)
        return granted()
                   ? q(T("Kelvra Vima can now reach the folders macOS keeps closed, so every scan sees the whole "
                         "picture.",
                         "이제 macOS가 닫아 둔 폴더까지 볼 수 있어 모든 스캔이 전체를 봅니다."))
                   : q(T("With it, Kelvra Vima finds hidden system junk, leftovers inside protected folders and large "
                         "forgotten files, so the cleanup is thorough. Without it the app still works; the protected "
                         "folders are left out.",
                         "이 권한이 있으면 숨은 시스템 정크, 보호된 폴더 안의 남은 파일, 잊힌 큰 파일까지 찾아 "
                         "꼼꼼하게 청소합니다. 없어도 앱은 동작하며 보호된 폴더만 빠집니다."));
    if (page_ == kConsent)
        return q(T("These run in the background. Untick anything you do not want; you can change each one later in "
                   "Settings.",
                   "아래 항목은 백그라운드에서 동작합니다. 원하지 않는 것은 체크를 끄세요. 설정에서 언제든 바꿀 수 "
                   "있습니다."));
    if (page_ == kTour) return q(tour(settingsRead())[tourPage_].text);
    if (page_ == kNewsletter)
        return q(T("Tips for a healthy Mac and news about Kelvra products, about once a month. Unsubscribe from any "
                   "email.",
                   "건강한 맥을 위한 팁과 Kelvra 제품 소식을 한 달에 한 번쯤 보내 드립니다. 메일에서 언제든 구독을 "
                   "끊을 수 있습니다."));
    return {};
}

QString OnboardingPresenter::art() const {
    if (page_ == kTerms) return QStringLiteral("overview");
    if (page_ == kAccess) return QStringLiteral("cleanup");
    if (page_ == kConsent) return QStringLiteral("tools");
    if (page_ == kTour) return q(std::string(name(tour(settingsRead())[tourPage_].place)));
    if (page_ == kNewsletter) return QStringLiteral("activity");
    return {};
}

void OnboardingPresenter::setAgreed(bool on) {
    if (agreed_ == on) return;
    agreed_ = on;
    emit changed();
}

QString OnboardingPresenter::agreement() const {
    // Both links are built from the site address and written in link markup, so the view can
    // render them as links.
    const std::string terms = site() + "/terms";
    const std::string privacy = site() + "/privacy";
    return q(T("I agree to the [Terms of Use](" + terms + ") and have read the [Privacy Policy](" + privacy + ").",
               "[이용 약관](" + terms + ")에 동의하며 [개인정보 처리방침](" + privacy + ")을 확인했습니다."));
}

std::optional<std::size_t> OnboardingPresenter::settingsRead() const {
    // The count is the number of rules in the loaded pack; with no model or no pack, there is no
    // count.
    if (!model_ || !model_->pack()) return std::nullopt;
    return model_->pack()->rules.size();
}

bool OnboardingPresenter::granted() const { return model_ && model_->fda().granted; }

QString OnboardingPresenter::accessCaption() const {
    // Without a model the count is 0.
    const auto unreadable = model_ ? model_->fda().unreadable : 0;
    const std::string count = std::to_string(unreadable);
    // Where there is no settings page to switch it on in, no switch is
    // promised: the page still follows the folders by itself.
    if (!canAllow())
        return q(Tn(unreadable,
                    "1 protected folder cannot be read right now. This system has no setting that allows it; this "
                    "screen updates by itself once the folder can be read.",
                    count + " protected folders cannot be read right now. This system has no setting that allows "
                            "it; this screen updates by itself once the folders can be read.",
                    "지금 보호된 폴더 " + count +
                        "개를 읽을 수 없습니다. 이 시스템에는 이를 허용하는 설정이 없으며, 폴더를 읽을 수 있게 되면 "
                        "이 화면이 저절로 바뀝니다."));
    return q(Tn(unreadable,
                "1 protected folder cannot be read right now. This screen updates by itself once you switch "
                "Kelvra Vima on in System Settings.",
                count + " protected folders cannot be read right now. This screen updates by itself once you switch "
                        "Kelvra Vima on in System Settings.",
               "지금 보호된 폴더 " + count +
                   "개를 읽을 수 없습니다. 시스템 설정에서 Kelvra Vima를 켜면 이 화면이 저절로 바뀝니다."));
}

QUrl OnboardingPresenter::video() const {
    // Empty folder entries are skipped. The error_code overload makes a failed check count as "no
    // file" instead of throwing, and no folder with the file gives an empty URL.
    for (const fs::path& folder : videoFolders_) {
        std::error_code ec;
        const fs::path file = folder / kVideoName;
        if (!folder.empty() && fs::is_regular_file(file, ec)) return QUrl::fromLocalFile(q(file.string()));
    }
    return {};
}

void OnboardingPresenter::setMenuAtLogin(bool on) {
    // Each consent setter emits changed only when the value actually changes. The values reach the
    // model only through applyConsent.
    if (consent_.menuAtLogin == on) return;
    consent_.menuAtLogin = on;
    emit changed();
}

void OnboardingPresenter::setAutoUpdate(bool on) {
    if (consent_.autoUpdate == on) return;
    consent_.autoUpdate = on;
    emit changed();
}

void OnboardingPresenter::setReminder(bool on) {
    if (consent_.smartVimaReminder == on) return;
    consent_.smartVimaReminder = on;
    emit changed();
}

void OnboardingPresenter::setStatistics(bool on) {
    if (consent_.statistics == on) return;
    consent_.statistics = on;
    emit changed();
}

// A choice passed in the wiring overrides the model's own answer about having an updater.
bool OnboardingPresenter::updaterRow() const { return updater_ ? *updater_ : model_ && model_->hasUpdater(); }

QString OnboardingPresenter::updaterDetail() const {
    return q(T("Checks " + siteName() + " every 6 hours.", "6시간마다 " + siteName() + "를 확인합니다."));
}

QString OnboardingPresenter::adminNote() const {
    // Without a model, the password-prompt wording is shown.
    if (!model_ || model_->canAskAdministrator())
        return q(T("Tasks that need an administrator ask for your password when you run them.",
                   "관리자 권한이 필요한 작업은 실행할 때 암호를 묻습니다."));
    const std::string why = noAdministratorPrompt();
    return q(T("Tasks that need an administrator cannot run here: " + why + ".",
               "관리자 권한이 필요한 작업은 여기서 실행할 수 없습니다. " + why + "."));
}

void OnboardingPresenter::setEmail(const QString& email) {
    if (email_ == email) return;
    email_ = email;
    emit changed();
}

QString OnboardingPresenter::subscribeTitle() const {
    return busy_ ? q(T("Sending...", "보내는 중...")) : q(T("Subscribe", "구독"));
}

void OnboardingPresenter::next() {
    // Only the terms page can advance, and only after the box is ticked.
    if (page_ == kTerms && agreed_) moveTo(2);
}

void OnboardingPresenter::quit() {
    if (page_ == kTerms) emit quitRequested();
}

// Whether the Full Disk Access pane can be opened here decides both the button title and the
// caption's wording.
bool OnboardingPresenter::canAllow() const { return model_ && model_->canOpen(kAccessSettings); }

QString OnboardingPresenter::allowTitle() const {
    return q(canAllow() ? T("Allow Full Disk Access", "전체 디스크 접근 허용") : noSettingsPanes());
}

void OnboardingPresenter::allowAccess() {
    // Without the settings page nothing opens, and the page stays.
    if (page_ == kAccess && model_) model_->open(kAccessSettings);
}

void OnboardingPresenter::skipAccess() {
    if (page_ == kAccess) moveTo(3);
}

void OnboardingPresenter::begin() {
    // The flow advances only once access is granted. Otherwise, the way onward is skipAccess.
    if (page_ == kAccess && granted()) moveTo(3);
}

void OnboardingPresenter::videoEnded() { videoDone(); }

void OnboardingPresenter::videoFailed() { videoDone(); }

void OnboardingPresenter::videoDone() {
    // The end, failure and watchdog paths all lead here. The page guard ignores calls once the
    // flow has left the film page.
    if (page_ != kVideo) return;
    drop(this, watchdog_);
    moveTo(4);
}

void OnboardingPresenter::applyConsent() {
    if (page_ != kConsent || !model_) return;
    model_->applyConsent(consent_);
    moveTo(5);
}

void OnboardingPresenter::tourNext() {
    if (page_ != kTour) return;
    // Past the last tour page, the flow moves on to the newsletter step instead of advancing the
    // index.
    if (tourPage_ + 1 >= tourPages()) {
        moveTo(6);
        return;
    }
    ++tourPage_;
    emit changed();
}

void OnboardingPresenter::tourBack() {
    // Already at the first page, going back does nothing.
    if (page_ != kTour || tourPage_ == 0) return;
    --tourPage_;
    emit changed();
}

void OnboardingPresenter::skipTour() {
    if (page_ == kTour) moveTo(6);
}

void OnboardingPresenter::send() {
    if (page_ != kNewsletter || !subscribeEnabled()) return;
    (void)signUp();
}

void OnboardingPresenter::notNow() {
    if (page_ == kNewsletter && model_) model_->finishOnboarding();
}

QCoro::Task<> OnboardingPresenter::signUp() {
    // busy_ blocks a second send while one is waiting, and an empty address is never sent.
    if (email_.isEmpty() || busy_ || !model_) co_return;
    QPointer<OnboardingPresenter> self = this;
    QPointer<AppModel> model = model_;
    // Remembering the visit lets the reply tell whether its page was left and re-entered in the
    // meantime.
    const int visit = visit_;
    // The note of a failed attempt stays until the step ends, also while
    // the next attempt is sent and after it.
    busy_ = true;
    emit changed();

    // The address goes exactly as typed: the service judges it.
    const ServiceClient client = model->client();
    // The client is copied to a local, so the request does not depend on the model once it is
    // sent.
    QFuture<std::optional<ServiceError>> sending = awaitable(client.newsletter(email_.toStdString()));
    const std::optional<ServiceError> failure = co_await sending;

    // Only a reply on the same, still-living visit clears busy_ and may set the failure note.
    // After a re-entry, enter has already reset both.
    if (self && visit == visit_) {
        busy_ = false;
        if (failure)
            note_ = q(T("That did not go through. Check the address and the connection, or choose Not Now.",
                        "보내지 못했습니다. 주소와 인터넷 연결을 확인하거나 나중에를 고르세요."));
        emit changed();
    }
    // A sign-up that arrives after "Not Now" ends the flow again, which
    // changes nothing.
    if (!failure && model) model->finishOnboarding();
}
