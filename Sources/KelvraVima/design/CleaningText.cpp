/*
 * Turns the outcome of a clean or an undo into the result card's words, in English or Korean
 * through T and Tn. resultCardText picks undoLines when the result carries a restored count and
 * cleanLines otherwise, then lets the result's note replace the advice sentence. cleanLines splits
 * the success title by where the bytes went, adds one sentence for each fate of the moved items,
 * and for skipped items chooses advice by their causes and names the first few. Smaller helpers
 * serve the confirm bar, item rows and paths.
 */
#include "design/CleaningText.h"

#include <algorithm>
#include <cstddef>

#include "cleanup/VersionsAndRuntimes.h"
#include "design/DisplayText.h"
#include "foundation/Localization.h"

namespace {

// The card names at most this many skipped items; the rest are only counted.
constexpr std::size_t kShownSkips = 5;

std::optional<std::string> fate(const CleanResult& result) {
    if (result.moved <= 0) return std::nullopt;
    const std::string inTrash = std::to_string(result.trashed);
    // Whatever moved but went to the Trash by neither route was deleted: moved 10, trashed 6 and
    // administrator 1 gives 3 removed for good.
    const int goneCount = result.moved - result.trashed - result.administrator;
    const std::string gone = std::to_string(goneCount);
    const std::string byAdministrator = std::to_string(result.administrator);
    // One sentence per fate, so that each count takes its own singular or plural.
    std::string text;
    const auto add = [&](const std::string& sentence) { text += (text.empty() ? "" : " ") + sentence; };
    if (result.trashed > 0)
        add(Tn(result.trashed, "1 item went to the Trash and can be put back.",
               inTrash + " items went to the Trash and can be put back.",
               inTrash + "개 항목을 휴지통으로 옮겨 되돌릴 수 있습니다."));
    if (result.administrator > 0)
        add(Tn(result.administrator,
               "1 item went to the Trash with the administrator's rights; Undo cannot put it back, drag it out of "
               "the Trash yourself.",
               byAdministrator +
                   " items went to the Trash with the administrator's rights; Undo cannot put them back, drag them "
                   "out of the Trash yourself.",
               byAdministrator + "개 항목은 관리자 권한으로 휴지통에 옮겨 실행 취소로 되돌릴 수 없습니다. 휴지통에서 직접 꺼내세요."));
    if (goneCount > 0)
        add(Tn(goneCount, "1 item was removed for good.", gone + " items were removed for good.",
               gone + "개 항목을 완전히 지웠습니다."));
    return text;
}

// Only what was removed for good is free again: what went to the Trash
// still takes its room until the Trash is emptied.
std::string completeTitle(const CleanResult& result) {
    // Clamped into 0 to bytes, so the freed size is never negative: bytes 500 with trashedBytes
    // 800 counts all 500 as in the Trash and takes the "went to the Trash" title.
    const std::int64_t trashedBytes = std::clamp<std::int64_t>(result.trashedBytes, 0, result.bytes);
    const std::string freed = fileSize(result.bytes - trashedBytes);
    const std::string inTrash = fileSize(trashedBytes);
    if (trashedBytes == 0)
        return T("Cleanup complete! " + freed + " is free again.", "청소를 마쳤습니다. " + freed + "를 다시 쓸 수 있습니다.");
    if (trashedBytes == result.bytes)
        return T("Cleanup complete! " + inTrash + " went to the Trash.",
                 "청소를 마쳤습니다. " + inTrash + "를 휴지통으로 옮겼습니다.");
    return T("Cleanup complete! " + freed + " is free again and " + inTrash + " went to the Trash.",
             "청소를 마쳤습니다. " + freed + "를 다시 쓸 수 있고, " + inTrash + "는 휴지통으로 옮겼습니다.");
}

// What the clean did for the room on the disk: what went to the Trash is
// still there, and a clean that took nothing made none.
std::optional<std::string> roomSentence(const CleanResult& result) {
    // The Trash sentence wins whenever any bytes went there, even when others were freed as well.
    if (result.trashedBytes > 0)
        return T("What went to the Trash still takes its room until you empty the Trash.",
                 "휴지통으로 옮긴 항목은 휴지통을 비울 때까지 자리를 차지합니다.");
    if (result.bytes > 0)
        return T("There is now more room for the files that matter.", "이제 중요한 파일을 둘 자리가 더 생겼습니다.");
    return std::nullopt;
}

// The advice under a clean that left items, fitted to why they stayed: an
// item in use comes along once its applications quit, but one that needed
// an administrator nobody could be asked for stays whoever quits. One clean
// either has no prompt to ask with or tried the one it has, never both.
std::string skippedAdvice(const std::vector<CleanSkip>& skipped) {
    using Cause = CleanSkip::Cause;
    // Only these two causes need an administrator prompt; any other skip counts as an item in use.
    const auto noPrompt = std::ranges::count(skipped, Cause::noPrompt, &CleanSkip::cause);
    const auto notShown = std::ranges::count(skipped, Cause::promptNotShown, &CleanSkip::cause);
    if (noPrompt + notShown == 0)
        return T("Some items were not removed. Quit the apps that use them and try again.",
                 "일부 항목은 지우지 못했습니다. 사용 중인 앱을 종료하고 다시 시도하세요.");
    // When every skip came from the prompt, the advice to quit apps would not help and is left
    // out: three noPrompt skips give the no-prompt sentence alone, while two noPrompt and one
    // other give the combined one.
    const bool everyOne = noPrompt + notShown == static_cast<std::ptrdiff_t>(skipped.size());
    if (noPrompt > 0 && everyOne)
        return T("Some items were not removed: there is no administrator prompt on this system.",
                 "일부 항목은 지우지 못했습니다. 이 시스템에는 관리자 확인 창이 없습니다.");
    if (everyOne)
        return T("Some items were not removed: the administrator prompt could not be shown.",
                 "일부 항목은 지우지 못했습니다. 관리자 확인 창을 띄우지 못했습니다.");
    if (noPrompt > 0)
        return T("Some items were not removed. Quit the apps that use them and try again. Items that need an "
                 "administrator cannot be removed here: there is no administrator prompt on this system.",
                 "일부 항목은 지우지 못했습니다. 사용 중인 앱을 종료하고 다시 시도하세요. 관리자 권한이 필요한 항목은 "
                 "이 시스템에 관리자 확인 창이 없어 여기서 지울 수 없습니다.");
    return T("Some items were not removed. Quit the apps that use them and try again. Items that need an "
             "administrator were not removed: the administrator prompt could not be shown.",
             "일부 항목은 지우지 못했습니다. 사용 중인 앱을 종료하고 다시 시도하세요. 관리자 권한이 필요한 항목은 "
             "관리자 확인 창을 띄우지 못해 지우지 못했습니다.");
}

void cleanLines(const CleanResult& result, ResultCardText& text) {
    text.fate = fate(result);
    const std::string size = fileSize(result.bytes);
    const std::string moved = std::to_string(result.moved);
    const bool skipped = !result.skipped.empty();
    text.icon = "circle-check";
    // Without skips the card is a plain success, with no advice and no log link.
    if (!skipped) {
        text.title = completeTitle(result);
        text.sentence = roomSentence(result);
        return;
    }
    // Every item skipped reads as a warning, with the triangle icon in place of the check.
    if (result.moved == 0) {
        text.warning = true;
        text.icon = "triangle-alert";
        text.title = T("Nothing was cleaned: every item was skipped.",
                       "모든 항목을 건너뛰어 청소한 것이 없습니다.");
    } else {
        text.title = Tn(result.moved, "Cleaned " + size + " in 1 item.", "Cleaned " + size + " in " + moved + " items.",
                        moved + "개 항목, " + size + "를 청소했습니다.");
    }
    text.sentence = skippedAdvice(result.skipped);
    for (std::size_t i = 0; i < result.skipped.size() && i < kShownSkips; ++i) {
        const std::string name = lastComponent(result.skipped[i].path);
        const std::string& reason = result.skipped[i].reason;
        text.skippedLines.push_back(T("Skipped " + name + ": " + reason, "건너뜀 " + name + ": " + reason));
    }
    // Eight skipped items give five named lines and "and 3 more skipped."
    if (result.skipped.size() > kShownSkips) {
        const std::string rest = std::to_string(result.skipped.size() - kShownSkips);
        text.more = T("and " + rest + " more skipped.", "그 밖에 " + rest + "개를 건너뛰었습니다.");
    }
    text.viewLog = true;
}

void undoLines(const CleanResult& result, ResultCardText& text) {
    // Reached only when restored holds a value, which resultCardText checks.
    const int restored = *result.restored;
    const std::string count = std::to_string(restored);
    text.icon = "undo-2";
    // Zero restored takes the warning look, so a failed undo does not read as a success.
    if (restored > 0) {
        text.title = Tn(restored, "Put 1 item back where it was.", "Put " + count + " items back where they were.",
                        count + "개 항목을 원래 자리로 되돌렸습니다.");
    } else {
        text.warning = true;
        text.icon = "triangle-alert";
        text.title = T("Nothing was put back.", "되돌린 항목이 없습니다.");
    }
    if (result.notRestored > 0) {
        const std::string failed = std::to_string(result.notRestored);
        text.sentence = T(failed + " could not be put back: the Trash was emptied or the original place is taken.",
                          failed + "개는 되돌리지 못했습니다. 휴지통을 비웠거나 원래 자리에 다른 항목이 있습니다.");
    }
}

}  // namespace

