/*
 * Tests the model's cloud-files pane and its space map (the lens). CloudFixture wires a fixed
 * clock, an evict closure that refuses files named in refusals and frees all others, and a
 * cloud-state closure that can block on a gate, then builds one model from that wiring. The cloud
 * tests scan the local copies under the iCloud Drive folder, stop scans, and unsync ticked files,
 * checking notes, ticks and the activity entry in English and Korean. The space-map tests list a
 * folder's children as each size is measured, stop or replace a listing under way, and hand ticked
 * items to the Trash. HeldPool and the gate keep work waiting so a test can act while a scan is
 * still running.
 */
#include <QDateTime>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "HeldPool.h"
#include "ModelFixture.h"
#include "foundation/Localization.h"
#include "foundation/Sizer.h"
#include "model/AppModel.h"

namespace fs = std::filesystem;

namespace {

// The iCloud Drive folder relative to the fixture home; cloudFile creates each file inside it.
constexpr const char* iCloud = "Library/Mobile Documents/com~apple~CloudDocs";

// The fixed time the wired clock returns; the activity entry's date is compared against the same
// second count.
const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);

struct CloudFixture : ModelFixture {
    // Files named here fail to be freed with that reason; others are freed.
    std::map<std::string, std::string> refusals;
    // While set, looking at a cloud file waits for it, so a test can act
    // during a cloud scan.
    std::optional<std::shared_future<void>> gate;
    // Set once the state closure first blocks on the gate, so a test knows the cloud scan is
    // inside it. The gate is reset right after, so no later call sets this promise a second time.
    std::promise<void> entered;
    std::unique_ptr<AppModel> model;

    CloudFixture() {
        Lang::setForced(std::string("en"));
        ModelWiring w = wiring();
        w.clock = [] { return now; };
        // A file whose name appears in refusals fails with the refused kind and the mapped reason;
        // nullopt means the file was freed.
        w.env.cloud.evict = [this](const fs::path& file) -> std::optional<CloudFiles::EvictFailure> {
            auto found = refusals.find(file.filename().string());
            if (found == refusals.end()) return std::nullopt;
            return CloudFiles::EvictFailure{CloudFiles::EvictFailure::Kind::refused, found->second};
        };
        w.env.cloud.state = [this](const fs::path&) -> std::optional<CloudFiles::State> {
            if (gate) {
                entered.set_value();
                // The wait is bounded at twenty seconds, so a test that never opens the gate
                // cannot hang forever.
                gate->wait_for(std::chrono::seconds(20));
                gate.reset();
            }
            return CloudFiles::State{};
        };
        model = std::make_unique<AppModel>(std::move(w));
    }
    // Clears the forced language set here and in the per-case loops.
    ~CloudFixture() { Lang::setForced(std::nullopt); }

    std::string cloudFile(const std::string& name, std::int64_t bytes) {
        return home.file(std::string(iCloud) + "/" + name, bytes).string();
    }
};

std::vector<std::string> names(const LensItems& items) {
    std::vector<std::string> out;
    for (const LensItem& item : items) out.push_back(item.url.filename().string());
    return out;
}

// Wraps files as the single iCloud provider, so whole cloud() values can be compared directly.
std::vector<CloudProvider> providers(const std::vector<CloudFile>& files) {
    return {CloudProvider{"icloud", "iCloud Drive", "/cloud", files}};
}

// Starting a scan clears the earlier note and ticks at once. The second call returns an already
// finished task and keeps the first scan's flag.
TEST(Cloud, AScanListsTheLocalCopiesAndASecondOneWhileItRunsDoesNothing) {
    CloudFixture f;
    const std::string big = f.cloudFile("big.mov", 3 * 1048576);
    const std::string small = f.cloudFile("small.txt", 4096);
    f.model->setCloudNote(std::string("earlier"));
    f.model->setCloudTicked({"/old"});

    HeldPool pool;
    QCoro::Task<> first = f.model->scanCloud();
    EXPECT_TRUE(f.model->cloudBusy());
    EXPECT_FALSE(f.model->cloudNote());
    EXPECT_TRUE(f.model->cloudTicked().empty());
    const std::shared_ptr<StopFlag> flag = f.model->scanStop();
    ASSERT_TRUE(flag);
    QCoro::Task<> second = f.model->scanCloud();
    EXPECT_TRUE(second.isReady());
    EXPECT_EQ(f.model->scanStop(), flag);
    // Only once the pool is released can the first scan run to its end.
    pool.release();
    QCoro::waitFor(std::move(first));

    EXPECT_FALSE(f.model->cloudBusy());
    EXPECT_FALSE(f.model->scanStop());
    ASSERT_TRUE(f.model->cloud());
    ASSERT_EQ(f.model->cloud()->size(), 1u);
    const CloudProvider& provider = f.model->cloud()->front();
    EXPECT_EQ(provider.id, "icloud");
    ASSERT_EQ(provider.files.size(), 2u);
    EXPECT_EQ(provider.files[0].path, big);
    EXPECT_EQ(provider.files[1].path, small);
}

