/*
 * Checks the trash-bin helpers and the folder-consent probe against throwaway fixture homes.
 * Volume and Mail trash lookups are checked by building folder layouts and comparing with sizes
 * measured on the fixture itself. Emptying Mail's trash goes through a scripted runner that
 * records the command and returns a chosen exit code. Emptying bins runs in an unprivileged child
 * or a private mount namespace, so permission failures and bind mounts can be staged. The lambda
 * returns true only when every check holds, and the test expects status 0. The consent tests pass
 * a probe, a time-out in seconds and an optional stop flag, then read whether readable, denied or
 * unanswered comes back.
 */
#include "cleanup/TrashBins.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <future>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/StopFlag.h"
#include "cleanup/FolderConsent.h"
#include "fixtures/FakeHome.h"
#include "support/PrivateMounts.h"
#include "support/ScriptedRunner.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;

namespace {

TEST(TrashBinsTest, VolumeTrashFoldersOfTheUser) {
    FakeHome root;
    root.folder("Volumes/Backup/.Trashes/501");
    root.folder("Volumes/Photos/.Trashes/502");
    root.folder("Volumes/Plain");
    // Only the trash folder named after the uid passed in is returned. Photos has one for 502 and
    // Plain has none, so asking for 501 gives the single Backup entry.
    EXPECT_EQ(TrashBins::volumes(501, root.root()), (std::vector<fs::path>{root / "Volumes/Backup/.Trashes/501"}));
    FakeHome none;
    // A root with no Volumes folder gives an empty list rather than an error.
    EXPECT_TRUE(TrashBins::volumes(501, none.root()).empty());
}

TEST(TrashBinsTest, MailTrashCountsDeletedMessagesOfEveryAccount) {
    FakeHome home;
    home.file("Library/Mail/V10/account-a/Deleted Messages.mbox/m1", 8192);
    home.file("Library/Mail/V10/account-b/Deleted Messages.mbox/m2", 4096);
    home.file("Library/Mail/V9/old/Deleted Messages.mbox/m3", 4096);
    home.file("Library/Mail/V10/account-a/INBOX.mbox/m4", 65536);
    home.file("Library/Mail/Other/x/Deleted Messages.mbox/m5", 65536);
    // The expected total is each Deleted Messages.mbox folder's allocated size plus that of its
    // direct entries, so block rounding matches the code under test. The INBOX message and the
    // mailbox under Other are not counted.
    std::int64_t expected = 0;
    for (const char* box : {"V10/account-a", "V10/account-b", "V9/old"}) {
        const fs::path mbox = home / "Library/Mail" / box / "Deleted Messages.mbox";
        expected += allocatedSize(mbox);
        for (const auto& entry : fs::directory_iterator(mbox)) expected += allocatedSize(entry.path());
    }
    EXPECT_EQ(TrashBins::mailTrashBytes(home.root()), expected);
    FakeHome noMail;
    // A home with no Mail folder counts 0.
    EXPECT_EQ(TrashBins::mailTrashBytes(noMail.root()), 0);
}

TEST(TrashBinsTest, EmptyingMailTrashAsksMailThroughAppleScript) {
    FakeHome fixture;
    Environment env = fixture.environment();
    ScriptedRunner mail;
    // Any osascript call gets empty output and exit status 0.
    mail.on("osascript", "", 0);
    env.runnerFor = mail.maker();
    EXPECT_TRUE(TrashBins::emptyMailTrash(env));
    // Exactly one call is made, with the absolute tool path and the whole script as a single -e
    // argument.
    EXPECT_EQ(mail.calls(),
              (std::vector<ScriptedRunner::Call>{
                  {"/usr/bin/osascript", {"-e", "tell application \"Mail\" to delete every message of trash mailbox"}}}));
    ScriptedRunner refusing;
    // A non-zero exit from osascript must turn into false.
    refusing.on("osascript", "", 1);
    env.runnerFor = refusing.maker();
    EXPECT_FALSE(TrashBins::emptyMailTrash(env));
}

TEST(TrashBinsTest, EmptyingDeletesWhatItCanAndListsTheRest) {
    FakeHome bin;
    bin.file("Trash/a.txt", 8192);
    bin.file("Trash/folder/b.txt", 4096);
    bin.file("Trash/locked/c.txt", 4096);
    bin.link("Trash/link", bin / "outside");
    bin.file("outside", 4096);
    // The link is counted by its own size and not its target's, so emptying must remove the link
    // without following it. Nothing under the locked folder is counted.
    const std::int64_t freed = allocatedSize(bin / "Trash/a.txt") + allocatedSize(bin / "Trash/folder") +
                               allocatedSize(bin / "Trash/folder/b.txt") + allocatedSize(bin / "Trash/link");
    // Writable for the unprivileged child, except the locked folder.
    for (const char* folder : {"", "Trash", "Trash/folder"}) ::chmod((bin / folder).c_str(), 0777);
    ::chmod((bin / "Trash/locked").c_str(), 0555);

    int status = runUnprivileged([&] {
        // The missing second root is skipped without producing a failure.
        auto result = TrashBins::empty({bin / "Trash", bin / "missing"});
        return result.bytes == freed && result.removed == 3 &&
               result.failed == std::vector<std::string>{bin.path("Trash/locked")};
    });
    EXPECT_EQ(status, 0);
    // The bin folder itself stays, and the link's target outside the bin is untouched.
    EXPECT_TRUE(fs::exists(bin / "Trash"));
    EXPECT_TRUE(fs::exists(bin / "outside"));
    EXPECT_FALSE(fs::exists(bin / "Trash/a.txt"));
    // A list of only missing roots equals a default Emptied, which means zero bytes, zero removed
    // and no failures.
    EXPECT_EQ(TrashBins::empty({bin / "missing"}), TrashBins::Emptied{});
}

TEST(TrashBinsTest, EmptyingNeverReachesIntoAFolderMountedInside) {
    FakeHome bin;
    bin.text("Documents/report.txt", "precious");
    bin.text("Trash/old/junk.txt", "junk");
    bin.folder("Trash/old/linked");
    bin.folder("Trash/mounted");
    // Documents is bind-mounted both at a top-level entry and one level deeper. If either mount
    // fails, the child exits with cannotMount and the test is skipped.
    const int status = privateMountsStatus([&] {
        if (!bindMount(bin.path("Documents"), bin.path("Trash/old/linked")) ||
            !bindMount(bin.path("Documents"), bin.path("Trash/mounted")))
            _exit(cannotMount);
        TrashBins::Emptied result = TrashBins::empty({bin / "Trash"});
        // The order of the failures is not fixed, so they are sorted before comparing.
        std::sort(result.failed.begin(), result.failed.end());
        // The report must survive. Both the mount point and the folder holding the nested mount
        // point are reported as failures, while junk beside the mount point is still removed.
        return FileIO::read(bin / "Documents/report.txt") == "precious" &&
               result.failed == std::vector<std::string>{bin.path("Trash/mounted"), bin.path("Trash/old")} &&
               !fs::exists(bin / "Trash/old/junk.txt");
    });
    if (status == cannotMount) GTEST_SKIP() << "no private mount namespace can be made here";
    EXPECT_EQ(status, 0);
    // This is checked again from outside, after the private mounts are gone.
    EXPECT_EQ(FileIO::read(bin / "Documents/report.txt"), "precious");
}

TEST(FolderConsentTest, AnswersFromTheListing) {
    FakeHome home;
    home.folder("Documents");
    // The counter is atomic because the probe may run on a thread other than the caller's.
    std::atomic<int> calls{0};
    auto counting = [&](bool answer) {
        return [&calls, answer](const fs::path&) {
            ++calls;
            return answer;
        };
    };
    // A missing folder is readable without the probe ever being called.
    EXPECT_EQ(FolderConsents::ask(home / "Missing", 1, counting(true)), FolderConsent::readable);
    EXPECT_EQ(calls.load(), 0);
    // The probe's answer decides between denied and readable.
    EXPECT_EQ(FolderConsents::ask(home / "Documents", 1, counting(false)), FolderConsent::denied);
    EXPECT_EQ(FolderConsents::ask(home / "Documents", 1, counting(true)), FolderConsent::readable);
    // With no probe given, the default one reports a readable fixture folder as readable.
    EXPECT_EQ(FolderConsents::ask(home / "Documents", 1), FolderConsent::readable);
    EXPECT_EQ(name(FolderConsent::denied), "denied");
}

TEST(FolderConsentTest, NoAnswerWithinTheTimeOutIsUnanswered) {
    FakeHome home;
    home.folder("Desktop");
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    // The probe blocks until released, so the 0.05 s time-out expires first.
    auto answer = FolderConsents::ask(home / "Desktop", 0.05, [released](const fs::path&) {
        released.wait();
        return true;
    });
    EXPECT_EQ(answer, FolderConsent::unanswered);
    // Releasing afterwards lets the blocked probe return.
    release->set_value();
}

// Quitting, or a stop, ends the wait for an answer that macOS holds back.
TEST(FolderConsentTest, ARaisedFlagEndsTheWaitAsUnanswered) {
    FakeHome home;
    home.folder("Desktop");
    // The flag is shared, so the probe can raise it while ask is waiting on it.
    auto stop = std::make_shared<StopFlag>();
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    // The time-out only guards the test: the flag ends the wait long before.
    auto answer = FolderConsents::ask(
        home / "Desktop", 60,
        [released, stop](const fs::path&) {
            // The probe raises the flag and then blocks, so only the flag can end the wait.
            stop->stop();
            released.wait();
            return true;
        },
        stop);
    EXPECT_EQ(answer, FolderConsent::unanswered);
    release->set_value();

    // The flag is still raised, so ask answers unanswered without calling the probe at all.
    int calls = 0;
    EXPECT_EQ(FolderConsents::ask(home / "Desktop", 60, [&calls](const fs::path&) { return ++calls > 0; }, stop),
              FolderConsent::unanswered);
    EXPECT_EQ(calls, 0);
}

TEST(FolderConsentTest, UnreadableFolderIsDenied) {
    FakeHome home;
    home.folder("Downloads");
    // The folder gets no permissions, and the check runs unprivileged because root could still
    // list it.
    fs::permissions(home / "Downloads", fs::perms::none);
    int status = runUnprivileged([&] { return FolderConsents::ask(home / "Downloads", 5) == FolderConsent::denied; });
    EXPECT_EQ(status, 0);
}

}  // namespace
