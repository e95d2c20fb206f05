#pragma once
// The steps of a user's day that more than one scenario takes: each drives
// the window as a user would and checks what it shows and what it does to
// the files under $HOME. A scenario strings them together with checks of
// its own between them.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "WindowDriver.h"
#include "model/Integrations.h"
#include "support/LoopbackServer.h"

class KelvraVimaApp;

namespace steps {

// ---- Files on disk

// Every entry under `root` by its path relative to it, with the size of a
// file's contents (-1 for anything else); links are not followed.
using Tree = std::map<std::string, std::int64_t>;
Tree tree(const std::filesystem::path& root);
bool under(const std::string& path, const std::string& folder);
bool there(const std::string& path);
// Checks that between `before` and `after` of `home` nothing moved or
// changed but what is under one of `moved`, and that nothing new showed
// outside the Trash.
void checkOnlyMoved(Walk& walk, const std::filesystem::path& home, const Tree& before, const Tree& after,
                    const std::vector<std::string>& moved);

// ---- The first-run flow

// Keeps the addresses the window asks the desktop to open.
class KeptOpener : public Opener {
public:
    void open(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

// The newsletter service on a loopback port: the first sign-up refused, the
// second held until `letThrough` (called at the latest when the service
// goes, before its server stops).
class NewsletterService {
public:
    NewsletterService();
    ~NewsletterService();
    std::string base() const { return server_.base(); }
    void letThrough();
    // The sign-ups asked, each with the address it sent.
    std::vector<std::string> signUps() const;

private:
    std::atomic<int> count_ = 0;
    std::promise<void> letGo_;
    std::shared_future<void> released_;
    bool letThrough_ = false;
    LoopbackServer server_;
};

// Makes Library/Mail a plain file, which no one can list, so that the flow
// asks for Full Disk Access; returns its path.
std::filesystem::path hideMail(const std::filesystem::path& home);

// The flow's pages in their order, each ending on the next one.
void onboardTerms(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window);
void onboardAccess(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window, const KeptOpener& opener,
                   const std::filesystem::path& mail);
void onboardVideo(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window);
void onboardConsent(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window);
void onboardTour(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window);
void onboardNewsletter(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window);
// Lets the held sign-up through and follows the flow to the main window.
void onboardEnd(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window, NewsletterService& service);

// The first run's surroundings: Full Disk Access off until the flow asks for
// it (see hideMail), the newsletter service, and an opener that keeps the
// addresses it is given.
class FirstRun {
public:
    explicit FirstRun(const std::filesystem::path& home) : mail_(hideMail(home)) {}
    // `wiring` with the service and the opener.
    ModelWiring wire(ModelWiring wiring) const;
    // Every page of the flow with the mouse, to the main window.
    void walkThrough(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window);

private:
    std::filesystem::path mail_;
    NewsletterService service_;
    std::shared_ptr<KeptOpener> opener_ = std::make_shared<KeptOpener>();
};

// Effective visibility: hidden with any of its parents.
bool showing(QQuickWindow& window, const char* name);

// ---- Smart Vima

// What Run was offered and what it removed.
struct SmartOffer {
    QString offered;
    std::int64_t offeredBytes = 0;
    std::vector<std::string> junk;
    // Those of `junk` that go to the Trash rather than being removed outright.
    std::vector<std::string> trashed;
    std::vector<std::string> threats;
};
// From the intro through the scan to the results; what Run would remove.
SmartOffer smartScan(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window);
// Run with the main button to the done page; what was offered is gone from
// its place.
void smartRun(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window, const SmartOffer& run);
// The text of the item named `name` inside the shown card of `place`.
QString cardText(QQuickWindow& window, const QString& place, const QString& name);

// ---- Cleanup and My Clutter

// Cleanup scanned with the main button, reviewed card by card with one item
// kept back, cleaned into the Trash and put back with Undo; returns what
// the clean removed outright (caches and logs), which Undo cannot bring back.
std::vector<std::string> cleanupCleanAndUndo(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window);
// Scrolled to the end of the review list, a search typed for its first
// item shows its outcome from the top, every line in view drawn whole; the
// search is then cleared.
void searchFromTheEnd(Walk& walk, QQuickWindow& window);
// My Clutter's own scan and its duplicates card.
void clutterDuplicates(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window);

// A large selection cleaned from Cleanup with the main button: the window
// keeps drawing while the files go, the button counts them, and the history
// says what the disk shows.
void largeClean(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window);

// ---- Protection

// Plants a harmless file that a published malware pattern knows, started by
// a login agent; returns the file. Its finding's key is `threatKey(file)`.
std::filesystem::path plantThreat(const std::filesystem::path& home);
std::string threatKey(const std::filesystem::path& sample);
// The wiring with a scratch system root at `root` whose shell answers the
// guest account (on) and automatic login (off) checks as a Mac would; every
// other check's tool is missing and every other program runs for real.
ModelWiring withTwoChecks(ModelWiring wiring, const std::filesystem::path& root);
// Protection through the sidebar, its checkup started with the main button
// and followed to its report.
void checkupFirstReport(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window);
// The planted file's row in the known-threats card, opened.
void checkupThreatFound(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window, const std::filesystem::path& sample);
// Remove with the main button: the planted file goes to the Trash with its
// undo record.
void checkupRemoveThreat(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window,
                         const std::filesystem::path& sample);
// A property of `item` as text, empty without the item.
QString str(QQuickItem* item, const char* property);
// The header of a finding row: the part a click opens and closes.
QQuickItem* rowHeader(QQuickItem* row);
// Waits for the running checkup to reach its report.
bool endsChecking(AppModel& model);

// ---- Applications and the space map

// The example application chosen with the mouse and uninstalled with its
// ticked leftovers; nothing else moves.
void uninstallWithLeftovers(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window);
// The home folder measured, the bubble of Movies entered and left.
void spaceMap(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window);
// Presses the main button when it offers `title`.
bool pressMain(QQuickWindow& window, KelvraVimaApp& shell, const QString& title);

}  // namespace steps