// The stopped scan would have found big.mov; instead the list set beforehand stays unchanged.
TEST(Cloud, AStoppedScanKeepsTheLastFullList) {
    CloudFixture f;
    f.cloudFile("big.mov", 3 * 1048576);
    const auto earlier = providers({CloudFile{"/cloud/kept.mov", 10, std::nullopt}});
    f.model->setCloud(earlier);

    HeldPool pool;
    QCoro::Task<> scan = f.model->scanCloud();
    f.model->stopAll();
    pool.release();
    QCoro::waitFor(std::move(scan));

    EXPECT_EQ(f.model->cloud(), earlier);
    EXPECT_FALSE(f.model->cloudBusy());
    EXPECT_FALSE(f.model->scanStop());
}

// Sizes 100, 20 and 3 make each sum unique. Second case: a and c are freed, 2 files and 103 bytes,
// and b stays. Third case: b and c are refused, only a (100 bytes) is freed, the note counts both
// failures but quotes only the first reason, busy, and the refused files stay listed and ticked.
TEST(Cloud, UnsyncFreesTheTickedFilesAndTellsOfTheFirstFailure) {
    const CloudFile a{"/cloud/a.mov", 100, std::nullopt};
    const CloudFile b{"/cloud/b.mov", 20, std::nullopt};
    const CloudFile c{"/cloud/c.mov", 3, std::nullopt};
    struct Case {
        const char* language;
        TextSet ticked;
        std::map<std::string, std::string> refusals;
        std::string note;
        std::vector<CloudFile> left;
        TextSet tickedAfter;
        // Files and bytes of the activity entry; none when nothing was freed.
        std::optional<std::pair<std::int64_t, std::int64_t>> activity;
    };
    const Case cases[] = {
        {"en", {}, {}, "0 files are now in the cloud only. They download again when you open them.", {a, b, c}, {},
         std::nullopt},
        {"en", {"/cloud/a.mov", "/cloud/c.mov"}, {},
         "2 files are now in the cloud only. They download again when you open them.", {b}, {}, {{2, 103}}},
        {"en", {"/cloud/a.mov", "/cloud/b.mov", "/cloud/c.mov"}, {{"b.mov", "busy"}, {"c.mov", "gone"}},
         "2 files could not be unsynced: busy", {b, c}, {"/cloud/b.mov", "/cloud/c.mov"}, {{1, 100}}},
        {"ko", {"/cloud/a.mov", "/cloud/b.mov"}, {{"a.mov", "busy"}}, "파일 1개는 동기화를 해제하지 못했습니다: busy",
         {a, c}, {"/cloud/a.mov"}, {{1, 20}}},
        {"ko", {"/cloud/b.mov"}, {}, "파일 1개를 클라우드에만 두었습니다. 열면 다시 내려받습니다.", {a, c}, {},
         {{1, 20}}},
    };
    // Each case gets a fresh fixture, and its language is forced after the fixture has set
    // English.
    for (const Case& c0 : cases) {
        CloudFixture f;
        Lang::setForced(std::string(c0.language));
        f.refusals = c0.refusals;
        f.model->setCloud(providers({a, b, c}));
        f.model->setCloudTicked(c0.ticked);

        f.model->unsyncCloud();

        EXPECT_EQ(f.model->cloudNote(), c0.note);
        EXPECT_EQ(f.model->cloud(), providers(c0.left)) << c0.note;
        EXPECT_EQ(f.model->cloudTicked(), c0.tickedAfter) << c0.note;
        if (c0.activity) {
            ASSERT_EQ(f.model->activity().size(), 1u) << c0.note;
            const ActivityEntry& entry = f.model->activity()[0];
            EXPECT_EQ(entry.kind, ActivityEntry::Kind::cloud);
            EXPECT_EQ(entry.count, c0.activity->first);
            EXPECT_EQ(entry.bytes, c0.activity->second);
            EXPECT_EQ(entry.date, std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000)));
            // The entry is also written to the activity log, and loading it back gives the same
            // list.
            EXPECT_EQ(f.model->activityLog().load(), f.model->activity());
        } else {
            EXPECT_TRUE(f.model->activity().empty()) << c0.note;
            // When nothing was freed, no activity file is written at all.
            EXPECT_FALSE(fs::exists(f.support() / "activity.json"));
        }
    }
}

