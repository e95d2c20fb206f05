/*
 * Turns application events and monitor readings into notices for a NotificationCenter, reading the
 * notification settings afresh at each call. issues asks Monitor for the issues in a reading and
 * drops those whose settings switch is off or that were posted less than a day ago, going by a
 * time stored per issue. The title comes from the fixed table in text(), and the body comes either
 * from that table or from the reading itself. The Smart Vima reminder keeps its next due time in
 * settings: scheduleReminder sets it, remindIfDue posts and advances it, and reminderDue reads it.
 * Sounds plays a named sound through a SoundPlayer while "sounds" is on.
 */
#include "model/Notifier.h"

#include <utility>

#include "base/Text.h"
#include "foundation/Localization.h"
#include "model/Settings.h"
#include "system/Monitor.h"

namespace {

// Seconds in a day, used both as the quiet period between two notices of one issue and as the unit
// of the reminder interval. kGigabyte is decimal, so a setting of 2 means 2,000,000,000 bytes.
constexpr std::int64_t kDay = 86'400;
constexpr std::int64_t kGigabyte = 1'000'000'000;
// When the Smart Vima reminder is next due.
const QString kRemindDue = QStringLiteral("remindDue");

// gate is the settings key whose flag must be on for the issue to be posted, and several issues
// share one. An empty body here is built from the reading by body().
struct IssueText {
    const char* gate;
    const char* titleEn;
    const char* titleKo;
    const char* bodyEn;
    const char* bodyKo;
};

// weakWiFi and count_ break out of the switch to the final return, so both get the Wi-Fi text
// under the "healthAlerts" gate.
IssueText text(Monitor::Issue issue) {
    switch (issue) {
    case Monitor::Issue::lowRAM:
        return {"lowRAMAlert", "Memory is running low", "메모리가 부족합니다", "Quit apps you are not using.",
                "쓰지 않는 앱을 종료하세요."};
    case Monitor::Issue::batteryDrain:
        return {"deviceBattery", "Time to charge", "충전할 때입니다", "Battery is under 20 percent.",
                "배터리가 20% 아래입니다."};
    case Monitor::Issue::trashSize:
        return {"trashAlert", "The Trash is getting big", "휴지통이 커졌습니다", "", ""};
    case Monitor::Issue::lowDiskSpace:
        return {"spaceAlert", "You are running out of disk space", "디스크 공간이 부족합니다", "", ""};
    case Monitor::Issue::bluetoothLowBattery:
        return {"deviceBattery", "A Bluetooth device needs charging", "블루투스 기기를 충전하세요", "", ""};
    case Monitor::Issue::externalDriveFull:
        return {"fullDrive", "An external drive is almost full", "외장 드라이브가 거의 찼습니다", "", ""};
    case Monitor::Issue::driveHealth:
        return {"healthAlerts", "The startup disk reports a problem", "시동 디스크가 문제를 보고합니다",
                "Back up now. SMART status is not Verified.", "지금 백업하세요. SMART 상태가 정상이 아닙니다."};
    case Monitor::Issue::malware:
        return {"malwareMonitor", "Threats found", "위협 발견", "Open Protection to remove them.",
                "보호에서 제거하세요."};
    case Monitor::Issue::weakWiFi:
    case Monitor::Issue::count_:
        break;
    }
    return {"healthAlerts", "This Wi-Fi network is not secure", "이 와이파이 네트워크는 안전하지 않습니다",
            "Others nearby can see what you send. Use a network with WPA2 or WPA3.",
            "주변 사람이 보내는 내용을 볼 수 있습니다. WPA2나 WPA3 네트워크를 쓰세요."};
}

// Comma-separated, with no separator before the first part, so {"A 10%", "B 5%"} gives "A 10%, B
// 5%". An empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : ", ") + part;
    return out;
}

// The body of an issue whose text is built from the reading.
std::string body(Monitor::Issue issue, const Reading& reading, const IssueText& fixed) {
    // Four issues name sizes, devices or drives from the reading. Every other issue takes the
    // fixed body from its table row.
    switch (issue) {
    case Monitor::Issue::trashSize: {
        const std::string size = Notifier::bytes(reading.trashBytes);
        return T("It holds " + size + ".", "휴지통에 " + size + "가 있습니다.");
    }
    case Monitor::Issue::lowDiskSpace: {
        const std::string size = Notifier::bytes(reading.diskFree);
        return T(size + " left. Durer Oded shows what takes the most.",
                 size + " 남았습니다. Durer Oded에서 큰 것을 보세요.");
    }
    case Monitor::Issue::bluetoothLowBattery: {
        std::vector<std::string> low;
        // Only devices strictly under 20 percent are listed, so a device at exactly 20 is left
        // out.
        for (const auto& device : reading.bluetooth)
            if (device.percent < 20) low.push_back(device.name + " " + std::to_string(device.percent) + "%");
        return joined(low);
    }
    case Monitor::Issue::externalDriveFull: {
        std::vector<std::string> full;
        // A drive counts as full below a tenth free. For example, 40 GB free of 500 GB is listed
        // because 40 is under 50. Drives reporting a total of zero are skipped.
        for (const auto& drive : reading.drives)
            if (drive.total > 0 && static_cast<double>(drive.free) < 0.1 * static_cast<double>(drive.total))
                full.push_back(drive.name + ": " + Notifier::bytes(drive.free));
        return joined(full);
    }
    // Reached only by issues whose table row carries both bodies.
    default:
        return T(fixed.bodyEn, fixed.bodyKo);
    }
}

}  // namespace

