#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>

#include <gtest/gtest.h>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include "CleaningFixture.h"
#include "base/FileIO.h"
#include "foundation/Localization.h"
#include "foundation/TrashJournal.h"
#include "support/ForcedLanguage.h"
#include "support/HeldLock.h"

namespace fs = std::filesystem;

namespace {

CleanItem item(const fs::path& path, std::int64_t bytes, LeftoverKind kind = LeftoverKind::other) {
    CleanItem made;
    made.path = path.string();
    made.label = path.filename().string();
    made.bytes = bytes;
    made.kind = kind;
    made.selectedByDefault = true;
    return made;
}

struct CleanFixture : CleaningFixture {
    ForcedLanguage restore;
    ScriptedRunner runner;
    CleanFixture() { Lang::setForced(std::string("en")); }
    std::unique_ptr<AppModel> model() {
        ModelWiring w = cleaningWiring();
        w.env.runnerFor = runner.maker();
        return std::make_unique<AppModel>(std::move(w));
    }
    std::vector<std::string> trashNames() const {
        return FileIO::names(me / ".Trash").value_or(std::vector<std::string>{});
    }
};

TEST(Clean, ScannedTickedAndCleanedItemsLeaveTheDiskAndEveryList) {
    CleanFixture f;
    f.home.file("Users/me/Library/Caches/com.a/blob", 8192);
    f.home.file("Users/me/Library/Logs/tool.log", 4096);
    const fs::path kept = f.home.file("Users/me/Library/Caches/com.kept/blob", 4096);
    const fs::path leftover = f.home.text("Users/me/Library/Application Support/Gone App/data", "d");
    f.runner.on("simctl runtime delete", "");
    auto model = f.model();
    QCoro::waitFor(model->scanCleanup());
    TextSet ticks = model->ticked();
    ticks.erase(f.at("Library/Caches/com.kept"));
    model->setTicked(ticks);
    const CleanItem appData = item(leftover.parent_path(), 4096);
    const CleanItem runtime = item("simruntime:ABC", 1000);
    model->setLeftovers({appData});
    model->setAppTicked({appData.path});
    model->setOrphans({appData});
    model->setExtraTicked({appData.path});

    std::vector<CleanItem> request = model->cleanupSelection();
    ASSERT_EQ(request.size(), 2u);
    const std::int64_t junkBytes = request[0].bytes + request[1].bytes;
    request.push_back(appData);
    request.push_back(runtime);
    QCoro::waitFor(model->requestTrash(request));

    // Caches and logs go for good, the rest to the Trash.
    EXPECT_FALSE(FileIO::entryExists(f.at("Library/Caches/com.a")));
    EXPECT_FALSE(FileIO::entryExists(f.at("Library/Logs/tool.log")));
    EXPECT_FALSE(FileIO::entryExists(appData.path));
    EXPECT_EQ(f.trashNames(), (std::vector<std::string>{"Gone App"}));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(model->result(), (CleanResult{4, junkBytes + 4096 + 1000, {}, std::nullopt, 0, 1, 0, 4096}));
    EXPECT_TRUE(model->canUndo());

    // Emptied categories stay in place; only the kept tick remains nowhere.
    EXPECT_EQ(pathsOf(categoryOf(model->categories(), "caches")->items),
              (std::vector<std::string>{f.at("Library/Caches/com.kept")}));
    ASSERT_NE(categoryOf(model->categories(), "logs"), nullptr);
    EXPECT_TRUE(categoryOf(model->categories(), "logs")->items.empty());
    EXPECT_TRUE(model->ticked().empty());
    EXPECT_TRUE(model->leftovers().empty());
    EXPECT_TRUE(model->appTicked().empty());
    EXPECT_TRUE(model->orphans().empty());
    EXPECT_TRUE(model->extraTicked().empty());

    ASSERT_EQ(model->activity().size(), 1u);
    EXPECT_EQ(model->activity()[0].kind, ActivityEntry::Kind::cleanup);
    EXPECT_EQ(model->activity()[0].count, 4);
    // Only the application's data can come back; the rest went for good.
    EXPECT_EQ(model->activity()[0].trashed, 1);
    EXPECT_EQ(model->activityLog().load().at(0).trashed, 1);
    EXPECT_EQ(model->activity()[0].bytes, junkBytes + 4096 + 1000);
    EXPECT_EQ(model->activityLog().load().at(0).id, model->activity()[0].id);
    EXPECT_EQ(f.analytics.drain()["cleanup.clean"], 1);
    EXPECT_EQ(f.sounds->played, (std::vector<std::string>{"purr"}));
}

// Whatever the guard or the engine refuses stays where it is, listed with
// its reason in the user's language, and nothing is counted for it.
TEST(Clean, RefusedItemsStayAndAreListedWithTheirReasons) {
    struct Case {
        const char* lang;
        std::vector<std::string> reasons;
    };
    const Case cases[] = {
        {"en", {"top-level folder", "outside your home folder", FileIO::describeError(ELOOP), "simctl refused"}},
        {"ko", {"최상위 폴더", "홈 폴더 밖에 있음", FileIO::describeError(ELOOP), "simctl이 거부했습니다"}},
    };
    for (const Case& c : cases) {
        CleanFixture f;
        Lang::setForced(std::string(c.lang));
        const fs::path documents = f.home.text("Users/me/Documents/letter.txt", "dear").parent_path();
        const fs::path outside = f.home.text("srv/shared/file", "s");
        // Listed as a cache, then its folder became a link into Documents.
        const fs::path swapped = f.me / "Library/Caches/com.swap/letter.txt";
        f.home.link("Users/me/Library/Caches/com.swap", documents);
        const CleanItem runtime = item("simruntime:XYZ", 1000);
        f.runner.on("simctl runtime delete", ShellResult{"", "", 1, false});
        auto model = f.model();
        const std::vector<CleanItem> request{item(documents, 4096), item(outside, 4096),
                                             item(swapped, 4096, LeftoverKind::cache), runtime};
        QCoro::waitFor(model->requestTrash(request));

        ASSERT_TRUE(model->result());
        EXPECT_EQ(model->result()->moved, 0);
        EXPECT_EQ(model->result()->bytes, 0);
        std::vector<CleanSkip> expected;
        for (std::size_t i = 0; i < request.size(); ++i) expected.push_back({request[i].path, c.reasons[i]});
        EXPECT_EQ(model->result()->skipped, expected) << c.lang;
        EXPECT_EQ(FileIO::read(documents / "letter.txt"), "dear");
        EXPECT_TRUE(fs::exists(outside));
        EXPECT_FALSE(model->canUndo());
        EXPECT_TRUE(model->activity().empty());
        EXPECT_TRUE(f.analytics.drain().empty());
        EXPECT_EQ(f.sounds->played, (std::vector<std::string>{"basso"}));
    }
}

// The same file ticked in two categories is one clean, not a clean and a skip.
TEST(Clean, AFileListedTwiceIsCleanedOnce) {
    CleanFixture f;
    const fs::path file = f.home.text("Users/me/Movies/film.mov", "f");
    auto model = f.model();
    const CleanItem listed = item(file, 100);
    QCoro::waitFor(model->requestTrash({listed, listed}));
    EXPECT_EQ(model->result(), (CleanResult{1, 100, {}, std::nullopt, 0, 1, 0, 100}));
    EXPECT_EQ(model->activity().at(0).count, 1);
    EXPECT_EQ(model->activity().at(0).bytes, 100);
}

TEST(Clean, AnEmptyRequestShowsAnEmptyResultAndNothingElse) {
    CleanFixture f;
    auto model = f.model();
    const CleanItem listed = item(f.me / "Library/Caches/x", 10);
    model->setLeftovers({listed});
    QCoro::waitFor(model->requestTrash({}));
    EXPECT_EQ(model->result(), CleanResult{});
    EXPECT_EQ(model->leftovers(), (CleanItems{listed}));
    EXPECT_TRUE(model->activity().empty());
    EXPECT_TRUE(f.sounds->played.empty());
}

// The system folders' entries go through the administrator prompt; declined,
// they stay with the same reason in their places.
TEST(Clean, SystemItemsGoThroughTheAdministratorOrStayListed) {
    for (const bool granted : {false, true}) {
        CleanFixture f;
        f.administrator.result = granted;
        f.administrator.execute = granted;
        const fs::path systemCache = f.home.file("Library/Caches/com.system/blob", 4096).parent_path();
        const fs::path preference = f.home.text("Library/Preferences/com.vendor.plist", "p");
        const fs::path userCache = f.home.file("Users/me/Library/Caches/com.user/blob", 4096).parent_path();
        auto model = f.model();
        QCoro::waitFor(model->requestTrash({item(systemCache, 4096, LeftoverKind::cache), item(userCache, 2048, LeftoverKind::cache),
                             item(preference, 512)}));

        ASSERT_TRUE(model->result());
        EXPECT_FALSE(FileIO::entryExists(userCache));
        EXPECT_EQ(f.administrator.lines.size(), 2u);
        if (granted) {
            // The administrator's move is in the Trash, but not Undo's to take back.
            EXPECT_EQ(model->result(), (CleanResult{3, 4096 + 2048 + 512, {}, std::nullopt, 0, 0, 1, 512}));
            EXPECT_EQ(model->activity().at(0).administrator, 1);
            EXPECT_EQ(model->activity().at(0).trashed, 0);
            EXPECT_FALSE(model->canUndo());
            EXPECT_FALSE(FileIO::entryExists(systemCache));
            EXPECT_FALSE(FileIO::entryExists(preference));
            ASSERT_EQ(f.trashNames().size(), 1u);
            EXPECT_TRUE(f.trashNames()[0].starts_with("com.vendor.plist ")) << f.trashNames()[0];
            EXPECT_EQ(model->activity().at(0).count, 3);
        } else {
            const std::string notGiven = "the administrator password was not given";
            EXPECT_EQ(model->result(), (CleanResult{1, 2048,
                                                    {{systemCache.string(), notGiven}, {preference.string(), notGiven}},
                                                    std::nullopt, 0}));
            EXPECT_TRUE(FileIO::entryExists(systemCache));
            EXPECT_EQ(FileIO::read(preference), "p");
            EXPECT_EQ(model->activity().at(0).count, 1);
        }
    }
}

// Where the system has no administrator prompt, nobody is asked for a
// password: the system folders' entries stay, and the reason says so.
TEST(Clean, WithoutAnAdministratorPromptTheSystemItemsStayAndSayWhy) {
    struct Case {
        const char* lang;
        const char* why;
    } const cases[] = {
        {"en", "there is no administrator prompt on this system (/usr/bin/pkexec is missing)"},
        {"ko", "이 시스템에는 관리자 확인 창이 없습니다(/usr/bin/pkexec 없음)"},
    };
    for (const Case& c : cases) {
        CleanFixture f;
        f.prompt = false;
        ForcedLanguage language(c.lang);
        const fs::path systemCache = f.home.file("Library/Caches/com.system/blob", 4096).parent_path();
        const fs::path preference = f.home.text("Library/Preferences/com.vendor.plist", "p");
        auto model = f.model();
        QCoro::waitFor(model->requestTrash({item(systemCache, 4096, LeftoverKind::cache), item(preference, 512)}));
        ASSERT_TRUE(model->result());
        EXPECT_EQ(model->result()->skipped,
                  (std::vector<CleanSkip>{{systemCache.string(), c.why, CleanSkip::Cause::noPrompt},
                                          {preference.string(), c.why, CleanSkip::Cause::noPrompt}}));
        EXPECT_EQ(model->result()->moved, 0);
        EXPECT_TRUE(f.administrator.lines.empty());
        EXPECT_TRUE(FileIO::entryExists(systemCache));
        EXPECT_EQ(FileIO::read(preference), "p");
    }
}

// A prompt program that cannot show its prompt asks nobody: the system
// folders' entries stay, and their reason says that the prompt could not be
// shown; a prompt the user dismissed keeps the words about the password.
TEST(Clean, APromptThatCouldNotBeShownIsToldApartFromOneDismissed) {
    struct Case {
        const char* lang;
        int status;
        const char* said;
        const char* why;
        CleanSkip::Cause cause;
    } const cases[] = {
        {"en", 127, noAuthority, "the administrator prompt could not be shown", CleanSkip::Cause::promptNotShown},
        {"ko", 127, noAuthority, "관리자 확인 창을 띄우지 못했습니다", CleanSkip::Cause::promptNotShown},
        {"en", 126, promptDismissed, "the administrator password was not given", CleanSkip::Cause::other},
    };
    for (const Case& c : cases) {
        CleaningFixture f;
        f.prompt = false;
        ForcedLanguage language(c.lang);
        unansweredPrompt(f.home, c.status, c.said);
        const fs::path systemCache = f.home.file("Library/Caches/com.system/blob", 4096).parent_path();
        const fs::path preference = f.home.text("Library/Preferences/com.vendor.plist", "p");
        auto model = f.model();
        QCoro::waitFor(model->requestTrash({item(systemCache, 4096, LeftoverKind::cache), item(preference, 512)}));
        ASSERT_TRUE(model->result());
        EXPECT_EQ(model->result()->skipped, (std::vector<CleanSkip>{{systemCache.string(), c.why, c.cause},
                                                                    {preference.string(), c.why, c.cause}}))
            << c.lang << " " << c.status;
        EXPECT_TRUE(FileIO::entryExists(systemCache));
        EXPECT_EQ(FileIO::read(preference), "p");
    }
}

// A prompt that ran counts only what really left: the rest stays listed.
TEST(Clean, WhatTheAdministratorDidNotRemoveStaysListed) {
    CleanFixture f;
    f.administrator.result = true;
    f.administrator.execute = true;
    const fs::path cache = f.home.file("Library/Caches/com.system/blob", 4096).parent_path();
    // A name the privileged line will not take.
    const fs::path dotted = f.home.file("Library/Caches/com..dotted/blob", 4096).parent_path();
    const fs::path preference = f.home.text("Library/Preferences/com.vendor.plist", "p");
    const fs::path vanished = f.me.parent_path().parent_path() / "Library/Preferences/com.gone.plist";
    auto model = f.model();
    QCoro::waitFor(model->requestTrash({item(cache, 100, LeftoverKind::cache), item(dotted, 10, LeftoverKind::cache),
                         item(preference, 20), item(vanished, 30)}));
    EXPECT_EQ(model->result(), (CleanResult{2, 120,
                                            {{dotted.string(), "the administrator could not delete it"},
                                             {vanished.string(), "the administrator could not move it to the Trash"}},
                                            std::nullopt, 0, 0, 1, 20}));
    EXPECT_TRUE(FileIO::entryExists(dotted));
    EXPECT_EQ(model->activity().at(0).count, 2);
}

TEST(Clean, ApplicationsUsingTheItemsAreAskedToQuitFirst) {
    struct Case {
        std::size_t answer;
        std::vector<std::pair<std::string, bool>> quits;
        std::vector<double> pauses;
        bool cleaned;
    };
    const Case cases[] = {
        {0, {{"com.vendor.editor", false}, {"org.bundle.viewer", false}}, {1.5}, true},
        {1, {{"com.vendor.editor", true}, {"org.bundle.viewer", true}}, {0.5}, true},
        {2, {}, {}, true},
        {3, {}, {}, false},
    };
    for (const Case& c : cases) {
        CleanFixture f;
        const fs::path cache = f.home.file("Users/me/Library/Caches/com.vendor.editor/blob", 4096).parent_path();
        const fs::path bundle = f.home.folder("Users/me/Applications/Viewer.app");
        const int self = static_cast<int>(QCoreApplication::applicationPid());
        f.apps->running = {
            {"com.vendor.editor", "Editor", std::nullopt, true, {101}},
            {"org.bundle.viewer", "Viewer", bundle, true, {102}},
            {"com.vendor.editor.agent", "", std::nullopt, false, {103}},
            {"com.vendor.editor", "Ourselves", std::nullopt, true, {self}},
            {"", "No Identifier", bundle, true, {104}},
            // A bundle path that is only the start of an item's name.
            {"com.other.app", "Other", f.me / "Applications/View", true, {105}},
        };
        f.alerts->answers = {c.answer};
        auto model = f.model();
        QCoro::waitFor(model->requestTrash({item(cache, 4096, LeftoverKind::cache), item(bundle, 100)}));

        ASSERT_EQ(f.alerts->asked.size(), 1u);
        EXPECT_EQ(f.alerts->asked[0],
                  (Alert{"Quit these apps first?",
                         "Editor, Viewer\nTheir files are in use; quitting lets them be cleaned completely.",
                         {"Quit", "Force Quit", "Ignore and Continue", "Cancel"}}));
        EXPECT_EQ(f.apps->quits, c.quits);
        EXPECT_EQ(f.pauses, c.pauses);
        EXPECT_EQ(FileIO::entryExists(cache), !c.cleaned);
        EXPECT_EQ(model->result().has_value(), c.cleaned);
        if (!c.cleaned) {
            EXPECT_TRUE(f.sounds->played.empty());
        }
    }
}

TEST(Clean, NoQuestionWhenNoApplicationIsConcerned) {
    CleanFixture f;
    f.apps->running = {{"com.other.app", "Other", std::nullopt, true, {105}}};
    auto model = f.model();
    EXPECT_TRUE(model->askAboutRunningApps({item(f.me / "Library/Caches/com.vendor.editor", 1)}, {}));
    EXPECT_TRUE(f.alerts->asked.empty());
    // The browser actions name their browsers themselves.
    f.alerts->answers = {2};
    EXPECT_TRUE(model->askAboutRunningApps({}, {"com.other.app"}));
    EXPECT_EQ(f.alerts->asked.size(), 1u);
}

TEST(Clean, ACleanedSelectedAppLeavesTheListAndAnAppStoreAppExplainsWhyItStayed) {
    CleanFixture f;
    const fs::path ownApp = f.home.folder("Users/me/Applications/Own.app");
    const fs::path storeApp = f.home.folder("Apps/Store.app");
    AppInfo own;
    own.path = ownApp.string();
    AppInfo store;
    store.path = storeApp.string();
    store.isAppStore = true;
    auto model = f.model();
    model->setApps({own, store});

    model->setSelectedApp(store);
    QCoro::waitFor(model->requestTrash({item(storeApp, 10), item(f.home.folder("srv/other"), 10)}));
    ASSERT_TRUE(model->result());
    ASSERT_EQ(model->result()->skipped.size(), 2u);
    EXPECT_EQ(model->result()->skipped[0].reason,
              "Due to Apple's restrictions, apps from the App Store cannot be removed by another app. Show it in "
              "Finder and move it to the Trash yourself.");
    EXPECT_EQ(model->result()->skipped[1].reason, "outside your home folder");
    EXPECT_EQ(model->selectedApp(), store);
    EXPECT_EQ(model->apps().size(), 2u);

    model->setSelectedApp(own);
    QCoro::waitFor(model->requestTrash({item(ownApp, 10)}));
    EXPECT_EQ(model->result()->moved, 1);
    EXPECT_FALSE(model->selectedApp());
    EXPECT_EQ(model->apps(), (Apps{store}));
    // Its Dock tile is looked for and dropped.
    bool dockAsked = false;
    for (const std::string& line : f.runner.lines()) dockAsked |= line.find("com.apple.dock") != std::string::npos;
    EXPECT_TRUE(dockAsked);
}

// The files move off the main thread: its event loop goes on while the
// clean waits, the main button counts items and bytes as they settle, and a
// second clean asked meanwhile is turned down.
TEST(Clean, FilesMoveWhileTheMainThreadGoesOnAndTheProgressCountsThem) {
    CleanFixture f;
    std::vector<CleanItem> request;
    for (int n = 1; n <= 3; ++n) {
        const fs::path folder = f.home.file("Users/me/Library/Caches/com.app" + std::to_string(n) + "/b", 10).parent_path();
        request.push_back(item(folder, 1000 * n, LeftoverKind::cache));
    }
    const fs::path later = f.home.text("Users/me/Movies/later.mov", "l");
    // An application to quit: the clean first gives it its time, on the
    // thread that cleans.
    f.apps->running = {{"com.app1", "App", std::nullopt, true, {101}}};
    f.alerts->answers = {0};
    std::promise<void> mainRan;
    std::shared_future<void> ran = mainRan.get_future().share();
    bool mainRanMeanwhile = false;
    ModelWiring w = f.cleaningWiring();
    w.env.runnerFor = f.runner.maker();
    // A fail-safe bound only: the main thread answers at once unless it is
    // the one doing the clean.
    w.quitWait = [&](double) { mainRanMeanwhile = ran.wait_for(std::chrono::minutes(1)) == std::future_status::ready; };
    AppModel model(std::move(w));
    std::vector<OptionalProgress> shown;
    QObject::connect(&model, &AppModel::cleaningChanged, [&] { shown.push_back(model.cleaning()); });
    QTimer::singleShot(0, &model, [&] {
        (void)model.requestTrash({item(later, 1)});
        mainRan.set_value();
    });
    QCoro::waitFor(model.requestTrash(request));

    EXPECT_TRUE(mainRanMeanwhile);
    EXPECT_EQ(model.result(), (CleanResult{3, 6000, {}, std::nullopt, 0, 0}));
    EXPECT_TRUE(fs::exists(later));
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.front(), (CleanProgress{0, 3, 0, 6000}));
    EXPECT_EQ(shown.back(), std::nullopt);
    CleanProgress last = *shown.front();
    for (std::size_t i = 1; i + 1 < shown.size(); ++i) {
        ASSERT_TRUE(shown[i]);
        EXPECT_GE(shown[i]->done, last.done);
        EXPECT_GE(shown[i]->bytesDone, last.bytesDone);
        EXPECT_EQ(shown[i]->total, 3);
        last = *shown[i];
    }
    EXPECT_GT(last.done, 0);
}

