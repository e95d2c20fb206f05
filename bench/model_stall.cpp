// A full cleanup and clutter scan through the application model, over a home
// of about 200,000 entries, and then the clean of a selection holding about
// 100,000 entries, while a timer on the main thread's event loop notes how
// late each of its 10 ms ticks comes: the longest lateness is the longest the
// windows would freeze. The engine work of both runs off the main thread, so
// the figures should stay well under a frame or two. Last, a category of
// 5,000 items is ticked and unticked among 10,000 rows of the Cleanup page,
// with what the window reads after each change read too: that work is the
// main thread's own, and is timed whole. Then a clean of 5,256 items, 5,112
// of them the rows of one category that go to the Trash, with the page of
// that category open: the publishing of its result must not hold the main
// thread either.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include "Timing.h"
#include "TreeBuilder.h"
#include "fixtures/FakeHome.h"
#include "foundation/Analytics.h"
#include "model/AppModel.h"
#include "model/Settings.h"
#include "screens/cleanup/CleanupPresenter.h"
#include "shell/MainButton.h"

namespace fs = std::filesystem;

namespace {

constexpr int tickMs = 10;
constexpr double aimMs = 50;

// Notifications and sounds go nowhere: the bench measures the scan only.
class Silent final : public NotificationCenter {
public:
    void requestPermission() override {}
    void post(const Notice&) override {}
};

// Junk in the places the cleanup scan sizes, personal files where the
// clutter scan walks, and a full Trash.
long build(const fs::path& home) {
    bench::TreeBuilder b({60, 3000, 2'000'000, 64, 200});
    const fs::path lib = home / "Library";
    for (int app = 0; app < 150; ++app)
        b.tree(lib / "Caches" / bench::named("com.vendor.app", app), 300 + (app * 37 % 13) * 50);
    for (int app = 0; app < 40; ++app) b.tree(lib / "Logs" / bench::named("App", app), 100);
    for (int c = 0; c < 80; ++c)
        b.tree(lib / "Containers" / bench::named("com.vendor.sandboxed", c) / "Data/Library/Caches", 150);
    b.tree(home / ".npm/_cacache", 15000);
    b.tree(home / ".gradle/caches", 8000);
    b.tree(home / "Documents/Projects", 33000);
    b.tree(home / "Downloads/Archive", 10000);
    b.tree(home / "Desktop/Sorting", 5000);
    b.tree(home / "Pictures/Exports", 12000);
    b.tree(home / "Music/Stems", 6000);
    // Flat folders give thousands of items to publish, tick and filter.
    fs::create_directories(home / ".Trash");
    for (int n = 0; n < 3000; ++n) b.file(home / ".Trash" / bench::named("deleted ", n));
    for (int n = 0; n < 3000; ++n) b.file(home / "Downloads" / bench::named("download ", n));
    for (int n = 0; n < 1000; ++n) b.file(lib / "Logs" / bench::named("tool.log.", n));
    return b.entries;
}

// Junk of about 100,000 entries that the default selection takes for good,
// and the folders of removed applications that go to the Trash: the items of
// one large clean.
long buildJunk(const fs::path& home, std::vector<fs::path>& leftovers) {
    bench::TreeBuilder b({60, 3000, 2'000'000, 64, 200});
    const fs::path lib = home / "Library";
    for (int app = 0; app < 120; ++app) b.tree(lib / "Caches" / bench::named("com.vendor.app", app), 700);
    for (int app = 0; app < 40; ++app) b.tree(lib / "Logs" / bench::named("App", app), 250);
    for (int app = 0; app < 40; ++app) {
        leftovers.push_back(lib / "Application Support" / bench::named("Removed App ", app));
        b.tree(leftovers.back(), 250);
    }
    fs::create_directories(home / ".Trash");
    return b.entries;
}

// The 5,256 items of the clean with the page open: 5,112 downloads, each a
// row of My Clutter's Downloads, and 144 cache folders.
long buildRows(const fs::path& home) {
    bench::TreeBuilder b({60, 3000, 2'000'000, 64, 200});
    fs::create_directories(home / "Downloads");
    for (int n = 0; n < 5112; ++n) b.file(home / "Downloads" / bench::named("download ", n));
    for (int app = 0; app < 144; ++app) b.tree(home / "Library/Caches" / bench::named("com.vendor.app", app), 20);
    fs::create_directories(home / ".Trash");
    return b.entries;
}

// The processor time the calling thread has used, in milliseconds: the part
// of a stall that is our own work and not the machine's other load.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The longest lateness of a 10 ms tick while it runs, in milliseconds.
class StallWatch {
public:
    StallWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(tickMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const double late = static_cast<double>(now - last_) / 1e6 - tickMs;
            worst_ = std::max(worst_, late);
            last_ = now;
            const double cpu = threadCpuMs();
            busiest_ = std::max(busiest_, cpu - lastCpu_);
            lastCpu_ = cpu;
            ++ticks_;
        });
    }
    void start() {
        worst_ = 0;
        busiest_ = 0;
        lastCpu_ = threadCpuMs();
        ticks_ = 0;
        clock_.start();
        last_ = clock_.nsecsElapsed();
        timer_.start();
    }
    void stop() {
        timer_.stop();
        // Up to the end: a stall in the last stretch counts too.
        worst_ = std::max(worst_, static_cast<double>(clock_.nsecsElapsed() - last_) / 1e6 - tickMs);
        busiest_ = std::max(busiest_, threadCpuMs() - lastCpu_);
    }
    double worst() const { return worst_; }
    // The most processor time the main thread spent between two ticks: the
    // part of the longest stall that is the model's own work, whatever the
    // machine's other load adds to it.
    double busiest() const { return busiest_; }
    int ticks() const { return ticks_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    double worst_ = 0;
    double busiest_ = 0;
    double lastCpu_ = 0;
    int ticks_ = 0;
};

