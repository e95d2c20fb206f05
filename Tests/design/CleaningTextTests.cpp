/*
 * Checks the user-facing text built from clean and undo results, file sizes, paths and file facts,
 * in English and Korean. Each test fixes the language with a ForcedLanguage guard for its scope.
 * It builds a CleanResult through the clean and undo helpers below, then compares fields of the
 * ResultCardText returned by resultCardText against exact sentences. The last two arguments of
 * resultCardText decide whether Undo is offered, so most tests pass false, false to look only at
 * the wording. Other tests cover selection summaries, byte formatting, path shortening and the
 * instruction text for insights.
 */
#include "design/CleaningText.h"
#include "design/DesignRules.h"

#include <gtest/gtest.h>

#include "design/DisplayText.h"
#include "design/InsightText.h"
#include "foundation/Localization.h"
#include "support/ForcedLanguage.h"

namespace {

// Builds a clean result with the given moved count and bytes, plus skipped entries numbered from
// 1, each with the reason "In use.". The trailing slash on each path lets the tests see the card
// name a skip by its last component, app1.
CleanResult clean(int moved, std::int64_t bytes, int skipped) {
    CleanResult result;
    result.moved = moved;
    result.bytes = bytes;
    for (int i = 1; i <= skipped; ++i)
        result.skipped.push_back({"/Users/bobby/Library/Caches/app" + std::to_string(i) + "/", "In use."});
    return result;
}

// Only restored and notRestored are set. The card reads such a result as an undo, as UndoOutcomes
// shows.
CleanResult undo(int restored, int notRestored) {
    CleanResult result;
    result.restored = restored;
    result.notRestored = notRestored;
    return result;
}

// Six skips give five skipped lines and a "more" line for the sixth, while exactly five give no
// "more" line, so the list is capped at five. With no skips the title says the cleanup is
// complete, and with skips it counts bytes and items, even 0 bytes. Moving nothing while skipping
// turns the card into a warning. viewLog appears whenever anything was skipped.
TEST(ResultCardTextTest, CleanOutcomes) {
    ForcedLanguage english("en");
    struct Case {
        const char* name;
        CleanResult result;
        std::string icon;
        bool warning;
        std::string title;
        std::size_t lines;
        std::optional<std::string> more;
        bool viewLog;
    };
    const Case cases[] = {
        {"nothing skipped", clean(3, 2500000, 0), "circle-check", false, "Cleanup complete! 2.5 MB is free again.", 0,
         std::nullopt, false},
        {"five skipped", clean(4, 0, 5), "circle-check", false, "Cleaned 0 bytes in 4 items.", 5, std::nullopt, true},
        {"six skipped", clean(4, 1000, 6), "circle-check", false, "Cleaned 1 KB in 4 items.", 5, "and 1 more skipped.",
         true},
        {"all skipped", clean(0, 0, 2), "triangle-alert", true, "Nothing was cleaned: every item was skipped.", 2,
         std::nullopt, true},
    };
    for (const auto& c : cases) {
        const ResultCardText text = resultCardText(c.result, false, false);
        EXPECT_EQ(text.icon, c.icon) << c.name;
        EXPECT_EQ(text.warning, c.warning) << c.name;
        EXPECT_EQ(text.title, c.title) << c.name;
        EXPECT_EQ(text.skippedLines.size(), c.lines) << c.name;
        EXPECT_EQ(text.more, c.more) << c.name;
        EXPECT_EQ(text.viewLog, c.viewLog) << c.name;
    }
    // Any skip switches the sentence from the message about more room to advice about quitting
    // apps.
    const ResultCardText five = resultCardText(clean(4, 0, 5), false, false);
    EXPECT_EQ(five.skippedLines.front(), "Skipped app1: In use.");
    EXPECT_EQ(five.sentence, "Some items were not removed. Quit the apps that use them and try again.");
    EXPECT_EQ(resultCardText(clean(3, 2500000, 0), false, false).sentence,
              "There is now more room for the files that matter.");
}

// The advice under a clean that left items fits why they stayed: quitting
// the apps that use an item frees it, but not one that needed an
// administrator nobody could be asked for.
TEST(ResultCardTextTest, TheAdviceFitsWhyTheItemsStayed) {
    using Cause = CleanSkip::Cause;
    struct Case {
        const char* what;
        std::vector<Cause> causes;
        const char* english;
        const char* korean;
    };
    const Case cases[] = {
        {"in use", {Cause::other, Cause::other},
         "Some items were not removed. Quit the apps that use them and try again.",
         "일부 항목은 지우지 못했습니다. 사용 중인 앱을 종료하고 다시 시도하세요."},
        {"only system items, no prompt here", {Cause::noPrompt, Cause::noPrompt},
         "Some items were not removed: there is no administrator prompt on this system.",
         "일부 항목은 지우지 못했습니다. 이 시스템에는 관리자 확인 창이 없습니다."},
        {"only system items, the prompt not shown", {Cause::promptNotShown},
         "Some items were not removed: the administrator prompt could not be shown.",
         "일부 항목은 지우지 못했습니다. 관리자 확인 창을 띄우지 못했습니다."},
        {"in use beside system items, no prompt here", {Cause::noPrompt, Cause::other},
         "Some items were not removed. Quit the apps that use them and try again. Items that need an administrator "
         "cannot be removed here: there is no administrator prompt on this system.",
         "일부 항목은 지우지 못했습니다. 사용 중인 앱을 종료하고 다시 시도하세요. 관리자 권한이 필요한 항목은 이 "
         "시스템에 관리자 확인 창이 없어 여기서 지울 수 없습니다."},
        {"in use beside system items, the prompt not shown", {Cause::other, Cause::promptNotShown},
         "Some items were not removed. Quit the apps that use them and try again. Items that need an administrator "
         "were not removed: the administrator prompt could not be shown.",
         "일부 항목은 지우지 못했습니다. 사용 중인 앱을 종료하고 다시 시도하세요. 관리자 권한이 필요한 항목은 관리자 "
         "확인 창을 띄우지 못해 지우지 못했습니다."},
    };
    // Only the causes differ between cases, so the sentence shows how they combine. Cause other
    // alone gives the quit advice, and system-only causes replace it. A mix appends the
    // administrator clause after the quit advice, worded by whether a prompt exists at all or only
    // failed to show.
    for (const Case& c : cases) {
        CleanResult result = clean(1, 100, 0);
        for (const Cause cause : c.causes)
            result.skipped.push_back({"/Library/Caches/com.app" + std::to_string(result.skipped.size()), "why", cause});
        {
            ForcedLanguage english("en");
            EXPECT_EQ(resultCardText(result, false, false).sentence, c.english) << c.what;
        }
        // The English guard has left scope here, so this guard alone switches the same result to
        // Korean.
        ForcedLanguage korean("ko");
        EXPECT_EQ(resultCardText(result, false, false).sentence, c.korean) << c.what;
    }
}

// The sentence under a clean says what is true of the room on the disk:
// what was removed at once made room, what went to the Trash makes none
// until the Trash is emptied, and a clean that took nothing made none.
TEST(ResultCardTextTest, TheSentenceSaysWhetherTheCleanMadeRoomYet) {
    const std::string more = "There is now more room for the files that matter.";
    const std::string moreKo = "이제 중요한 파일을 둘 자리가 더 생겼습니다.";
    const std::string trash = "What went to the Trash still takes its room until you empty the Trash.";
    const std::string trashKo = "휴지통으로 옮긴 항목은 휴지통을 비울 때까지 자리를 차지합니다.";
    struct Case {
        const char* what;
        int moved;
        std::int64_t bytes;
        std::int64_t trashedBytes;
        std::optional<std::string> english;
        std::optional<std::string> korean;
    };
    const Case cases[] = {
        {"removed at once", 3, 2'500'000, 0, more, moreKo},
        {"all to the Trash", 3, 3'000'000, 3'000'000, trash, trashKo},
        {"some of each", 4, 3'000'000, 1'000'000, trash, trashKo},
        {"nothing taken", 0, 0, 0, std::nullopt, std::nullopt},
        {"empty files removed", 2, 0, 0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        CleanResult result = clean(c.moved, c.bytes, 0);
        result.trashedBytes = c.trashedBytes;
        // trashed is 1 whenever any bytes went to the Trash, so the count and the bytes agree. The
        // "some of each" case shows that any trashed bytes at all switch the sentence to the Trash
        // one. Nothing moved, or moved items with 0 bytes, give no sentence.
        result.trashed = c.trashedBytes > 0 ? 1 : 0;
        {
            ForcedLanguage english("en");
            EXPECT_EQ(resultCardText(result, false, false).sentence, c.english) << c.what;
        }
        ForcedLanguage korean("ko");
        EXPECT_EQ(resultCardText(result, false, false).sentence, c.korean) << c.what;
    }
}

// Only what was removed for good is free again; what went to the Trash is
// named as such.
TEST(ResultCardTextTest, TheTitleCountsOnlyTheBytesRemovedForGoodAsFree) {
    struct Case {
        std::int64_t bytes;
        std::int64_t trashedBytes;
        std::string english;
        std::string korean;
    };
    // bytes counts everything taken and trashedBytes the part sent to the Trash, so the free
    // figure is the difference: 298.6 MB minus 45 MB gives 253.6 MB. When the two are equal, the
    // free clause drops out.
    const Case cases[] = {
        {298'600'000, 45'000'000, "Cleanup complete! 253.6 MB is free again and 45 MB went to the Trash.",
         "청소를 마쳤습니다. 253.6 MB를 다시 쓸 수 있고, 45 MB는 휴지통으로 옮겼습니다."},
        {45'000'000, 45'000'000, "Cleanup complete! 45 MB went to the Trash.",
         "청소를 마쳤습니다. 45 MB를 휴지통으로 옮겼습니다."},
        {2'500'000, 0, "Cleanup complete! 2.5 MB is free again.", "청소를 마쳤습니다. 2.5 MB를 다시 쓸 수 있습니다."},
    };
    for (const Case& c : cases) {
        CleanResult result = clean(3, c.bytes, 0);
        result.trashedBytes = c.trashedBytes;
        result.trashed = c.trashedBytes > 0 ? 1 : 0;
        ForcedLanguage english("en");
        EXPECT_EQ(resultCardText(result, false, false).title, c.english);
        // This guard is made while the English one is still alive, and the Korean expectation
        // shows that the newer guard wins.
        ForcedLanguage korean("ko");
        EXPECT_EQ(resultCardText(result, false, false).title, c.korean);
    }
}

// The card says where the items went: the Trash, whence they can come
// back, or gone for good.
TEST(ResultCardTextTest, TheCardSaysHowManyWentToTheTrashAndHowManyForGood) {
    struct Case {
        int moved;
        int trashed;
        std::optional<std::string> english;
        std::optional<std::string> korean;
    };
    const Case cases[] = {
        {3, 3, "3 items went to the Trash and can be put back.", "3개 항목을 휴지통으로 옮겨 되돌릴 수 있습니다."},
        {1, 1, "1 item went to the Trash and can be put back.", "1개 항목을 휴지통으로 옮겨 되돌릴 수 있습니다."},
        {1, 0, "1 item was removed for good.", "1개 항목을 완전히 지웠습니다."},
        {4, 1, "1 item went to the Trash and can be put back. 3 items were removed for good.",
         "1개 항목을 휴지통으로 옮겨 되돌릴 수 있습니다. 3개 항목을 완전히 지웠습니다."},
        {4, 3, "3 items went to the Trash and can be put back. 1 item was removed for good.",
         "3개 항목을 휴지통으로 옮겨 되돌릴 수 있습니다. 1개 항목을 완전히 지웠습니다."},
        {144, 0, "144 items were removed for good.", "144개 항목을 완전히 지웠습니다."},
        {5, 2, "2 items went to the Trash and can be put back. 3 items were removed for good.",
         "2개 항목을 휴지통으로 옮겨 되돌릴 수 있습니다. 3개 항목을 완전히 지웠습니다."},
        {0, 0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // When moved is 0 the helper adds one skip, so the result is still a clean in which
        // nothing was done, and the card then has no fate line. Otherwise the fate splits moved
        // into trashed and removed for good. For example, 5 moved with 2 trashed gives 2 to the
        // Trash and 3 for good, and each count picks its singular or plural form.
        CleanResult result = clean(c.moved, 100, c.moved == 0 ? 1 : 0);
        result.trashed = c.trashed;
        {
            ForcedLanguage english("en");
            EXPECT_EQ(resultCardText(result, false, false).fate, c.english) << c.moved;
        }
        ForcedLanguage korean("ko");
        EXPECT_EQ(resultCardText(result, false, false).fate, c.korean) << c.moved;
    }
    ForcedLanguage english("en");
    // An undo result carries no fate line at all.
    EXPECT_EQ(resultCardText(undo(2, 0), false, false).fate, std::nullopt);
}

// What went to the Trash with the administrator's rights is not Undo's to
// put back, and the card says so apart.
TEST(ResultCardTextTest, TheCardSaysWhatTheAdministratorMovedCannotBeUndone) {
    ForcedLanguage english("en");
    // Of 4 moved, 1 is trashed plainly and 2 with administrator rights, which leaves 1 removed for
    // good. So the administrator count is taken out of moved too, and gets its own sentence
    // between the other two.
    CleanResult result = clean(4, 100, 0);
    result.trashed = 1;
    result.administrator = 2;
    EXPECT_EQ(resultCardText(result, false, false).fate,
              "1 item went to the Trash and can be put back. 2 items went to the Trash with the administrator's "
              "rights; Undo cannot put them back, drag them out of the Trash yourself. 1 item was removed for good.");
}

// For a clean, Undo shows only when canUndo and owns are both true. An undo result never offers
// another undo, even with both set.
TEST(ResultCardTextTest, UndoIsOfferedOnlyForTheResultsOwnBatch) {
    struct Case {
        CleanResult result;
        bool canUndo;
        bool owns;
        bool undo;
    };
    const Case cases[] = {
        {clean(3, 10, 0), true, true, true},
        {clean(3, 10, 0), false, true, false},
        // A clean that wrote no batch of its own would revert an older one.
        {clean(3, 10, 0), true, false, false},
        {clean(0, 0, 4), true, false, false},
        {undo(2, 0), true, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resultCardText(c.result, c.canUndo, c.owns).undo, c.undo) << c.result.moved << c.canUndo << c.owns;
}

TEST(ResultCardTextTest, UndoOutcomes) {
    ForcedLanguage english("en");
    // A partial undo keeps the undo icon and puts the count of items not restored into the
    // sentence, without offering the log.
    const ResultCardText some = resultCardText(undo(9, 3), true, true);
    EXPECT_EQ(some.icon, "undo-2");
    EXPECT_FALSE(some.warning);
    EXPECT_EQ(some.title, "Put 9 items back where they were.");
    EXPECT_EQ(some.sentence, "3 could not be put back: the Trash was emptied or the original place is taken.");
    EXPECT_FALSE(some.viewLog);

    const ResultCardText all = resultCardText(undo(2, 0), false, false);
    EXPECT_EQ(all.sentence, std::nullopt);

    // An undo that restored nothing becomes a warning and offers neither Undo nor the log.
    const ResultCardText none = resultCardText(undo(0, 4), true, true);
    EXPECT_TRUE(none.warning);
    EXPECT_EQ(none.icon, "triangle-alert");
    EXPECT_EQ(none.title, "Nothing was put back.");
    EXPECT_FALSE(none.undo);
    EXPECT_FALSE(none.viewLog);
}

// When the record of cleanups kept a clean or undo from beginning, or an
// earlier one was kept aside, the card says so in place of its usual advice,
// also once the result went through QML and back.
TEST(ResultCardTextTest, ANoteOnTheRecordTakesThePlaceOfTheUsualSentence) {
    ForcedLanguage english("en");
    const std::string note = "Another Kelvra Vima process is using the record of the last cleanup.";
    struct Case {
        CleanResult result;
        const char* title;
    };
    Case cases[] = {
        {clean(0, 0, 2), "Nothing was cleaned: every item was skipped."},
        {clean(3, 3000, 0), "Cleanup complete! 3 KB is free again."},
        {undo(0, 0), "Nothing was put back."},
    };
    // Each result goes through resultRecord and back through cleanResult before the card is built,
    // so the note must survive that round trip. The title stays the usual one while the note takes
    // the sentence's place.
    for (Case& c : cases) {
        c.result.note = note;
        const ResultCardText text = resultCardText(cleanResult(resultRecord(c.result)), true, true);
        EXPECT_EQ(text.title, c.title);
        EXPECT_EQ(text.sentence, note);
    }
    // A result without a note reads back with none rather than an empty string.
    EXPECT_EQ(cleanResult(resultRecord(clean(1, 1, 0))).note, std::nullopt);
}

// Korean puts the count before the size in the title, words "more" and the undo title in its own
// way, and uses its own layout for the selection summary, even at zero.
TEST(ResultCardTextTest, KoreanJoinsItsOwnOrder) {
    ForcedLanguage korean("ko");
    EXPECT_EQ(resultCardText(clean(4, 1000, 6), false, false).title, "4개 항목, 1 KB를 청소했습니다.");
    EXPECT_EQ(resultCardText(clean(4, 1000, 6), false, false).more, "그 밖에 1개를 건너뛰었습니다.");
    EXPECT_EQ(resultCardText(undo(9, 0), false, false).title, "9개 항목을 원래 자리로 되돌렸습니다.");
    EXPECT_EQ(selectionSummary(0, 0), "선택: 0개, 0바이트");
}

// Zero items and zero bytes still print as numbers. 735251999 bytes rounds to 735.3 MB, and a
// count of one picks the singular for both bytes and items.
TEST(CleaningTextTest, SelectionSummaryWritesZeroAsANumber) {
    ForcedLanguage english("en");
    EXPECT_EQ(selectionSummary(0, 0), "Selected: 0 bytes in 0 items");
    EXPECT_EQ(selectionSummary(3, 735251999), "Selected: 735.3 MB in 3 items");
    // One is one item, not "1 items".
    EXPECT_EQ(selectionSummary(1, 1), "Selected: 1 byte in 1 item");
    EXPECT_EQ(resultCardText(undo(1, 0), false, false).title, "Put 1 item back where it was.");
}

TEST(CleaningTextTest, FileSizes) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 bytes"}, {1, "1 byte"}, {999, "999 bytes"}, {1000, "1 KB"}, {999499, "999 KB"},
        {1500000, "1.5 MB"}, {2000000000, "2 GB"}, {3400000000000, "3.4 TB"}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(fileSize(bytes), text) << bytes;
}

// Only rows of kind other offer insights, and not even those whose path starts with a versions: or
// simruntime: prefix.
TEST(CleaningTextTest, InsightsOnlyForOtherItemsThatAreNotSpecial) {
    EXPECT_TRUE(rowOffersInsights(LeftoverKind::other, "/Users/bobby/Downloads/x.bin"));
    EXPECT_FALSE(rowOffersInsights(LeftoverKind::cache, "/Users/bobby/Library/Caches/x"));
    EXPECT_FALSE(rowOffersInsights(LeftoverKind::other, "versions:/Users/bobby/Documents/a.pages"));
    EXPECT_FALSE(rowOffersInsights(LeftoverKind::other, "simruntime:ABC"));
}

// A trailing slash is ignored and a bare name is its own last part. The root and the empty string
// come back unchanged.
TEST(CleaningTextTest, LastComponent) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/c.db", "c.db"}, {"/a/b/", "b"}, {"c", "c"}, {"/", "/"}, {"", ""}};
    for (const auto& [path, name] : cases) EXPECT_EQ(lastComponent(path), name) << path;
}

// The home prefix becomes a tilde only at the start of the path and only when it ends on a
// component boundary. A longer user name, a home found deeper in the path, and a home of / or
// empty all leave the path as it is. A trailing slash on home is ignored, and a later repeat of
// home inside the path is kept.
TEST(InsightTextTest, HomeBecomesTildeOnlyAsTheLeadingComponent) {
    struct Case {
        const char* path;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/Users/bob/Downloads", "/Users/bob", "~/Downloads"},
        {"/Users/bob", "/Users/bob", "~"},
        {"/Users/bob/Downloads", "/Users/bob/", "~/Downloads"},
        {"/Users/bobby/Downloads", "/Users/bob", "/Users/bobby/Downloads"},
        {"/Volumes/x/Users/bob/a", "/Users/bob", "/Volumes/x/Users/bob/a"},
        {"/Users/bob/Users/bob", "/Users/bob", "~/Users/bob"},
        {"/Library/Caches", "/", "/Library/Caches"},
        {"/Library/Caches", "", "/Library/Caches"},
    };
    for (const auto& c : cases) EXPECT_EQ(homeAsTilde(c.path, c.home), c.expected) << c.path << " " << c.home;
}

TEST(InsightTextTest, FactsReadFiveLinesAndMissingFactsAreUnknown) {
    ForcedLanguage english("en");
    FileFacts facts;
    facts.size = 1500000;
    facts.type = "application/x-apple-diskimage";
    facts.accessed = std::chrono::sys_days(std::chrono::year{2026} / 3 / 4) + std::chrono::hours(12);
    // The five lines are name, folder with the home shortened, type, size and last opened. The
    // expected date comes from the same day call with false, so it matches the formatting of the
    // code under test.
    EXPECT_EQ(insightFacts("/Users/bob/Downloads/Installer.dmg", facts, "/Users/bob"),
              "Name: Installer.dmg\nFolder: ~/Downloads\nType: application/x-apple-diskimage\nSize: 1.5 MB\n"
              "Last opened: " + day(*facts.accessed, false));
    // A default FileFacts gives unknown type and date and a size of 0 bytes, and a folder outside
    // home stays absolute.
    EXPECT_EQ(insightFacts("/opt/data/blob", FileFacts{}, "/Users/bob"),
              "Name: blob\nFolder: /opt/data\nType: unknown\nSize: 0 bytes\nLast opened: unknown");
}

// Only Korean asks for answers in Korean; any other language, German included, asks for English.
// The fallback text is then checked in Korean.
TEST(InsightTextTest, InstructionsAskForKoreanOnlyInKorean) {
    const std::pair<const char*, const char*> cases[] = {{"ko", "Answer in Korean."}, {"en", "Answer in English."},
                                                         {"de", "Answer in English."}};
    for (const auto& [code, phrase] : cases) {
        ForcedLanguage scope(code);
        EXPECT_NE(insightInstructions().find(phrase), std::string::npos) << code;
    }
    ForcedLanguage korean("ko");
    EXPECT_EQ(insightFallback(), "이 맥에서 Apple Intelligence를 쓸 수 없어 스마트 인사이트가 이 파일을 설명하지 못합니다.");
}

}  // namespace
