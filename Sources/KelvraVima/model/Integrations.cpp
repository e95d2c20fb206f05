#include "model/Integrations.h"

#include <algorithm>
#include <cctype>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QUrl>

#include "apps/LeftoverFinder.h"
#include "foundation/Localization.h"
#include "model/Alerts.h"
#include "model/Settings.h"
#include "platform/AdminPrompt.h"
#include "platform/SettingsPanes.h"
#include "protection/HijackDomains.h"

namespace {

// The main window's width; narrower windows are popovers and panels.
constexpr int kMainWindowWidth = 1200;

// Where there is no Dock it reports no windows and its setRegular does nothing, so applyDock
// changes nothing.
class NoDock final : public Dock {
public:
    std::vector<Window> windows() const override { return {}; }
    void setRegular(bool) override {}
    bool exists() const override { return false; }
};

// The names the bus lists through `method`; none when it does not answer in
// a short while. The question runs on a worker that quitting waits for, so a
// stuck bus must not hold it for the bus's own timeout.
QStringList busNames(QDBusConnection& bus, const QString& method) {
    // Two seconds per question. showItem may ask twice, so it gives up within about four seconds.
    constexpr int kBusTimeoutMs = 2000;
    const QDBusMessage reply = bus.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), method),
        QDBus::Block, kBusTimeoutMs);
    // An error, a timeout or an empty answer all give an empty list, which showItem reads as no
    // file manager.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().constFirst().toStringList();
}

class DesktopOpener final : public Opener {
public:
    void open(const std::string& url) override {
        // A settings address this system lacks is dropped without a word; openAddress checks
        // canOpen first so it can report false instead.
        if (!canOpen(url)) return;
        // Started detached and not awaited, so whether xdg-open succeeds is never known here.
        QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(url)});
    }
    bool canOpen(const std::string& url) const override {
        // Any address that is not a settings pane counts as openable.
        return !SettingsPanes::isPane(url) || SettingsPanes::available();
    }
    bool showItem(const std::string& path) override {
        const QString service = QStringLiteral("org.freedesktop.FileManager1");
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Asked first: a call to a name no one holds goes nowhere and says nothing.
        if (!bus.isConnected() || !(busNames(bus, QStringLiteral("ListNames")).contains(service) ||
                                    busNames(bus, QStringLiteral("ListActivatableNames")).contains(service)))
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           service, QStringLiteral("ShowItems"));
        // ShowItems takes a list of file URIs, here a single one, and an empty second string.
        call << QStringList{QUrl::fromLocalFile(QString::fromStdString(path)).toString()} << QString();
        // send reports only whether the message was queued, not whether the file manager showed
        // the item.
        return bus.send(call);
    }
};

void howTo(Alerts& alerts, std::string message, std::string information) {
    // Every how-to alert offers a single OK button.
    alerts.ask({std::move(message), std::move(information), {T("OK", "확인")}});
}

}  // namespace

void applyKnowledge(const RemoteConfig& remote) {
    // Each part of the knowledge is optional; an absent part leaves its list as it is.
    if (!remote.knowledge) return;
    if (const auto& domains = remote.knowledge->hijackDomains) {
        // Domains are lower-cased on a copy before they are added, e.g. "Search.Example.COM"
        // becomes "search.example.com".
        std::vector<std::string> lower = *domains;
        for (auto& domain : lower)
            std::transform(domain.begin(), domain.end(), domain.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        HijackDomains::add(lower);
    }
    if (const auto& aliases = remote.knowledge->appAliases) LeftoverFinder::addAliases(*aliases);
}

std::shared_ptr<Dock> Dock::none() { return std::make_shared<NoDock>(); }

void applyDock(Settings& settings, Dock& dock) {
    // keepInDock wins outright, and the windows are not even read.
    if (settings.flag(QStringLiteral("keepInDock"))) return dock.setRegular(true);
    const auto windows = dock.windows();
    // For example, a visible 1200-wide window keeps the icon. A visible 800-wide popover alone, or
    // only hidden windows, drops it.
    dock.setRegular(std::any_of(windows.begin(), windows.end(), [](const Dock::Window& window) {
        return window.visible && window.width >= kMainWindowWidth;
    }));
}

std::shared_ptr<Opener> Opener::desktop() { return std::make_shared<DesktopOpener>(); }

bool openAddress(const std::string& text, Opener& opener) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || !opener.canOpen(text)) return false;
    opener.open(text);
    return true;
}

std::string noSettingsPanes() {
    return T("No System Settings on this system", "이 시스템에는 시스템 설정이 없습니다");
}

std::string noAdministratorPrompt() {
    // The prompt program's name goes into both languages, so the message names the missing
    // program.
    const std::string program(AdminPrompt::program());
    return T("there is no administrator prompt on this system (" + program + " is missing)",
             "이 시스템에는 관리자 확인 창이 없습니다(" + program + " 없음)");
}

std::string administratorPromptNotShown() {
    return T("the administrator prompt could not be shown", "관리자 확인 창을 띄우지 못했습니다");
}

void restartHowTo(Alerts& alerts) {
    howTo(alerts, T("Your Mac has been on for over a week", "맥이 일주일 넘게 켜져 있습니다"),
          T("Choose Restart from the Apple menu to clear memory and temporary files.",
            "Apple 메뉴에서 재시동을 고르면 메모리와 임시 파일이 정리됩니다."));
}

void smartDriveHowTo(Alerts& alerts) {
    howTo(alerts, T("Disk health (SMART)", "디스크 상태(SMART)"),
          T("The startup disk reports a SMART error. Back up with Time Machine now, before it fails.",
            "시동 디스크가 SMART 오류를 알렸습니다. 고장 나기 전에 Time Machine으로 지금 백업하세요."));
}
