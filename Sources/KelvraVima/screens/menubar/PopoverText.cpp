/*
 * Builds everything the popover displays as plain values: the grade block, the tiles, the reading
 * lines, the drive rows, and the issue rows with their Fix titles. Each function works only from
 * its arguments, a reading plus optionally the last health report and the Limits, and keeps no
 * state. Every visible text is passed in an English and a Korean form. Issue rows are built in
 * three steps. First, the malware count from the checkup is merged into the reading. Then the
 * monitor's issue list is asked for. Finally, each issue gets its sentence, and it is enabled or
 * disabled according to whether its Fix can act.
 */
#include "screens/menubar/PopoverText.h"

#include <cmath>

#include "foundation/Localization.h"
#include "model/Notifier.h"
#include "protection/RulePack.h"

namespace Popover {

namespace {

// Decimal gigabytes, so the default trash limit of 2 becomes 2,000,000,000 bytes.
constexpr std::int64_t gigabyte = 1'000'000'000;

// Truncates toward zero before printing: 37.9 gives "37", and -0.5 gives "0".
std::string whole(double value) { return std::to_string(static_cast<std::int64_t>(std::trunc(value))); }

Row tile(std::string icon, std::string title, std::string value, std::string subtitle) {
    // The icon name doubles as the key, so each tile keeps the same key from one reading to the
    // next: cpu, memory-stick, hard-drive, then battery or clock.
    return Row{icon, icon, std::move(title), std::move(value), std::move(subtitle)};
}

Row line(std::string key, std::string icon, std::string label, std::string value) {
    // Reading lines have no subtitle and stay enabled.
    return Row{std::move(key), std::move(icon), std::move(label), std::move(value), {}};
}

}  // namespace

// The percent never rounds up: a share of 0.999 gives 99.9, which prints as "99%". Only a full
// share of 1 reads "100%".
std::string percent(double share) { return whole(share * 100) + "%"; }

std::string days(double seconds) {
    // Whole days when there is at least one, else whole hours. For example, 200,000 seconds gives
    // 2.31 days, printed as "2 d", and 7,200 seconds gives 0 days, so it prints "2 h".
    const std::int64_t d = static_cast<std::int64_t>(std::trunc(seconds / 86400));
    if (d >= 1) return T(std::to_string(d) + " d", std::to_string(d) + "일");
    const std::string h = whole(seconds / 3600);
    return T(h + " h", h + "시간");
}

std::string pressure(const std::string& level) {
    // Any other level, the empty one included, reads as normal.
    if (level == "critical") return T("pressure critical", "압력 심각");
    if (level == "warning") return T("pressure high", "압력 높음");
    return T("pressure normal", "압력 정상");
}

GradeBlock grade(const std::optional<HealthReport>& report) {
    GradeBlock g;
    // Tone and word come from the report's grade band when there is one. A report without a band
    // still shows its score, if any, and its own no-score word. No report at all gives "neutral"
    // and the not-checked text.
    const std::optional<::Grade> band = report ? report->grade() : std::nullopt;
    g.score = report ? report->score : std::nullopt;
    g.tone = band ? std::string(name(tone(*band))) : "neutral";
    g.word = band     ? word(*band)
             : report ? report->noScoreWord()
                      : T("Not checked yet", "아직 점검하지 않음");
    // The caption depends only on whether a checkup report exists, not on whether it scored.
    g.caption = report ? T("Mac health", "맥 건강")
                       : T("Run Smart Vima to see your Mac's health.", "스마트 비마를 실행하면 맥의 건강 상태가 보입니다.");
    return g;
}

std::vector<Row> tiles(const Reading& r) {
    std::vector<Row> rows{
        tile("cpu", "CPU", percent(r.cpu), T("in use", "사용 중")),
        tile("memory-stick", T("Memory", "메모리"), percent(r.memoryUsed), pressure(r.pressure)),
        tile("hard-drive", T("Disk", "디스크"), Notifier::bytes(r.diskFree), T("available", "사용 가능")),
    };
    // The battery tile takes the uptime tile's place, so the list always holds exactly four tiles.
    // Only an explicit true for charging shows "charging".
    if (r.battery) {
        rows.push_back(tile("battery", T("Battery", "배터리"), std::to_string(*r.battery) + "%",
                            r.charging == true ? T("charging", "충전 중") : T("on battery", "배터리 사용")));
    } else {
        rows.push_back(tile("clock", T("Uptime", "가동 시간"), days(r.uptime), T("since restart", "재시동 후")));
    }
    return rows;
}

std::vector<Row> lines(const Reading& r) {
    std::vector<Row> rows;
    for (const auto& device : r.bluetooth)
        rows.push_back(
            line("bluetooth:" + device.name, "bluetooth", device.name, std::to_string(device.percent) + "%"));
    // The Wi-Fi and SMART lines appear only when the reading knows those values. A known SMART
    // state of false shows "Failing".
    if (r.wifiSecurity) {
        const std::string& s = *r.wifiSecurity;
        rows.push_back(line("wifi", "wifi", T("Wi-Fi security", "와이파이 보안"),
                            Monitor::wifiWeak(s) ? T("Weak (" + s + ")", "약함(" + s + ")")
                                                 : T("Good (" + s + ")", "양호(" + s + ")")));
    }
    if (r.smartOK) {
        rows.push_back(line("smart", "hard-drive", T("Disk health (SMART)", "디스크 상태(SMART)"),
                            *r.smartOK ? T("Verified", "정상") : T("Failing", "문제 있음")));
    }
    return rows;
}

std::vector<Row> drives(const Reading& r, const Limits& limits, const std::set<std::string>& ejecting) {
    std::vector<Row> rows;
    for (const auto& drive : r.drives) {
        // With bigDisksOnly on, a drive under 128 GB in total size is left out. A 64 GB stick is
        // hidden, while a 256 GB disk is shown.
        if (limits.bigDisksOnly && drive.total < bigDiskBytes) continue;
        // The drive path is both the key and the entry checked against the ejecting set, so only
        // the drive being ejected is disabled.
        rows.push_back(Row{drive.path, "hard-drive", drive.name, Notifier::bytes(drive.free), {},
                           !ejecting.contains(drive.path)});
    }
    return rows;
}

Reading withMalware(Reading r, const std::optional<HealthReport>& report) {
    // Whatever malware count the reading carried is replaced. No report, or a report without
    // threats, gives 0.
    r.malware = report && report->threats ? static_cast<std::int64_t>(report->threats->malware().size()) : 0;
    return r;
}

std::vector<Monitor::Issue> issues(const Reading& r, const std::optional<HealthReport>& report,
                                   const Limits& limits) {
    // Both thresholds reach Monitor::issues in bytes: the default limits of 2 and 100 become
    // 2,000,000,000 and 100,000,000,000.
    return Monitor::issues(withMalware(r, report), limits.trashGB * gigabyte, limits.spaceGB * gigabyte);
}

std::string sentence(Monitor::Issue issue, const Limits& limits) {
    using Issue = Monitor::Issue;
    // count_, and any value outside the enum, falls through to an empty sentence.
    switch (issue) {
    case Issue::bluetoothLowBattery:
        return T("A Bluetooth device is under 20 percent.", "블루투스 기기 배터리가 20% 미만입니다.");
    case Issue::externalDriveFull:
        return T("An external drive is over 90 percent full.", "외장 드라이브가 90% 넘게 찼습니다.");
    case Issue::driveHealth:
        return T("The startup disk reports a SMART problem.", "시동 디스크가 SMART 문제를 보고합니다.");
    case Issue::malware: return T("Threats were found.", "위협을 찾았습니다.");
    case Issue::weakWiFi: return T("This Wi-Fi network is not secure.", "이 와이파이 네트워크는 안전하지 않습니다.");
    case Issue::lowRAM: return T("Memory is under pressure.", "메모리가 부족합니다.");
    case Issue::batteryDrain: return T("Battery is low and not charging.", "배터리가 부족하고 충전 중이 아닙니다.");
    case Issue::trashSize: {
        // The number in the sentence is the user's own limit, so the text matches the threshold
        // that raised the issue.
        const std::string gb = std::to_string(limits.trashGB);
        return T("The Trash holds more than " + gb + " GB.", "휴지통이 " + gb + "GB를 넘었습니다.");
    }
    case Issue::lowDiskSpace: {
        const std::string gb = std::to_string(limits.spaceGB);
        return T("Less than " + gb + " GB of disk space is left.", "디스크 여유 공간이 " + gb + "GB 미만입니다.");
    }
    case Issue::count_: break;
    }
    return {};
}

std::optional<Place> fixPlace(Monitor::Issue issue) {
    using Issue = Monitor::Issue;
    switch (issue) {
    case Issue::externalDriveFull:
    case Issue::lowDiskSpace: return Place::spaceLens;
    case Issue::malware: return Place::checkup;
    case Issue::lowRAM:
    case Issue::batteryDrain: return Place::performance;
    case Issue::trashSize: return Place::cleanup;
    // These four give no place. Bluetooth and Wi-Fi open a settings pane through fixAddress, and
    // drive health is handled by the presenter itself.
    case Issue::bluetoothLowBattery:
    case Issue::driveHealth:
    case Issue::weakWiFi:
    case Issue::count_: break;
    }
    return std::nullopt;
}

std::optional<std::string> fixAddress(Monitor::Issue issue) {
    if (issue == Monitor::Issue::weakWiFi) return wifiSettings;
    if (issue == Monitor::Issue::bluetoothLowBattery) return bluetoothSettings;
    return std::nullopt;
}

std::vector<Row> issueRows(const Reading& r, const std::optional<HealthReport>& report, const Limits& limits,
                           const std::function<bool(const std::string& address)>& opens) {
    std::vector<Row> rows;
    for (Monitor::Issue issue : issues(r, report, limits)) {
        const std::optional<std::string> address = fixAddress(issue);
        // An issue without a settings address can always act. One with an address acts only if the
        // opens callback accepts it. For example, weak Wi-Fi on a system without that pane gives a
        // disabled row titled "No System Settings".
        const bool acts = !address || opens(*address);
        // The key is the issue's name, which is what the presenter's fix later receives back.
        rows.push_back(Row{std::string(name(issue)), "circle-alert", sentence(issue, limits),
                           acts ? T("Fix", "해결") : T("No System Settings", "시스템 설정 없음"), {}, acts});
    }
    return rows;
}

}  // namespace Popover