// A scan still listing when the clean starts is stopped first: it would
// otherwise list the cleaned items again, ticked, once it ends.
TEST(Clean, ACleanStopsTheScanStillListingAndTheListIsWhatTheCleanLeft) {
    CleanFixture f;
    f.home.file("Users/me/Library/Caches/com.a/blob", 8192);
    f.home.file("Users/me/Library/Caches/com.b/blob", 4096);
    auto model = f.model();
    QCoro::waitFor(model->scanCleanup());
    TextSet ticks = model->ticked();
    ticks.erase(f.at("Library/Caches/com.b"));
    model->setTicked(ticks);
    const std::vector<CleanItem> request = model->cleanupSelection();
    ASSERT_EQ(pathsOf(request), (std::vector<std::string>{f.at("Library/Caches/com.a")}));

    QCoro::Task<> rescan = model->scanCleanup();
    ASSERT_TRUE(model->scanning());
    QCoro::waitFor(model->requestTrash(request));
    QCoro::waitFor(rescan);

    EXPECT_FALSE(model->scanning());
    EXPECT_FALSE(model->stopNote());
    EXPECT_EQ(model->result()->moved, 1);
    EXPECT_EQ(pathsOf(categoryOf(model->categories(), "caches")->items),
              (std::vector<std::string>{f.at("Library/Caches/com.b")}));
    EXPECT_TRUE(model->ticked().empty());
}

