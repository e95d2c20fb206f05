// The user's first-run choices, the end of onboarding and the upload of the
// usage counters.
#include <qcoro/qcorofuture.h>

#include <QCoreApplication>
#include <QSysInfo>
#include <QVariantMap>
#include <filesystem>
#include <map>
#include <system_error>

#include "base/FileIO.h"
#include "foundation/Analytics.h"
#include "model/AppModel.h"
#include "model/EngineFuture.h"
#include "model/Settings.h"
#include "platform/SystemIdentity.h"

namespace fs = std::filesystem;

namespace {

constexpr qint64 kStatsSpacing = 86'400;
const QString kStatsSent = QStringLiteral("statsSent");
const QString kStatsPending = QStringLiteral("statsPending");

using Counts = std::map<std::string, std::int64_t>;

// The desktop starts at login what the user's autostart folder lists. The
// folder is taken from the home folder, never from the environment, so that
// a fixture home stays the only place written.
fs::path loginItemFile(const fs::path& home) { return home / ".config/autostart/kelvra-vima.desktop"; }

// A desktop entry's Exec value: one argument in double quotes, with the
// characters the format reserves escaped.
std::string execQuoted(const std::string& program) {
    std::string out = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Failures are not reported: the choice is kept all the same.
void setLoginItem(const fs::path& home, bool on) {
    const fs::path file = loginItemFile(home);
    if (!on) {
        std::error_code ignored;
        fs::remove(file, ignored);
        return;
    }
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    (void)FileIO::writeAtomically(file, "[Desktop Entry]\nType=Application\nName=Kelvra Vima\nExec=" +
                                            execQuoted(program) + "\nX-GNOME-Autostart-enabled=true\n");
}

bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return true;
        default:
            return false;
    }
}

// What an earlier upload could not send; a single value that is no number
// makes the whole record count as empty.
Counts pending(const QVariant& stored) {
    if (stored.typeId() != QMetaType::QVariantMap) return {};
    Counts counts;
    const QVariantMap map = stored.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!isNumber(it.value())) return {};
        counts[it.key().toStdString()] = it.value().toLongLong();
    }
    return counts;
}

QVariantMap stored(const Counts& counts) {
    QVariantMap map;
    for (const auto& [name, count] : counts)
        map.insert(QString::fromStdString(name), QVariant::fromValue<qlonglong>(count));
    return map;
}

std::string appVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? "dev" : version.toStdString();
}

// The major number of the running system: macOS where there is one, else
// this system's own release.
std::string systemMajor() {
    const std::string version = SystemIdentity::macOSVersion().value_or(QSysInfo::productVersion().toStdString());
    const std::size_t digits = version.find_first_not_of("0123456789");
    const std::string major = version.substr(0, digits);
    return major.empty() ? "0" : major;
}

}  // namespace

void AppModel::applyConsent(const Consent& record) {
    setConsent(record);
    analytics_->setEnabled(record.statistics);
    record.save(*settings_);
    setLoginItem(home_, record.menuAtLogin);
    // No self-updater exists here to take the update choice (hasUpdater()).
    settings_->set(QStringLiteral("remindSmartVima"), record.smartVimaReminder);
    if (record.smartVimaReminder) notifier_.ask();
    notifier_.scheduleReminder();
}

void AppModel::finishOnboarding() {
    settings_->set(QStringLiteral("onboarded"), true);
    setOnboarding(std::nullopt);
    // The updater would start here; there is none (hasUpdater()).
}

QCoro::Task<> AppModel::flushStatistics() {
    if (!consent_.statistics) co_return;
    // One upload at a time: a start-up during another's upload sends
    // nothing, and its counts wait for the next due upload.
    if (uploadingStats_) co_return;
    const QDateTime now = clock_();
    const QVariant sent = settings_->value(kStatsSent);
    if (sent.typeId() == QMetaType::QDateTime && sent.toDateTime().secsTo(now) < kStatsSpacing) co_return;

    Counts batch = analytics_->drain();
    for (const auto& [name, count] : pending(settings_->value(kStatsPending))) batch[name] += count;
    if (batch.empty()) co_return;

    // The stored counts stay stored until the service has them, so that a
    // quit during the upload keeps them; the guard above keeps a second
    // upload from sending them again meanwhile. The result is stored even
    // when the model is gone by then: the settings and the clock are held
    // here, not reached through the model.
    std::shared_ptr<Settings> settings = settings_;
    uploadingStats_ = true;
    QPointer<AppModel> self = this;
    Clock clock = clock_;
    QFuture<std::optional<ServiceError>> upload = awaitable(client_.events(batch, appVersion(), systemMajor()));
    const std::optional<ServiceError> failure = co_await upload;
    if (self) uploadingStats_ = false;
    if (failure) {
        settings->set(kStatsPending, stored(batch));
        co_return;
    }
    settings->set(kStatsSent, clock());
    settings->remove(kStatsPending);
}