// A model over the folder "home" of `fixture`; nothing is posted anywhere.
ModelWiring benchWiring(const FakeHome& fixture, Analytics& analytics) {
    ModelWiring wiring;
    wiring.env = fixture.environment("home");
    wiring.support = fixture / "support";
    wiring.settings = Settings::file(QString::fromStdString((fixture / "settings.ini").string()));
    wiring.analytics = &analytics;
    wiring.notifications = std::make_shared<Silent>();
    return wiring;
}

// What the window reads of the Cleanup page after each change of it.
void readAsTheWindowDoes(const CleanupPresenter& page) {
    (void)page.face();
    (void)page.selectionSummary();
    (void)page.tiles();
    (void)page.folderBar();
    (void)page.result();
    (void)page.canUndo();
    (void)page.resultBatch();
    (void)page.lastBatch();
}

// Two categories of 5,000 items each, every item ticked by default.
Categories tickRows() {
    Categories categories;
    for (const char* id : {"caches", "logs"}) {
        CacheCategory category;
        category.id = id;
        category.title = id;
        for (int n = 0; n < 5000; ++n) {
            CleanItem item;
            item.path = "/Users/me/Library/" + std::string(id) + "/" + bench::named("com.vendor.item", n);
            item.label = bench::named("com.vendor.item", n);
            item.bytes = 4096 + n;
            item.kind = LeftoverKind::cache;
            item.selectedByDefault = true;
            category.items.push_back(std::move(item));
        }
        categories.push_back(std::move(category));
    }
    return categories;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    FakeHome fixture;
    const long entries = build(fixture / "home");

    Analytics analytics;
    AppModel model(benchWiring(fixture, analytics));

    StallWatch watch;
    double worst = 0;
    double busiest = 0;
    double scanMs = 1e300;
    double mainCpuMs = 0;
    std::size_t items = 0;
    bool ok = true;
    // The first run also warms the page cache and loads the rule file.
    for (int run = 0; run < 3; ++run) {
        // As with Full Disk Access: nothing left out, nothing asked.
        model.setFda(DiskAccess::Status{true, 0});
        watch.start();
        const auto start = bench::Clock::now();
        const double cpuBefore = threadCpuMs();
        QCoro::waitFor(model.scanCleanup(true));
        scanMs = std::min(scanMs, bench::per<std::milli>(start, 1));
        mainCpuMs = std::max(mainCpuMs, threadCpuMs() - cpuBefore);
        watch.stop();
        worst = std::max(worst, watch.worst());
        std::printf("%-44s %10.2f ms over %d ticks, own work %.2f ms\n",
                    bench::named("longest stall, run ", run + 1).c_str(), watch.worst(), watch.ticks(),
                    watch.busiest());
        busiest = std::max(busiest, watch.busiest());
        items = 0;
        for (const CacheCategory& category : model.categories()) items += category.items.size();
        ok &= bench::expect(!model.scanning() && model.categories().size() == 14 && !model.stopNote(),
                            "the scan should publish its fourteen categories and end");
    }

    // The clean: a fresh home each run, scanned without measuring, then the
    // default selection and the leftovers cleaned while the watch runs.
    double cleanWorst = 0;
    double cleanBusiest = 0;
    double cleanMs = 1e300;
    long cleanEntries = 0;
    std::size_t cleanItems = 0;
    for (int run = 0; run < 3; ++run) {
        FakeHome junkHome;
        std::vector<fs::path> leftovers;
        cleanEntries = buildJunk(junkHome / "home", leftovers);
        AppModel cleaner(benchWiring(junkHome, analytics));
        cleaner.setFda(DiskAccess::Status{true, 0});
        QCoro::waitFor(cleaner.scanCleanup(false));
        std::vector<CleanItem> selection = cleaner.cleanupSelection();
        for (const fs::path& folder : leftovers) selection.push_back(CleanItem::file(folder));
        cleanItems = selection.size();

        watch.start();
        const auto start = bench::Clock::now();
        QCoro::waitFor(cleaner.requestTrash(selection));
        cleanMs = std::min(cleanMs, bench::per<std::milli>(start, 1));
        watch.stop();
        cleanWorst = std::max(cleanWorst, watch.worst());
        std::printf("%-44s %10.2f ms over %d ticks, own work %.2f ms\n",
                    bench::named("longest stall in a clean, run ", run + 1).c_str(), watch.worst(), watch.ticks(),
                    watch.busiest());
        cleanBusiest = std::max(cleanBusiest, watch.busiest());
        ok &= bench::expect(cleaner.result() && cleaner.result()->skipped.empty() &&
                                cleaner.result()->moved > static_cast<int>(leftovers.size()) &&
                                cleaner.result()->trashed == static_cast<int>(leftovers.size()),
                            "the clean should take every selected item, the leftovers to the Trash");
        ok &= bench::expect(!fs::exists(junkHome / "home/Library/Caches/com.vendor.app0") &&
                                !fs::exists(leftovers.front()),
                            "the cleaned folders should be gone");
    }

    // Ticking: the whole of each change runs on the main thread, from the
    // click to the last value the window reads of it.
    double tickWorst = 0;
    double tickCpu = 0;
    std::size_t tickRowsShown = 0;
    {
        FakeHome tickHome;
        AppModel ticker(benchWiring(tickHome, analytics));
        ticker.go(Place::cleanup);
        const Categories rows = tickRows();
        TextSet all;
        for (const CacheCategory& category : rows)
            for (const CleanItem& item : category.items) all.insert(item.path);
        ticker.setCategories(rows);
        ticker.setTicked(all);
        ticker.setReviewing(true);
        CleanupPresenter page;
        page.setModel(&ticker);
        tickRowsShown = static_cast<std::size_t>(page.rows()->rowCount());
        // What the window reads after each change: the page's values and
        // the main button.
        QObject::connect(&page, &CleanupPresenter::changed, [&page] { readAsTheWindowDoes(page); });
        QObject::connect(&ticker, &AppModel::tickedChanged, [&ticker] { (void)mainButton(ticker); });
        for (int run = 0; run < 6; ++run) {
            const bool on = run % 2 == 1;
            const auto start = bench::Clock::now();
            const double cpuBefore = threadCpuMs();
            page.tickCard(QStringLiteral("caches"), on);
            QCoreApplication::processEvents();
            const double ms = bench::per<std::milli>(start, 1);
            tickCpu = std::max(tickCpu, threadCpuMs() - cpuBefore);
            tickWorst = std::max(tickWorst, ms);
            std::printf("%-44s %10.2f ms\n", bench::named(on ? "tick 5,000 items, run " : "untick 5,000 items, run ", run + 1).c_str(), ms);
            ok &= bench::expect(page.rows()->rows()[1].ticked == on, "the tick should reach the category's lines");
        }
    }

    // The clean of a large category with My Clutter open on its rows, the
    // window reading the page and the main button after each change: the
    // result arrives, the rows go, the Trash changes.
    double rowsWorst = 0;
    double rowsBusiest = 0;
    std::size_t rowsCleaned = 0;
    std::size_t rowsShown = 0;
    for (int run = 0; run < 3; ++run) {
        FakeHome rowsHome;
        buildRows(rowsHome / "home");
        AppModel cleaner(benchWiring(rowsHome, analytics));
        cleaner.setFda(DiskAccess::Status{true, 0});
        cleaner.go(Place::clutter);
        QCoro::waitFor(cleaner.scanCleanup(true));
        CleanupPresenter page;
        page.setClutter(true);
        page.setModel(&cleaner);
        rowsShown = static_cast<std::size_t>(page.rows()->rowCount());
        QObject::connect(&page, &CleanupPresenter::changed, [&page] { readAsTheWindowDoes(page); });
        QObject::connect(&cleaner, &AppModel::resultChanged, [&cleaner] { (void)mainButton(cleaner); });
        QObject::connect(&cleaner, &AppModel::categoriesChanged, [&cleaner] { (void)mainButton(cleaner); });
        QObject::connect(&cleaner, &AppModel::tickedChanged, [&cleaner] { (void)mainButton(cleaner); });
        std::vector<CleanItem> selection;
        for (const CacheCategory& category : cleaner.categories())
            if (category.id == "downloads" || category.id == "caches")
                selection.insert(selection.end(), category.items.begin(), category.items.end());
        TextSet ticks;
        for (const CleanItem& item : selection) ticks.insert(item.path);
        cleaner.setTicked(ticks);
        rowsCleaned = selection.size();

        watch.start();
        QCoro::waitFor(cleaner.requestTrash(selection));
        // Until what follows the result has been published too.
        QCoreApplication::processEvents();
        watch.stop();
        rowsWorst = std::max(rowsWorst, watch.worst());
        rowsBusiest = std::max(rowsBusiest, watch.busiest());
        std::printf("%-44s %10.2f ms over %d ticks, own work %.2f ms\n",
                    bench::named("longest stall publishing a clean, run ", run + 1).c_str(), watch.worst(),
                    watch.ticks(), watch.busiest());
        ok &= bench::expect(cleaner.result() && cleaner.result()->skipped.empty() &&
                                cleaner.result()->moved == static_cast<int>(rowsCleaned) &&
                                cleaner.result()->trashed == 5112,
                            "the clean should take every selected row, the downloads to the Trash");
        ok &= bench::expect(cleaner.cleanupSelection().empty() && page.rows()->rowCount() < 100,
                            "the cleaned rows should leave the page");
    }

    std::printf("%-44s %10ld entries, %zu items\n", "fixture home", entries, items);
    std::printf("%-44s %10.2f ms\n", "cleanup and clutter scan, best of 3", scanMs);
    std::printf("%-44s %10.2f ms\n", "main thread's own work in a scan, worst of 3", mainCpuMs);
    bench::figure("longest main-thread stall, worst of 3", worst, "ms", aimMs);
    std::printf("%-44s %10.2f ms\n", "  of it the main thread's own work", busiest);
    std::printf("%-44s %10ld entries, %zu items\n", "cleaned selection", cleanEntries, cleanItems);
    std::printf("%-44s %10.2f ms\n", "clean of the selection, best of 3", cleanMs);
    bench::figure("longest stall while cleaning, worst of 3", cleanWorst, "ms", aimMs);
    std::printf("%-44s %10.2f ms\n", "  of it the main thread's own work", cleanBusiest);
    std::printf("%-44s %10zu rows\n", "Cleanup page while ticking", tickRowsShown);
    bench::figure("longest stall ticking a category, worst of 6", tickWorst, "ms", aimMs);
    std::printf("%-44s %10.2f ms\n", "  of it the main thread's own work", tickCpu);
    std::printf("%-44s %10zu items, %zu rows\n", "clean with the Cleanup page open", rowsCleaned, rowsShown);
    bench::figure("longest stall publishing a clean, worst of 3", rowsWorst, "ms", aimMs);
    std::printf("%-44s %10.2f ms\n", "  of it the main thread's own work", rowsBusiest);
    return ok ? 0 : 1;
}