// The result card offers Undo only while the Trash's last batch is its
// clean's: not after a clean that removed everything for good, and again
// after an uninstall that follows an undo.
TEST(Clean, TheResultOwnsTheLastBatchOnlyWhenItsCleanMadeIt) {
    CleanFixture f;
    auto model = f.model();
    const auto owns = [&] { return model->resultEntry() && model->resultEntry() == model->undoEntry(); };
    const fs::path document = f.home.text("Users/me/Documents/a.txt", "a");
    QCoro::waitFor(model->requestTrash({item(document, 1)}));
    EXPECT_TRUE(owns());

    const fs::path cache = f.home.file("Users/me/Library/Caches/com.c/blob", 10).parent_path();
    QCoro::waitFor(model->requestTrash({item(cache, 10, LeftoverKind::cache)}));
    EXPECT_TRUE(model->canUndo());
    EXPECT_FALSE(owns());

    QCoro::waitFor(model->undo());
    EXPECT_FALSE(model->resultEntry());
    const fs::path app = f.home.folder("Users/me/Applications/Editor.app");
    QCoro::waitFor(model->requestTrash({item(app, 10), item(document, 1)}));
    EXPECT_EQ(model->result()->trashed, 2);
    EXPECT_TRUE(owns());
}

}  // namespace

