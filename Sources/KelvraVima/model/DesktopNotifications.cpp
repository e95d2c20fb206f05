// The notification centre and the sound player of a Linux desktop.
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QMediaDevices>
#include <QVariantMap>

#include "model/Notifier.h"
#include "model/WaveFile.h"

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

private:
    // The service's number for the last notification of each kind, so that
    // a newer one replaces it.
    std::map<std::string, uint> shown_;
    // Ends the answers still awaited when the centre goes.
    QObject owner_;
};

}  // namespace

std::shared_ptr<NotificationCenter> NotificationCenter::desktop() { return std::make_shared<DesktopCenter>(); }

struct SoundBank::Effects {
    struct Effect {
        QAudioFormat format;
        QBuffer samples;
        // Made at the first play, on a machine that has an output for it.
        std::unique_ptr<QAudioSink> output;
    };
    std::map<std::string, std::unique_ptr<Effect>> byName;
};

SoundBank::SoundBank(const std::string& folder) : effects_(std::make_unique<Effects>()) {
    for (const Sound kind : {Sound::purr, Sound::basso, Sound::funk, Sound::pop, Sound::tink, Sound::bottle}) {
        const std::string name = Sounds::name(kind);
        QFile file(QString::fromStdString(folder + "/" + name + ".wav"));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.readAll();
        const std::optional<WaveFile> wave = WaveFile::parse(std::string_view(bytes.constData(), bytes.size()));
        // A file that is not a sound we can play stays silent, like a missing one.
        if (!wave) continue;
        auto effect = std::make_unique<Effects::Effect>();
        effect->format.setChannelCount(wave->channels);
        effect->format.setSampleRate(wave->sampleRate);
        effect->format.setSampleFormat(wave->bitsPerSample == 8    ? QAudioFormat::UInt8
                                       : wave->bitsPerSample == 16 ? QAudioFormat::Int16
                                                                   : QAudioFormat::Int32);
        effect->samples.setData(QByteArray::fromStdString(wave->samples));
        effects_->byName.emplace(name, std::move(effect));
    }
}

SoundBank::~SoundBank() {
    for (auto& [name, effect] : effects_->byName)
        if (effect->output) effect->output->stop();
}

std::vector<std::string> SoundBank::loaded() const {
    std::vector<std::string> names;
    for (const auto& [name, effect] : effects_->byName) names.push_back(name);
    return names;
}

void SoundBank::play(const std::string& name) {
    const auto found = effects_->byName.find(name);
    if (found == effects_->byName.end()) return;
    Effects::Effect& effect = *found->second;
    if (!effect.output) {
        // Without an audio device, or one that cannot take the sound, it stays silent.
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !device.isFormatSupported(effect.format)) return;
        effect.output = std::make_unique<QAudioSink>(device, effect.format);
    }
    // A sound played again starts over.
    effect.output->stop();
    effect.samples.close();
    effect.samples.open(QIODevice::ReadOnly);
    effect.output->start(&effect.samples);
}
