/*
 * Drives AppModel::start against a loopback server and checks what the start-up leaves armed,
 * stored and told. The server carries the remote flags, signed rule answers keyed by each
 * request's nonce, and the usage upload. StartupFixture wires these into each model it makes,
 * together with manual timers, kept watches, manual mounts and a Finder service socket in scratch
 * space. The tests cover a full start, repeated and overlapping starts, a model destroyed
 * mid-start, and a service that cannot be reached or is slow. They also cover the engine switched
 * off, and cleanup records left unfinished by a forked child that ends with _exit.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QEventLoop>
#include <QtConcurrent/QtConcurrentRun>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>

#include "ModelFixture.h"
#include "StartWiring.h"
#include "base/FileIO.h"
#include "foundation/Localization.h"
#include "model/ServiceSocket.h"
#include "protection/HijackDomains.h"
#include "protection/ThreatRuleUpdate.h"
#include "foundation/Sizer.h"
#include "foundation/TrashJournal.h"
#include "support/HeldLock.h"
#include "support/JournalFile.h"
#include "support/LoopbackServer.h"
#include "support/ScriptedRunner.h"
#include "support/TestKeyPair.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using Reply = LoopbackServer::Reply;

namespace {

// Served together with the rules. Its sha256 goes into the signed message, so the served text must
// be exactly this string.
const char* const kIndex = R"({"rules":[{"rule":"Fresh","kind":"malware","family":"F","source":"S","license":"L"}]})";
// Remote configuration at version 7 with one hijack domain in mixed case; the full start expects
// both version 7 and the lower-cased domain in HijackDomains.
const char* const kFlags = R"({"vima-mac":{"version":7,"flags":{},"announcements":[],"crossSell":[],)"
                           R"("knowledge":{"hijackDomains":["Startup-Hijack.Example"]}}})";

// A key pair made for the test, standing in for the maker's.
class Signer : public TestKeyPair {
public:
    // The service's signed answer for `nonce`, as JSON text.
    std::string answer(const std::string& nonce, const std::string& version) const {
        // A rule that never matches. Its text and hash travel in the answer, and the signature
        // covers the message built from every field, checked against the key wired in as rulesKey.
        const std::string yar = "rule Fresh { condition: false }";
        ThreatRuleUpdate::Answer a{
            "vima-mac", version, nonce, ThreatRuleUpdate::sha256(yar), ThreatRuleUpdate::sha256(kIndex),
            "",         yar,     kIndex};
        // Signed last, because signedMessage reads the other fields and the signature starts out
        // empty.
        a.signature = sign(ThreatRuleUpdate::signedMessage(a));
        return json{{"product", a.product},
                    {"version", a.version},
                    {"nonce", a.nonce},
                    {"yar_sha256", a.yar_sha256},
                    {"index_sha256", a.index_sha256},
                    {"signature", a.signature},
                    {"yar", a.yar},
                    {"index", a.index}}
            .dump();
    }
};

// Sends from a worker while this thread serves, as a second start would.
std::optional<std::string> sendWhileServing(const QString& path, const std::vector<std::string>& paths) {
    // This thread keeps processing events until the worker's send returns, so anything this thread
    // must do to answer the send still runs.
    QFuture<std::optional<std::string>> answer =
        QtConcurrent::run([path, paths] { return ServiceSocket::send(path, paths); });
    while (!answer.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return answer.result();
}

// The maker's service on this machine: the remote configuration, the rule
// update (404 while `rules` is empty) and the usage upload.
struct Service {
    LoopbackServer server;
    Signer maker;
    std::string flags = kFlags;
    std::chrono::milliseconds flagsDelay{0};
    std::string rules;

    Service() {
        // flagsDelay lets a case make the flags reply slow without changing its body.
        server.on("GET", "/orvel/v1/flags",
                  [this](const LoopbackServer::Request&) { return Reply(200, flags).delayed(flagsDelay); });
        server.on("GET", "/orvel/v1/rules/vima-mac", [this](const LoopbackServer::Request& request) {
            const auto nonce = request.query.find("nonce");
            // Answers 404 until a test sets a rules version, or when no nonce is asked with.
            // Otherwise the signed answer echoes the request's nonce, so it fits only that
            // request.
            if (rules.empty() || nonce == request.query.end()) return Reply(404);
            return Reply(200, maker.answer(nonce->second, rules));
        });
        server.on("POST", "/orvel/v1/events", Reply(200, R"({"ok":true})"));
    }
    std::vector<LoopbackServer::Request> requests(const std::string& path) const {
        std::vector<LoopbackServer::Request> found;
        for (const auto& each : server.requests())
            if (each.path == path) found.push_back(each);
        return found;
    }
};

struct StartupFixture {
    ModelFixture f;
    Service service;
    ManualTimers timers;
    KeptWatches watches;
    ManualMounts mounts;
    // The Finder service socket lives in the fixture's scratch folder; sendWhileServing reaches
    // the model through this path.
    QString socket = QString::fromStdString((f.scratch / "services").string());
    // Copied at construction; a case may replace it, for example with refusingBase(), before
    // calling make().
    std::string base = service.server.base();

    StartupFixture() {
        Lang::setForced(std::string("en"));
        f.home.folder("Library/LaunchAgents");
        f.home.folder(".Trash");
    }
    ~StartupFixture() { Lang::setForced(std::nullopt); }

    // Each model gets the same timers, watches and mounts, so the counts the tests read add up
    // over every start of that model.
    std::unique_ptr<AppModel> make(QStringList arguments = {}) {
        ModelWiring w = f.wiring(std::move(arguments));
        w.serviceBase = base;
        w.rulesKey = service.maker.publicKey();
        // New rules are compiled by the real matcher; nothing else runs.
        w.env.runnerFor = answering([](const std::string& path, const std::vector<std::string>& args, double timeout,
                                       const std::shared_ptr<StopFlag>& stop) {
            // Only the matcher at this exact path runs for real, to compile downloaded rules; any
            // other program fails with code 127.
            if (path == "/usr/bin/yara") return Shell::exec(path, args, timeout, stop);
            return ShellResult{"", "not scripted", 127, false};
        });
        w.serviceSocket = socket;
        w.repeat = timers.maker();
        w.folderWatch = watches.maker();
        w.mountObserver = mounts.maker();
        return std::make_unique<AppModel>(std::move(w));
    }
};

// The latencies that tell the startup-folder watch from the Trash watch when tests pick watches
// through KeptWatches::with.
const double kStartupWatch = 2;
const double kTrashWatch = 3;

TEST(Startup, RunsEachStepAgainstTheServiceAndTheFixtureHome) {
    StartupFixture x;
    // Setting a version makes the service answer rule requests, so this start installs new rules.
    x.service.rules = "2026.12.2";
    x.f.settings->set(QStringLiteral("onboarded"), true);
    // With onboarding done and this consent saved, the start is expected to leave analytics
    // enabled and upload the counts made before it.
    Consent{false, false, false, true}.save(*x.f.settings);
    ActivityLog(x.f.support() / "activity.json")
        .add(ActivityEntry(std::chrono::system_clock::now(), ActivityEntry::Kind::cleanup, 3, 4096));
    auto model = x.make();
    x.f.analytics.count("open.cleanup");
    // Before the start, the scanner's rules lie outside the support folder; after the update, they
    // are the downloaded file inside it.
    ASSERT_FALSE(model->threatScanner()->rulesFile.string().starts_with(x.f.support().string()));

    QCoro::waitFor(model->start());

    EXPECT_EQ(x.f.dock->regular, false);
    EXPECT_EQ(model->activity().size(), 1U);
    EXPECT_FALSE(model->canUndo());
    EXPECT_EQ(model->remote().version, 7);
    EXPECT_TRUE(fs::exists(x.f.support() / "flags.json"));
    EXPECT_EQ(HijackDomains::current().count("startup-hijack.example"), 1U);
    EXPECT_TRUE(x.f.analytics.enabled());

    // The new rules replaced the scanner, and the startup-folder watch was
    // armed again to scan with them.
    ASSERT_TRUE(model->threatScanner());
    EXPECT_EQ(model->threatScanner()->rulesFile, x.f.support() / "rules/threat-rules.yar");
    const auto startup = x.watches.with(kStartupWatch);
    // Two startup watches: the first was stopped when the new scanner came, the second was armed
    // for it.
    ASSERT_EQ(startup.size(), 2U);
    EXPECT_FALSE(startup[0].running());
    EXPECT_TRUE(startup[1].running());
    EXPECT_EQ(x.watches.with(kTrashWatch).size(), 1U);
    // One repeating timer, ticking every 600 seconds.
    ASSERT_EQ(x.timers.armed.size(), 1U);
    EXPECT_EQ(x.timers.armed[0].every, std::chrono::seconds(600));
    EXPECT_EQ(x.mounts.observers.size(), 1U);

    // The usage upload runs on after the start-up returned.
    ASSERT_TRUE(settle([&] { return x.f.settings->stored(QStringLiteral("statsSent")); }));
    const auto uploads = x.service.requests("/orvel/v1/events");
    ASSERT_EQ(uploads.size(), 1U);
    EXPECT_EQ(json::parse(uploads[0].body)["events"], json({{"open.cleanup", 1}}));

    // A second start of the program reaches this one's Finder service.
    EXPECT_EQ(sendWhileServing(x.socket, {"/Users/me/notes.txt", "/Applications/Tool.app"}), "");
}

TEST(Startup, ARepeatedStartArmsTheTimerAndObserverOnceAndRebuildsTheWatches) {
    StartupFixture x;
    auto model = x.make();
    const fs::path shipped = model->threatScanner()->rulesFile;

    QCoro::waitFor(model->start());
    // Turned off between the starts, so only the second start's provider sees it.
    x.f.settings->set(QStringLiteral("finder"), false);
    QCoro::waitFor(model->start());

    // However many starts run, the timer and the mount observer are armed only once; the watches
    // are made again each time.
    EXPECT_EQ(x.timers.armed.size(), 1U);
    EXPECT_EQ(x.mounts.observers.size(), 1U);
    for (double latency : {kStartupWatch, kTrashWatch}) {
        const auto made = x.watches.with(latency);
        ASSERT_EQ(made.size(), 2U) << latency;
        EXPECT_FALSE(made[0].running()) << latency;
        EXPECT_TRUE(made[1].running()) << latency;
    }
    // The rules were current both times: the scanner stays.
    EXPECT_EQ(x.service.requests("/orvel/v1/rules/vima-mac").size(), 2U);
    EXPECT_EQ(model->threatScanner()->rulesFile, shipped);
    // The service provider was replaced and answers from the current settings.
    EXPECT_EQ(sendWhileServing(x.socket, {"/Applications/Tool.app"}),
              "Uninstalling apps handed over by other programs is off in Kelvra Vima's Settings.");
}

TEST(Startup, StartUpsThatOverlapLeaveOneOfEachWatcher) {
    StartupFixture x;
    x.service.rules = "2026.12.4";
    auto model = x.make();

    // Both starts begin before either is awaited, so their steps overlap.
    QCoro::Task<> first = model->start();
    QCoro::Task<> second = model->start();
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));

    EXPECT_EQ(x.timers.armed.size(), 1U);
    EXPECT_EQ(x.mounts.observers.size(), 1U);
    for (double latency : {kStartupWatch, kTrashWatch}) {
        int running = 0;
        for (const auto& each : x.watches.with(latency)) running += each.running() ? 1 : 0;
        EXPECT_EQ(running, 1) << latency;
    }
    // Rules from the overlapping starts still end with the scanner on the downloaded file.
    EXPECT_EQ(model->threatScanner()->rulesFile, x.f.support() / "rules/threat-rules.yar");
    EXPECT_EQ(sendWhileServing(x.socket, {"/Applications/Tool.app"}), "");
}

TEST(Startup, AStartUpWhoseModelIsGoneEndsWithoutTouchingIt) {
    StartupFixture x;
    x.service.rules = "2026.12.5";
    x.f.settings->set(QStringLiteral("onboarded"), true);
    Consent{false, false, false, true}.save(*x.f.settings);
    auto model = x.make();
    x.f.analytics.count("open.apps");

    // The model is destroyed while its start is still pending.
    QCoro::Task<> starting = model->start();
    model.reset();
    QCoro::waitFor(std::move(starting));

    // No timer was armed and no rules were written.
    EXPECT_TRUE(x.timers.armed.empty());
    EXPECT_FALSE(fs::exists(x.f.support() / "rules"));
}

TEST(Startup, WithoutAnAnswerInTimeItGoesOnWithTheCachedOrBuiltInConfiguration) {
    struct Case {
        const char* name;
        bool slow;
        bool cached;
    };
    // A refused connection stands for no network; the slow case delays the flags by 1500 ms, and
    // the test expects the start to go on before that reply.
    const Case cases[] = {
        {"no network", false, false}, {"no network, cached", false, true}, {"slow server", true, true}};
    for (const Case& c : cases) {
        StartupFixture x;
        if (c.slow)
            x.service.flagsDelay = std::chrono::milliseconds(1500);
        else
            x.base = refusingBase();
        const std::string cache = R"({"version":3,"flags":{},"announcements":[],"crossSell":[]})";
        if (c.cached) {
            // When cached, the file must come through the start unchanged, as checked below.
            ASSERT_TRUE(FileIO::writeAtomically(x.f.support() / "flags.json", cache));
        }
        auto model = x.make();
        const auto scanner = model->threatScanner()->rulesFile;

        QCoro::waitFor(model->start());

        // The cached version 3 when there is a cache, else the built-in configuration.
        EXPECT_EQ(model->remote().version, c.cached ? 3 : RemoteConfig::builtIn().version) << c.name;
        if (c.cached) {
            EXPECT_EQ(FileIO::read(x.f.support() / "flags.json"), cache) << c.name;
        }
        EXPECT_EQ(x.timers.armed.size(), 1U) << c.name;
        // Without new rules, the startup watch is armed once and the scanner keeps its rules.
        EXPECT_EQ(x.watches.with(kStartupWatch).size(), 1U) << c.name;
        EXPECT_EQ(model->threatScanner()->rulesFile, scanner) << c.name;
    }
}

TEST(Startup, NewRulesTurnNoEngineOnWhenItWasSwitchedOff) {
    struct Case {
        QStringList arguments;
        bool scanner;
    };
    // With --no-engine, the rules are still downloaded, but no scanner appears and the startup
    // watch is not armed again.
    const Case cases[] = {{{}, true}, {{"--no-engine"}, false}};
    for (const Case& c : cases) {
        StartupFixture x;
        x.service.rules = "2026.12.3";
        auto model = x.make(c.arguments);

        QCoro::waitFor(model->start());

        EXPECT_TRUE(fs::exists(x.f.support() / "rules/threat-rules.yar"));
        EXPECT_EQ(model->threatScanner().has_value(), c.scanner) << c.arguments.join(" ").toStdString();
        EXPECT_EQ(x.watches.with(kStartupWatch).size(), c.scanner ? 2U : 1U);
    }
}

}  // namespace

// The program ended (killed) while a clean moved documents to the Trash:
// the next start settles its record, the history tells the clean as cut
// short, and Undo brings back what had gone.
TEST(Startup, ShowsACleanCutShortByTheEndOfTheProgram) {
    StartupFixture x;
    std::vector<CleanItem> items;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        items.push_back(CleanItem::file(x.f.home.text(std::string("Documents/Old/") + name, name)));
    const std::string entry = newUuid();
    {
        // The clean runs in a forked child that trashes two of three files and ends with _exit.
        // Its record therefore has no end, and it exits 0 only if both moved.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const TrashManager trash(SafetyGuard(x.f.home.root(), {}), x.f.support() / "last-cleanup.json");
            TrashManager::Clean clean = trash.begin(entry);
            TrashOutcome outcome;
            clean.trash({items[0], items[1]}, outcome);
            // Ended as by a kill: nothing more is written.
            _exit(outcome.moved.size() == 2 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto model = x.make();
    // Settling may finish after start() returns; the loop is entered only when no activity is
    // there yet.
    QEventLoop settled;
    QObject::connect(model.get(), &AppModel::trashSettled, &settled, &QEventLoop::quit);
    QCoro::waitFor(model->start());
    if (model->activity().empty()) settled.exec();

    ASSERT_EQ(model->activity().size(), 1u);
    const ActivityEntry& told = model->activity()[0];
    EXPECT_EQ(told.id, entry);
    EXPECT_EQ(told.kind, ActivityEntry::Kind::cleanup);
    // Counts only the two files the record shows as moved, marked as stopped.
    EXPECT_EQ(told.count, 2);
    EXPECT_EQ(told.trashed, 2);
    EXPECT_TRUE(told.stopped);
    EXPECT_TRUE(model->canUndo());
    EXPECT_EQ(model->undoEntry(), entry);
    // Undo brings both back, so all three names are in the folder again.
    QCoro::waitFor(model->undo());
    EXPECT_EQ(model->result()->restored, 2);
    EXPECT_EQ(FileIO::names(x.f.home / "Documents/Old")->size(), 3u);
}

namespace {

// Starts the model and lets the event loop run until the record of the last
// cleanup has been looked at.
void startAndSettle(AppModel& model) {
    // done catches a trashSettled sent while start() is awaited, so exec() is not entered after
    // the signal has already come.
    QEventLoop settled;
    bool done = false;
    QObject::connect(&model, &AppModel::trashSettled, &settled, [&] {
        done = true;
        settled.quit();
    });
    QCoro::waitFor(model.start());
    if (!done) settled.exec();
}

}  // namespace

// Another copy of the program holds the record of cleanups when the window
// starts: the start goes on and leaves the record of a clean cut short as
// it is; the next Undo, once the record is let go, settles it, tells it and
// brings it back.
TEST(Startup, GoesOnWhileAnotherProcessHoldsTheRecordAndUndoSettlesItLater) {
    StartupFixture x;
    const fs::path manifest = x.f.support() / "last-cleanup.json";
    const fs::path document = x.f.home.text("Documents/Old/a.txt", "a");
    const std::string entry = newUuid();
    // The child leaves a one-file record without an end, as a killed clean would.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const TrashManager trash(SafetyGuard(x.f.home.root(), {}), manifest);
        TrashManager::Clean clean = trash.begin(entry);
        TrashOutcome outcome;
        clean.trash({CleanItem::file(document)}, outcome);
        // Ended as by a kill: nothing more is written.
        _exit(outcome.moved.size() == 1 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A raw status of 0 means the child exited normally with code 0, so the file moved.
    ASSERT_EQ(status, 0);
    auto model = x.make();
    {
        // While another holder has the record's lock, the start gives up on it: no activity is
        // added and the journal stays.
        HeldLock other(TrashJournal::lockOf(manifest));
        ASSERT_TRUE(other);
        startAndSettle(*model);
        EXPECT_TRUE(model->activity().empty());
        EXPECT_TRUE(fs::exists(TrashJournal::of(manifest)));
    }

    // Once the lock is released, Undo settles the record, restores the file and adds the settled
    // clean to the history.
    QCoro::waitFor(model->undo());
    EXPECT_EQ(model->result()->restored, 1);
    EXPECT_EQ(FileIO::read(document), "a");
    // Two entries, with the settled clean second and marked stopped.
    ASSERT_EQ(model->activity().size(), 2u);
    EXPECT_EQ(model->activity()[1].id, entry);
    EXPECT_TRUE(model->activity()[1].stopped);
}

// The program ended while it deleted a folder of caches: the next start
// tells it in the history as partly removed, with the bytes that went.
TEST(Startup, TellsAFolderWhoseDeletionWasCutShortAsPartlyRemoved) {
    StartupFixture x;
    std::vector<fs::path> files;
    for (int i = 0; i < 30; ++i)
        files.push_back(x.f.home.file("Library/Caches/com.apple.Safari/f" + std::to_string(i), 8192));
    const fs::path folder = files[0].parent_path();
    const std::int64_t before = Sizer::size(folder).bytes;
    const std::string entry = newUuid();
    // The record holds one removing step for the whole folder with its full size and no end.
    // Removing ten files next leaves it as a delete cut short.
    ASSERT_TRUE(writeJournal(x.f.support() / "last-cleanup.json", cleanHeader(entry),
                             {{{"op", "removing"}, {"original", folder.string()}, {"trashed", ""}, {"bytes", before}}}));
    for (int i = 0; i < 10; ++i) fs::remove(files[static_cast<std::size_t>(i)]);
    const std::int64_t after = Sizer::size(folder).bytes;
    auto model = x.make();

    startAndSettle(*model);

    ASSERT_EQ(model->activity().size(), 1u);
    const ActivityEntry& told = model->activity()[0];
    EXPECT_EQ(told.id, entry);
    EXPECT_EQ(told.count, 1);
    EXPECT_EQ(told.partly, 1);
    EXPECT_EQ(told.trashed, 0);
    // The bytes told are the recorded size minus what is still in the folder.
    EXPECT_EQ(told.bytes, before - after);
    EXPECT_TRUE(told.stopped);
    // The start tells the delete but does not finish it: twenty files remain.
    EXPECT_EQ(FileIO::names(folder)->size(), 20u);
}

// What an earlier record tells, or that it was kept aside, is said at the
// start: sizes that add up past the largest count stop at it, and a record
// this program could never have written is kept aside and noted once.
TEST(Startup, TellsWhatAnEarlierRecordHoldsOrThatItWasKeptAside) {
    // Two entries of the largest count would overflow a sum; the told bytes must stop at the
    // largest count.
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    {
        StartupFixture x;
        const std::string entry = newUuid();
        ASSERT_TRUE(writeJournal(x.f.support() / "last-cleanup.json", cleanHeader(entry),
                                 {{{"op", "removed"}, {"original", "/gone/a"}, {"trashed", ""}, {"bytes", most}},
                                  {{"op", "removed"}, {"original", "/gone/b"}, {"trashed", ""}, {"bytes", most}},
                                  {{"op", "end"}, {"stopped", false}}}));
        auto model = x.make();
        startAndSettle(*model);
        ASSERT_EQ(model->activity().size(), 1u);
        EXPECT_EQ(model->activity()[0].count, 2);
        EXPECT_EQ(model->activity()[0].bytes, most);
        EXPECT_EQ(model->stopNote(), std::nullopt);
    }
    StartupFixture x;
    const fs::path journal = TrashJournal::of(x.f.support() / "last-cleanup.json");
    fs::create_directories(journal.parent_path());
    // A FIFO takes the journal's place, so the record exists but cannot be read as a file.
    ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0);
    auto model = x.make();
    startAndSettle(*model);
    std::vector<std::string> kept;
    const std::vector<std::string> names = FileIO::names(x.f.support()).value_or(std::vector<std::string>{});
    for (const std::string& name : names)
        if (name.starts_with("last-cleanup.journal.unreadable-")) kept.push_back(name);
    // Kept aside exactly once, under the unreadable- prefix, and the note gives that name.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(model->stopNote(), "An earlier record of a cleanup could never be read; it was kept aside as " + kept[0] +
                                     " in the application data folder, and cleaning goes on.");
    // The unreadable record no longer sits at the journal path, so the next start does not meet
    // it.
    EXPECT_FALSE(FileIO::entryExists(journal));
}