// Another copy of the program holds the record of cleanups: the clean waits
// a while, then touches nothing, caches included, and says why beside each
// item and on its card; once the record is let go, the same clean goes on.
TEST(Clean, ARecordHeldByAnotherProcessLeavesTheCleanUnstartedAndSaysWhy) {
    CleanFixture f;
    const fs::path document = f.home.text("Users/me/Documents/old.txt", "old");
    const fs::path cache = f.home.file("Users/me/Library/Caches/com.a/blob", 4096).parent_path();
    const std::vector<CleanItem> request{item(document, 10), item(cache, 4096, LeftoverKind::cache)};
    auto model = f.model();
    {
        HeldLock other(TrashJournal::lockOf(f.support() / "last-cleanup.json"));
        ASSERT_TRUE(other);
        QCoro::waitFor(model->requestTrash(request));
    }
    const std::string why = "Not cleaned: another Kelvra Vima process is using the record of the last cleanup.";
    CleanResult expected{0, 0, {{document.string(), why}, {cache.string(), why}}, std::nullopt, 0, 0, 0, 0};
    expected.note = "Another Kelvra Vima process is using the record of the last cleanup. Try again once it is done.";
    EXPECT_EQ(model->result(), expected);
    EXPECT_EQ(FileIO::read(document), "old");
    EXPECT_TRUE(fs::exists(cache));
    EXPECT_TRUE(model->activity().empty());
    EXPECT_FALSE(model->canUndo());

    QCoro::waitFor(model->requestTrash(request));
    EXPECT_EQ(model->result()->moved, 2);
    EXPECT_EQ(model->result()->note, std::nullopt);
    EXPECT_FALSE(fs::exists(cache));
}