// With no scan there is no list to change, so cloud() stays absent, yet the zero-file note is
// still shown.
TEST(Cloud, UnsyncWithoutAScanLeavesTheListAbsent) {
    CloudFixture f;
    f.model->unsyncCloud();
    EXPECT_FALSE(f.model->cloud());
    EXPECT_EQ(f.model->cloudNote(), "0 files are now in the cloud only. They download again when you open them.");
}

// Seven children: a hidden file, a bundle, a folder, a symbolic link to that folder and plain
// files. The lens ticks set beforehand are cleared by entering the folder.
TEST(Cloud, TheSpaceMapListsChildrenLargestFirstAsTheyAreMeasured) {
    CloudFixture f;
    const fs::path folder = f.home / "Space";
    f.home.file("Space/big.bin", 65536);
    f.home.file("Space/Tool.app/Contents/MacOS/tool", 32768);
    f.home.file("Space/Sub/inner.bin", 16384);
    f.home.file("Space/b.txt", 4096);
    f.home.file("Space/a.txt", 4096);
    f.home.file("Space/.hidden", 4096);
    f.home.link("Space/link", f.home / "Space/Sub");
    f.model->setLensTicked({"/elsewhere"});
    std::vector<std::size_t> counts;
    QObject::connect(f.model.get(), &AppModel::lensItemsChanged,
                     [&] { counts.push_back(f.model->lensItems().size()); });

    QCoro::waitFor(f.model->lens(folder));

    EXPECT_EQ(f.model->lensFolder(), folder);
    EXPECT_FALSE(f.model->lensBusy());
    EXPECT_FALSE(f.model->scanStop());
    EXPECT_TRUE(f.model->lensTicked().empty());
    // One publication per child, as each size arrives.
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7}));
    LensItems expected;
    for (const char* name : {".hidden", "Sub", "Tool.app", "a.txt", "b.txt", "big.bin", "link"}) {
        const SizeResult size = Sizer::size(folder / name);
        // Only Sub is marked as a folder; neither the .app bundle nor the link to Sub is.
        expected.push_back(LensItem{folder / name, size.bytes, std::string(name) == "Sub", size.unreadable});
    }
    // Sorting by bytes, largest first, with stable_sort keeps equal sizes in name order, which the
    // checks below depend on.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const LensItem& x, const LensItem& y) { return x.bytes > y.bytes; });
    EXPECT_EQ(f.model->lensItems(), expected);
    // Equal sizes keep the listing order, which is by name.
    EXPECT_EQ(names(f.model->lensItems()).at(3), ".hidden");
    EXPECT_EQ(names(f.model->lensItems()).at(4), "a.txt");
    EXPECT_EQ(names(f.model->lensItems()).at(5), "b.txt");
}

// Stopping from the first publication ends the listing after "a", so b and c are never measured or
// shown.
TEST(Cloud, AStopEndsTheSpaceMapAfterTheChildMeasuredThen) {
    CloudFixture f;
    for (const char* name : {"a", "b", "c"}) f.home.file(std::string("Space/") + name, 4096);
    QObject::connect(f.model.get(), &AppModel::lensItemsChanged, [&] {
        if (f.model->lensItems().size() == 1) f.model->stopAll();
    });

    QCoro::waitFor(f.model->lens(f.home / "Space"));

    EXPECT_EQ(names(f.model->lensItems()), std::vector<std::string>{"a"});
    EXPECT_FALSE(f.model->lensBusy());
    EXPECT_FALSE(f.model->scanStop());
}

// Mapping Space first shows that the unlistable folder's result replaces a filled list instead of
// keeping it; no stop note is set.
TEST(Cloud, AFolderThatCannotBeListedShowsAnEmptyMap) {
    CloudFixture f;
    f.home.file("Space/a", 4096);
    QCoro::waitFor(f.model->lens(f.home / "Space"));
    QCoro::waitFor(f.model->lens(f.home / "missing"));
    EXPECT_EQ(f.model->lensFolder(), f.home / "missing");
    EXPECT_TRUE(f.model->lensItems().empty());
    EXPECT_FALSE(f.model->lensBusy());
    EXPECT_FALSE(f.model->stopNote());
}

