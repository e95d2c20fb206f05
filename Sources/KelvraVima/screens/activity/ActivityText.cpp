/*
 * Works out the text of My Activity from the history entries: the four totals, the minutes as
 * text, one sentence and one icon per entry, which entry offers Undo, and the footnote. Each text
 * is built in English and Korean and handed to T or Tn together. sentence() calls itself once with
 * the trailing notes taken out, so the main wording is chosen in one place.
 */
#include "screens/activity/ActivityText.h"

#include <algorithm>
#include <limits>

#include "base/SizeSum.h"
#include "design/DisplayText.h"
#include "foundation/Localization.h"
#include "protection/HealthReport.h"

namespace ActivityText {

namespace {

// This is a fifth of the largest 64-bit value, so five minutes times a clamped count cannot
// overflow.
constexpr std::int64_t kMostTasks = std::numeric_limits<std::int64_t>::max() / 5;

}  // namespace

// Each kind adds its own minutes: 10 per cleanup, 15 per checkup and 5 per maintenance task.
// Cleaned and cloud bytes add up by kind, and bytes put back by undos are held apart until the
// end.
Totals totals(const std::vector<ActivityEntry>& activity) {
    Totals t;
    std::int64_t undone = 0;
    for (const ActivityEntry& entry : activity) {
        switch (entry.kind) {
        case ActivityEntry::Kind::cleanup:
            t.minutes = addSize(t.minutes, 10);
            t.cleaned = addSize(t.cleaned, entry.bytes);
            break;
        case ActivityEntry::Kind::checkup:
            t.minutes = addSize(t.minutes, 15);
            ++t.checkups;
            break;
        case ActivityEntry::Kind::maintenance:
            // The count is read from the history file: it may claim anything.
            t.minutes = addSize(t.minutes, 5 * std::clamp<std::int64_t>(entry.count, 0, kMostTasks));
            break;
        case ActivityEntry::Kind::undo: undone = addSize(undone, entry.bytes); break;
        case ActivityEntry::Kind::cloud: t.cloud = addSize(t.cloud, entry.bytes); break;
        case ActivityEntry::Kind::count_: break;
        }
    }
    // Undone bytes come off the cleaned total, which never goes below zero: cleanups of 300 and
    // 500 bytes with 900 undone show 0.
    t.cleaned = std::max<std::int64_t>(0, t.cleaned - undone);
    return t;
}

// Under an hour shows minutes only; 135 minutes become 2 h 15 min.
std::string time(std::int64_t minutes) {
    if (minutes <= 59) return T(std::to_string(minutes) + " min", std::to_string(minutes) + "분");
    const std::string h = std::to_string(minutes / 60);
    const std::string r = std::to_string(minutes % 60);
    return T(h + " h " + r + " min", h + "시간 " + r + "분");
}

std::string sentence(const ActivityEntry& entry) {
    // What went to the Trash with the administrator's rights, what was
    // removed only in part, and a cleanup or undo cut short, are told after
    // what was done.
    const std::int64_t byAdministrator = entry.administrator.value_or(0);
    const std::int64_t inPart = entry.partly.value_or(0);
    // A stopped entry, or one with administrator or partial counts, is first told as if plain and
    // then followed by one note for each mark.
    if (entry.stopped || byAdministrator > 0 || inPart > 0) {
        // The copy has all three marks cleared, so the call below takes the plain path and
        // recurses no further.
        ActivityEntry done = entry;
        done.stopped = false;
        done.administrator.reset();
        done.partly.reset();
        // What went with the administrator's rights also went to the Trash, so it joins the
        // trashed count. For example, 5 items with 2 trashed and 1 by the administrator read as 3
        // moved and 2 removed for good. With no trashed count, nothing is added.
        if (done.trashed) *done.trashed = addSize(*done.trashed, byAdministrator);
        std::string text = sentence(done);
        if (byAdministrator > 0) {
            const std::string a = std::to_string(byAdministrator);
            text += " " + Tn(byAdministrator, "1 of them went with the administrator's rights and cannot be undone.",
                             a + " of them went with the administrator's rights and cannot be undone.",
                             "그중 " + a + "개는 관리자 권한으로 옮겨 실행 취소할 수 없습니다.");
        }
        if (inPart > 0) {
            const std::string p = std::to_string(inPart);
            text += " " + Tn(inPart, "1 of them was removed only in part: the program ended while deleting it.",
                             p + " of them were removed only in part: the program ended while deleting them.",
                             "그중 " + p + "개는 지우는 도중 프로그램이 끝나 일부만 지웠습니다.");
        }
        if (entry.stopped) text += " " + T("It was stopped before the end.", "끝나기 전에 멈췄습니다.");
        return text;
    }
    const std::string n = std::to_string(entry.count);
    const std::string b = fileSize(entry.bytes);
    switch (entry.kind) {
    case ActivityEntry::Kind::checkup: {
        if (entry.unscored)
            return T("Checkup finished: the threat scan ran, and no setting could be scored on this Mac.",
                     "점검을 마쳤습니다. 위협 검사를 했고, 이 맥에서는 점수를 매길 수 있는 설정이 없었습니다.");
        // For a checkup the count is the score, turned into a grade word through gradeOf.
        const std::string g = word(gradeOf(static_cast<int>(entry.count)));
        return T("Checkup finished with a score of " + n + " (" + g + ").", "점검을 마쳤습니다. 점수 " + n + "(" + g + ").");
    }
    case ActivityEntry::Kind::cleanup: {
        // An entry from before the history kept the split says only what it knows.
        if (!entry.trashed)
            return Tn(entry.count, "Cleaned 1 item (" + b + ").", "Cleaned " + n + " items (" + b + ").",
                      n + "개 항목(" + b + ")을 정리했습니다.");
        // The wording depends on how many went to the Trash: all of them, none of them, or some.
        // With 7 items and 3 trashed, the rest is 4.
        if (*entry.trashed >= entry.count)
            return Tn(entry.count, "Moved 1 item (" + b + ") to the Trash.", "Moved " + n + " items (" + b + ") to the Trash.",
                      n + "개 항목(" + b + ")을 휴지통으로 옮겼습니다.");
        if (*entry.trashed <= 0)
            return Tn(entry.count, "Removed 1 item (" + b + ") for good.", "Removed " + n + " items (" + b + ") for good.",
                      n + "개 항목(" + b + ")을 완전히 지웠습니다.");
        // Both parts are there, so the whole is at least two items.
        const std::string t = std::to_string(*entry.trashed);
        const std::string r = std::to_string(entry.count - *entry.trashed);
        return T("Cleaned " + n + " items (" + b + "): " + t + " moved to the Trash, " + r + " removed for good.",
                 n + "개 항목(" + b + ")을 정리했습니다. " + t + "개는 휴지통으로 옮기고 " + r + "개는 완전히 지웠습니다.");
    }
    case ActivityEntry::Kind::undo:
        return Tn(entry.count, "Put 1 item (" + b + ") back where it was.", "Put " + n + " items (" + b + ") back where they were.",
                  n + "개 항목(" + b + ")을 원래 자리로 되돌렸습니다.");
    case ActivityEntry::Kind::maintenance: {
        const std::int64_t notHere = entry.notRunHere.value_or(0);
        const std::string h = std::to_string(notHere);
        // If no task ran at all, only the tasks that could not run are mentioned. Otherwise that
        // count is added after the count of tasks run.
        if (notHere > 0 && entry.count == 0)
            return Tn(notHere, "1 maintenance task could not run: there is no administrator prompt on this system.",
                      h + " maintenance tasks could not run: there is no administrator prompt on this system.",
                      "이 시스템에는 관리자 확인 창이 없어 유지보수 작업 " + h + "개를 실행하지 못했습니다.");
        std::string text = Tn(entry.count, "Ran 1 maintenance task.", "Ran " + n + " maintenance tasks.",
                              "유지보수 작업 " + n + "개를 실행했습니다.");
        if (notHere > 0)
            text += " " + Tn(notHere, "1 more could not run: there is no administrator prompt on this system.",
                             h + " more could not run: there is no administrator prompt on this system.",
                             "이 시스템에는 관리자 확인 창이 없어 " + h + "개는 실행하지 못했습니다.");
        return text;
    }
    case ActivityEntry::Kind::cloud:
        return Tn(entry.count, "Removed the local copy of 1 cloud file (" + b + ").",
                  "Removed the local copies of " + n + " cloud files (" + b + ").", "클라우드 파일 " + n + "개의 로컬 사본(" + b + ")을 지웠습니다.");
    case ActivityEntry::Kind::count_: break;
    }
    // The count_ value has no wording and reads as an empty text.
    return {};
}

// Maps each kind to the icon name its row shows; count_ gets none.
std::string icon(ActivityEntry::Kind kind) {
    switch (kind) {
    case ActivityEntry::Kind::checkup: return "shield-check";
    case ActivityEntry::Kind::cleanup: return "trash-2";
    case ActivityEntry::Kind::undo: return "undo-2";
    case ActivityEntry::Kind::maintenance: return "zap";
    case ActivityEntry::Kind::cloud: return "cloud";
    case ActivityEntry::Kind::count_: break;
    }
    return {};
}

std::optional<std::string> undoable(const std::vector<ActivityEntry>& activity, bool canUndo,
                                    const std::optional<std::string>& batchEntry) {
    // There is no Undo when the model cannot undo or names no batch entry.
    if (!canUndo || !batchEntry) return std::nullopt;
    // Cleanups that made no batch of their own (emptied bins, a repaired home
    // page) stand aside: Undo would take back the batch before them, so it
    // belongs on that batch's row. An undo newer than it took it back.
    for (const ActivityEntry& entry : activity) {
        // Any undo reached before the batch's entry makes the answer none, whatever kind the batch
        // entry is.
        if (entry.kind == ActivityEntry::Kind::undo) return std::nullopt;
        // The batch entry offers Undo only if it is a cleanup. A batch entry missing from the list
        // offers none.
        if (entry.id == *batchEntry) return entry.kind == ActivityEntry::Kind::cleanup ? std::optional(entry.id) : std::nullopt;
    }
    return std::nullopt;
}

// The Undo sentence is added only when a row offers Undo, which the presenter passes as
// undo.has_value().
std::string footnote(bool undoOffered) {
    std::string text = T("This list is kept on this Mac only.", "이 목록은 이 맥에만 저장됩니다.");
    if (undoOffered)
        text += " " + T("The last cleanup can be undone until the Trash is emptied.",
                        "마지막 정리는 휴지통을 비우기 전까지 되돌릴 수 있습니다.");
    return text;
}

}  // namespace ActivityText