// An earlier record this program could never have written (here a folder in
// its place) is kept aside under another name, said once on the card, and
// the clean goes on.
TEST(Clean, ARecordThatCanNeverBeSettledIsKeptAsideAndSaidOnce) {
    CleanFixture f;
    const fs::path journal = TrashJournal::of(f.support() / "last-cleanup.json");
    fs::create_directories(journal / "inside");
    const fs::path first = f.home.text("Users/me/Documents/a.txt", "a");
    const fs::path second = f.home.text("Users/me/Documents/b.txt", "b");
    auto model = f.model();

    QCoro::waitFor(model->requestTrash({item(first, 1)}));
    EXPECT_EQ(model->result()->moved, 1);
    std::vector<std::string> kept;
    const std::vector<std::string> names = FileIO::names(f.support()).value_or(std::vector<std::string>{});
    for (const std::string& name : names)
        if (name.starts_with("last-cleanup.journal.unreadable-")) kept.push_back(name);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(fs::is_directory(f.support() / kept[0] / "inside"));
    EXPECT_EQ(model->result()->note, "An earlier record of a cleanup could never be read; it was kept aside as " +
                                         kept[0] + " in the application data folder, and cleaning goes on.");
    EXPECT_TRUE(model->canUndo());

    QCoro::waitFor(model->requestTrash({item(second, 1)}));
    EXPECT_EQ(model->result()->moved, 1);
    EXPECT_EQ(model->result()->note, std::nullopt);
}