// The clock is called for every "now", so the due times and the quiet periods follow whatever
// clock is supplied.
Notifier::Notifier(std::shared_ptr<Settings> settings, std::shared_ptr<NotificationCenter> center, Clock clock)
    : settings_(std::move(settings)), center_(std::move(center)), clock_(std::move(clock)) {}

void Notifier::ask() { center_->requestPermission(); }

// The sound flag is read at posting time, so a later change to "sounds" takes effect from the next
// notice.
void Notifier::post(const std::string& id, const std::string& title, const std::string& body) {
    center_->post({id, title, body, settings_->flag("sounds")});
}

void Notifier::scanDone(std::int64_t junkBytes) {
    const std::string size = bytes(junkBytes);
    post("scan", T("Scan completed", "스캔 완료"),
         T(size + " of junk is ready to clean.", "청소할 정크 " + size + "를 찾았습니다."));
}

// The count is turned into text once and used in both the plural English body and the Korean body.
void Notifier::threats(int count) {
    const std::string n = std::to_string(count);
    post("threats", T("Threats found", "위협 발견"),
         Tn(count, "1 file matches known Mac malware. Open Protection to remove it.",
            n + " files match known Mac malware. Open Protection to remove them.",
            "파일 " + n + "개가 알려진 맥 악성코드와 일치합니다. 보호에서 제거하세요."));
}

void Notifier::issues(const Reading& reading) {
    // The setting is widened to 64 bits before it is multiplied: a value of 100 gives
    // 100,000,000,000 bytes, which an int could not hold.
    const std::int64_t trashLimit = std::int64_t{settings_->number("trashGB")} * kGigabyte;
    const std::int64_t freeLimit = std::int64_t{settings_->number("spaceGB")} * kGigabyte;
    for (const Monitor::Issue issue : Monitor::issues(reading, trashLimit, freeLimit)) {
        const IssueText fixed = text(issue);
        // A switched-off issue returns before its stored time is touched, so turning the switch on
        // later can post it at once.
        if (!settings_->flag(fixed.gate)) continue;
        const std::string raw(name(issue));
        // One stored time per issue, under "notified." followed by the issue's raw name.
        const QString key = QString::fromStdString("notified." + raw);
        const QDateTime now = clock_();
        const QDateTime last = settings_->value(key).toDateTime();
        // With no valid stored time the issue is posted. Otherwise it stays quiet for 86,400
        // seconds: a notice 82,800 seconds ago is skipped, one 90,000 seconds ago is posted.
        if (last.isValid() && last.secsTo(now) < kDay) continue;
        // Stored first, so that a second check racing this one stays quiet.
        settings_->set(key, now);
        // The id is the issue's raw name, the same one used in its stored key.
        post(raw, T(fixed.titleEn, fixed.titleKo), body(issue, reading, fixed));
    }
}

// Any value below 2, including zero and negative values, gives one day. A value of 7 gives 604,800
// seconds.
std::int64_t Notifier::reminderInterval() const {
    const int every = settings_->number("remindEvery");
    return (every >= 2 ? every : 1) * kDay;
}

// Switching the reminder off removes the due time, so reminderDue returns none. Switching it on
// replaces any earlier due time with now plus one interval.
void Notifier::scheduleReminder() {
    if (!settings_->flag("remindSmartVima")) {
        settings_->remove(kRemindDue);
        return;
    }
    settings_->set(kRemindDue, clock_().addSecs(reminderInterval()));
}

void Notifier::remindIfDue() {
    const std::optional<QDateTime> due = reminderDue();
    const QDateTime now = clock_();
    // Returns without posting when no reminder is scheduled or the due time is still ahead.
    if (!due || now < *due) return;
    const std::int64_t interval = reminderInterval();
    // Counts the whole intervals gone by since the due time. With a due time at hour 0, an
    // interval of 24 hours and now at hour 54, missed is 2, so the new due time is hour 72, the
    // first one after now.
    const std::int64_t missed = due->secsTo(now) / interval;
    // Stored first, so that a second check racing this one stays quiet.
    settings_->set(kRemindDue, due->addSecs((missed + 1) * interval));
    // Posted straight to the center with no sound, whatever "sounds" says.
    center_->post({"smartvima", T("Time to look after your Mac", "맥을 돌볼 시간입니다"),
                   T("Run Smart Vima to clear junk and check for threats.",
                     "스마트 비마로 정크를 비우고 위협을 확인하세요."),
                   false});
}

// Only a valid stored QDateTime counts. A value of any other type, or an invalid time, reads as
// not scheduled.
std::optional<QDateTime> Notifier::reminderDue() const {
    if (!settings_->flag("remindSmartVima")) return std::nullopt;
    const QVariant due = settings_->value(kRemindDue);
    if (due.typeId() != QMetaType::QDateTime || !due.toDateTime().isValid()) return std::nullopt;
    return due.toDateTime();
}

std::string Notifier::bytes(std::int64_t count) { return Text::fileSize(count); }

Sounds::Sounds(std::shared_ptr<Settings> settings, std::shared_ptr<SoundPlayer> player)
    : settings_(std::move(settings)), player_(std::move(player)) {}

// Without a player, or with "sounds" off, nothing plays.
void Sounds::play(Sound sound) {
    if (player_ && settings_->flag("sounds")) player_->play(name(sound));
}

// bottle, and any value outside the listed cases, is named "bottle".
std::string Sounds::name(Sound sound) {
    switch (sound) {
    case Sound::purr: return "purr";
    case Sound::basso: return "basso";
    case Sound::funk: return "funk";
    case Sound::pop: return "pop";
    case Sound::tink: return "tink";
    case Sound::bottle: break;
    }
    return "bottle";
}