// Starting a second listing raises the first one's flag right away, so once both tasks end only
// Second's child is shown.
TEST(Cloud, EnteringAnotherFolderEndsTheListingUnderWay) {
    CloudFixture f;
    for (const char* name : {"a", "b", "c"}) f.home.file(std::string("First/") + name, 4096);
    f.home.file("Second/only", 4096);

    HeldPool pool;
    QCoro::Task<> first = f.model->lens(f.home / "First");
    const std::shared_ptr<StopFlag> firstFlag = f.model->scanStop();
    QCoro::Task<> second = f.model->lens(f.home / "Second");
    ASSERT_TRUE(firstFlag);
    EXPECT_TRUE(firstFlag->stopped());
    pool.release();
    QCoro::waitFor(std::move(second));
    QCoro::waitFor(std::move(first));

    EXPECT_EQ(f.model->lensFolder(), f.home / "Second");
    EXPECT_EQ(names(f.model->lensItems()), std::vector<std::string>{"only"});
    EXPECT_FALSE(f.model->lensBusy());
    EXPECT_FALSE(f.model->scanStop());
}

// While the gate is closed the cloud scan holds one worker inside its state closure, and the space
// map can only finish on another.
TEST(Cloud, EachScanKeepsItsOwnStopFlag) {
    // The cloud scan below holds one worker while the space map needs another.
    ASSERT_GE(engineWorkers().maxThreadCount(), 2);
    CloudFixture f;
    f.cloudFile("big.mov", 4096);
    f.home.file("Space/only", 4096);
    std::promise<void> release;
    f.gate = release.get_future().share();

    HeldPool pool;
    QCoro::Task<> lens = f.model->lens(f.home / "Space");
    const std::shared_ptr<StopFlag> lensFlag = f.model->scanStop();
    QCoro::Task<> cloud = f.model->scanCloud();
    const std::shared_ptr<StopFlag> cloudFlag = f.model->scanStop();
    ASSERT_TRUE(lensFlag && cloudFlag);
    EXPECT_NE(lensFlag, cloudFlag);
    EXPECT_FALSE(lensFlag->stopped());
    pool.release();
    // Waits until the cloud scan is blocked on the gate before the space map is allowed to end.
    f.entered.get_future().wait();

    // The space map ends first; the cloud scan must still be reachable.
    QCoro::waitFor(std::move(lens));
    EXPECT_EQ(names(f.model->lensItems()), std::vector<std::string>{"only"});
    // With the space map done, scanStop is back to the cloud scan's flag, so stopAll below still
    // reaches it.
    EXPECT_EQ(f.model->scanStop(), cloudFlag);
    f.model->stopAll();
    release.set_value();
    QCoro::waitFor(std::move(cloud));

    EXPECT_TRUE(cloudFlag->stopped());
    // The stopped cloud scan had no earlier list to keep, so cloud() stays absent.
    EXPECT_FALSE(f.model->cloud());
    EXPECT_FALSE(f.model->cloudBusy());
    EXPECT_FALSE(f.model->scanStop());
}

// Maps the home folder itself, so Projects is a folder directly inside home.
TEST(Cloud, TheSpaceMapHandsItsTickedItemsToTheTrashAndKeepsWhatWasNotMoved) {
    CloudFixture f;
    f.home.file("Projects/plan.txt", 8192);
    f.home.file("notes.txt", 4096);
    QCoro::waitFor(f.model->lens(f.home.root()));
    const std::string projects = (f.home / "Projects").string();
    const std::string notes = (f.home / "notes.txt").string();
    f.model->setLensTicked({projects, notes});

    std::vector<CleanItem> selection = f.model->lensSelection();
    ASSERT_EQ(selection.size(), 2u);
    // A selection item takes the path, the file name as label and the measured size, with kind
    // other.
    const CleanItem expected{projects, "Projects", Sizer::size(projects).bytes, LeftoverKind::other, false, {}, {}, {}};
    EXPECT_EQ(selection[0], expected);
    EXPECT_EQ(selection[1].path, notes);
    EXPECT_EQ(selection[1].label, "notes.txt");

    // A folder directly in the home folder is never trashed, and the
    // manifest of an earlier clean says nothing of what is listed now.
    f.model->trash().save(CleanupBatch{std::chrono::system_clock::now(), {TrashRecord{notes, notes + " 1", 4096}}});
    f.model->setLensTicked({projects});
    QCoro::waitFor(f.model->trashLens());
    // Projects is not moved, so it stays ticked and both children stay listed.
    EXPECT_EQ(f.model->lensTicked(), TextSet{projects});
    EXPECT_EQ(names(f.model->lensItems()), (std::vector<std::string>{"Projects", "notes.txt"}));
    // Nothing went, something was skipped: the model asks for that sound.
    EXPECT_EQ(f.sounds->played, std::vector<std::string>{"basso"});
}

}  // namespace