// A lock of the record that is no plain file (a link, a folder) would keep
// every clean from its record, yet caches went before: the clean now keeps
// it aside, says so once on the card, and cleans everything it was asked to;
// Undo and the next clean go on as ever.
TEST(Clean, ALockThatIsNoPlainFileIsKeptAsideAndTheCleanGoesOn) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"a link to itself", [](const fs::path& l) { fs::create_symlink(l.filename(), l); }},
        {"a folder", [](const fs::path& l) { fs::create_directories(l / "inside"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanFixture f;
        const fs::path lock = TrashJournal::lockOf(f.support() / "last-cleanup.json");
        fs::create_directories(lock.parent_path());
        c.make(lock);
        const fs::path document = f.home.text("Users/me/Documents/a.txt", "a");
        const fs::path cache = f.home.file("Users/me/Library/Caches/com.a/blob", 4096).parent_path();
        auto model = f.model();

        QCoro::waitFor(model->requestTrash({item(document, 1), item(cache, 4096, LeftoverKind::cache)}));
        std::vector<std::string> kept;
        for (const std::string& name : FileIO::names(f.support()).value_or(std::vector<std::string>{}))
            if (name.starts_with("last-cleanup.lock.unreadable-")) kept.push_back(name);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(model->result()->moved, 2);
        EXPECT_TRUE(model->result()->skipped.empty());
        EXPECT_EQ(model->result()->note, "An earlier record of a cleanup could never be read; it was kept aside as " +
                                             kept[0] + " in the application data folder, and cleaning goes on.");
        EXPECT_FALSE(fs::exists(cache));
        EXPECT_FALSE(fs::exists(document));
        EXPECT_TRUE(model->canUndo());

        QCoro::waitFor(model->undo());
        EXPECT_EQ(model->result()->restored, 1);
        EXPECT_EQ(model->result()->note, std::nullopt);
        EXPECT_EQ(FileIO::read(document), "a");

        QCoro::waitFor(model->requestTrash({item(document, 1)}));
        EXPECT_EQ(model->result()->moved, 1);
        EXPECT_EQ(model->result()->note, std::nullopt);
    }
}

// The Trash Bins category follows the Trash: what a clean moves there shows
// in it, and what an undo takes back leaves it.
TEST(Clean, TheTrashBinsCategoryIsMeasuredAgainAfterACleanAndAnUndo) {
    CleanFixture f;
    const fs::path old = f.home.file("Users/me/.Trash/old.zip", 4096);
    const fs::path leftover = f.home.text("Users/me/Library/Application Support/Gone App/data", "d");
    auto model = f.model();
    model->setFda(DiskAccess::Status{true, 0});
    QCoro::waitFor(model->scanCleanup());
    const auto inTrashCategory = [&] {
        std::vector<std::string> paths = pathsOf(categoryOf(model->categories(), "trash")->items);
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    // Until the category shows what is in the Trash; a guard against a
    // measure that never comes ends the wait, not a time the test relies on.
    const auto awaitTrash = [&](const std::vector<std::string>& expected) {
        QEventLoop loop;
        QObject::connect(model.get(), &AppModel::categoriesChanged, &loop, [&] {
            if (inTrashCategory() == expected) loop.quit();
        });
        QTimer::singleShot(std::chrono::minutes(1), &loop, &QEventLoop::quit);
        if (inTrashCategory() != expected) loop.exec();
        EXPECT_EQ(inTrashCategory(), expected);
    };
    ASSERT_EQ(inTrashCategory(), std::vector<std::string>{old.string()});

    QCoro::waitFor(model->requestTrash({item(leftover.parent_path(), 4096)}));
    ASSERT_EQ(f.trashNames().size(), 2u);
    awaitTrash({f.at(".Trash/Gone App"), old.string()});

    QCoro::waitFor(model->undo());
    ASSERT_TRUE(fs::exists(leftover));
    awaitTrash({old.string()});
}