ResultCardText resultCardText(const CleanResult& result, bool canUndo, bool ownsLastBatch) {
    ResultCardText text;
    if (result.restored) {
        undoLines(result, text);
    } else {
        cleanLines(result, text);
        // Only a clean can offer Undo, and only when the Trash manager's last batch is its own; an
        // undo's card never offers it.
        text.undo = canUndo && ownsLastBatch;
    }
    // What kept the work from beginning, or an earlier record kept aside,
    // matters more than the usual advice.
    if (result.note) text.sentence = result.note;
    return text;
}

std::string lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos || path.size() == 1) return std::string(path);
    return std::string(path.substr(slash + 1));
}

std::string selectionSummary(int count, std::int64_t bytes) {
    const std::string size = fileSize(bytes);
    const std::string n = std::to_string(count);
    return Tn(count, "Selected: " + size + " in 1 item", "Selected: " + size + " in " + n + " items",
              "선택: " + n + "개, " + size);
}

std::string selectionSentence() {
    return T("Caches and logs are removed at once; your own files go to the Trash.",
             "캐시와 로그는 바로 지우고, 내 파일은 휴지통으로 옮깁니다.");
}

std::string lastOpenedText(std::chrono::system_clock::time_point date) {
    const std::string when = day(date, false);
    return T("Last opened " + when, "마지막으로 연 날 " + when);
}

bool rowOffersInsights(LeftoverKind kind, std::string_view path) {
    // Any other kind, or a special item, gets no Smart Insights offer.
    return kind == LeftoverKind::other && !SpecialItems::isSpecial(path);
}
