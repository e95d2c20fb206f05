// The notification centre and the sound player of a Linux desktop.
#include <map>
#include <memory>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFileInfo>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include "model/Notifier.h"

namespace {

class DesktopCenter final : public NotificationCenter {
public:
    void requestPermission() override {}

    void post(const Notice& notice) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        QDBusInterface service("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                               "org.freedesktop.Notifications", bus);
        if (!service.isValid()) return;
        // A short wait: the service answers at once or not at all.
        service.setTimeout(2000);
        QVariantMap hints;
        if (!notice.sound) hints.insert("suppress-sound", true);
        const auto replaces = shown_.find(notice.id);
        const QDBusReply<uint> reply =
            service.call("Notify", QStringLiteral("Kelvra Vima"), replaces == shown_.end() ? 0u : replaces->second,
                         QString(), QString::fromStdString(notice.title), QString::fromStdString(notice.body),
                         QStringList(), hints, -1);
        if (reply.isValid()) shown_[notice.id] = reply.value();
    }

    void removePending(const std::string& id) override { timers_.erase(id); }

    void addRepeating(const Notice& notice, std::int64_t seconds) override {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(std::chrono::seconds(seconds));
        QObject::connect(timer.get(), &QTimer::timeout, [this, notice] { post(notice); });
        timer->start();
        timers_[notice.id] = std::move(timer);
    }

private:
    // The service's number for the last notification of each kind, so that
    // a newer one replaces it.
    std::map<std::string, uint> shown_;
    std::map<std::string, std::unique_ptr<QTimer>> timers_;
};

class FilePlayer final : public SoundPlayer {
public:
    explicit FilePlayer(QString folder) : folder_(std::move(folder)) {}

    void play(const std::string& name) override {
        auto found = effects_.find(name);
        if (found == effects_.end()) {
            const QString file = folder_ + "/" + QString::fromStdString(name) + ".wav";
            if (!QFileInfo(file).isFile()) return;
            auto effect = std::make_unique<QSoundEffect>();
            effect->setSource(QUrl::fromLocalFile(file));
            found = effects_.emplace(name, std::move(effect)).first;
        }
        // Without an audio device the effect stays silent and reports nothing.
        found->second->play();
    }

private:
    QString folder_;
    std::map<std::string, std::unique_ptr<QSoundEffect>> effects_;
};

}  // namespace

std::shared_ptr<NotificationCenter> NotificationCenter::desktop() { return std::make_shared<DesktopCenter>(); }

std::shared_ptr<SoundPlayer> SoundPlayer::files(const std::string& folder) {
    return std::make_shared<FilePlayer>(QString::fromStdString(folder));
}
