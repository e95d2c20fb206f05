// The notification centre and the sound player of a Linux desktop.
#include <algorithm>
#include <map>
#include <memory>

#include <QDBusConnection>
#include <QDateTime>
#include <QEventLoop>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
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
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                           "/org/freedesktop/Notifications",
                                                           "org.freedesktop.Notifications", "Notify");
        QVariantMap hints;
        if (!notice.sound) hints.insert("suppress-sound", true);
        const auto replaces = shown_.find(notice.id);
        call << QStringLiteral("Kelvra Vima") << (replaces == shown_.end() ? 0u : replaces->second) << QString()
             << QString::fromStdString(notice.title) << QString::fromStdString(notice.body) << QStringList() << hints
             << -1;
        // Not awaited: the service's number for the notice arrives later and
        // only serves to replace it with the next one of its kind.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &owner_);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &owner_,
                         [this, id = notice.id](QDBusPendingCallWatcher* done) {
                             const QDBusPendingReply<uint> reply = *done;
                             if (reply.isValid()) shown_[id] = reply.value();
                             done->deleteLater();
                         });
    }

    void removePending(const std::string& id) override { timers_.erase(id); }

    void addRepeating(const Notice& notice, std::int64_t seconds) override {
        // A timer cannot wait weeks, so it looks once an hour whether the
        // reminder is due.
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(std::chrono::seconds(std::min<std::int64_t>(seconds, 3600)));
        auto due = std::make_shared<QDateTime>(QDateTime::currentDateTime().addSecs(seconds));
        QObject::connect(timer.get(), &QTimer::timeout, [this, notice, seconds, due] {
            if (QDateTime::currentDateTime() < *due) return;
            *due = QDateTime::currentDateTime().addSecs(seconds);
            post(notice);
        });
        timer->start();
        timers_[notice.id] = std::move(timer);
    }

private:
    // The service's number for the last notification of each kind, so that
    // a newer one replaces it.
    std::map<std::string, uint> shown_;
    std::map<std::string, std::unique_ptr<QTimer>> timers_;
    // Ends the answers still awaited when the centre goes.
    QObject owner_;
};

}  // namespace

std::shared_ptr<NotificationCenter> NotificationCenter::desktop() { return std::make_shared<DesktopCenter>(); }

struct SoundBank::Effects {
    std::map<std::string, std::unique_ptr<QSoundEffect>> byName;
};

SoundBank::SoundBank(const std::string& folder) : effects_(std::make_unique<Effects>()) {
    for (const Sound kind : {Sound::purr, Sound::basso, Sound::funk, Sound::pop, Sound::tink, Sound::bottle}) {
        const std::string name = Sounds::name(kind);
        const QString file = QString::fromStdString(folder + "/" + name + ".wav");
        if (!QFileInfo(file).isFile()) continue;
        auto effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(file));
        effects_->byName.emplace(name, std::move(effect));
    }
}

SoundBank::~SoundBank() {
    for (auto& [name, effect] : effects_->byName) {
        effect->stop();
        // The loader's answer comes back through this thread's events.
        if (effect->status() != QSoundEffect::Loading) continue;
        QEventLoop loaded;
        QObject::connect(effect.get(), &QSoundEffect::statusChanged, &loaded, [&loaded, sound = effect.get()] {
            if (sound->status() != QSoundEffect::Loading) loaded.quit();
        });
        loaded.exec();
    }
}

void SoundBank::play(const std::string& name) {
    const auto found = effects_->byName.find(name);
    // Without an audio device the effect stays silent and reports nothing.
    if (found != effects_->byName.end()) found->second->play();
}
