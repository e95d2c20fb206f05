/*
 * Holds the steps that the walkthrough scenarios run against the real window: the first-run flow
 * page by page, the Cleanup scan with its clean and Undo, the search, the large clean, the
 * duplicates, the smart scan and its Run, the checkup, the uninstaller and the space map. Each
 * step finds items by objectName, clicks them, and then checks the outcome against the model and
 * the disk with walk.check, taking screenshots with walk.shot. The disk helpers (tree, contentsOf,
 * allocated) snapshot a path before an action so that it can be compared after, so every snapshot
 * must be taken before the button is pressed. The steps assume an order: FirstRun::walkThrough
 * runs the pages in sequence, smartRun takes the SmartOffer that smartScan returned, and
 * searchFromTheEnd works on the review list that cleanupCleanAndUndo leaves showing.
 */
#include "Steps.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <utility>

#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include "base/FileIO.h"
#include "base/Shell.h"
#include "design/DisplayText.h"
#include "foundation/TrashManager.h"
#include "screens/activity/ActivityText.h"
#include "model/Consent.h"
#include "screens/cleanup/ReviewRows.h"
#include "shell/KelvraVimaApp.h"
#include "shell/MainButton.h"
#include "shell/ModelBridge.h"

namespace fs = std::filesystem;

namespace steps {

namespace {

// The flow's page now shown, by its objectName, inside the flow's area.
QQuickItem* flowItem(QQuickWindow& window, const QString& name) {
    // Searches only inside the flow's area and returns null for a hidden item. A page built ahead
    // of its step, and still hidden, therefore never counts as shown.
    QQuickItem* area = findItem(window, QStringLiteral("onboarding"));
    QQuickItem* found = area ? findItem(window, name, area) : nullptr;
    return found && found->isVisible() ? found : nullptr;
}

// Polls until the named page or control of the flow is visible, for 30 seconds unless told
// otherwise.
bool waitForItem(QQuickWindow& window, const QString& name, int ms = 30000) {
    return waitFor([&] { return flowItem(window, name) != nullptr; }, ms);
}

bool clickFlow(QQuickWindow& window, const char* name) {
    return click(window, flowItem(window, QString::fromLatin1(name)));
}

// Gives an empty string when the item is missing or hidden, which callers cannot tell apart from
// an item whose text is empty.
QString textOf(QQuickWindow& window, const char* name) {
    QQuickItem* item = flowItem(window, QString::fromLatin1(name));
    return item ? item->property("text").toString() : QString();
}

bool enabled(QQuickWindow& window, const char* name) {
    QQuickItem* item = flowItem(window, QString::fromLatin1(name));
    return item && item->isEnabled();
}

bool ticked(QQuickWindow& window, const char* name) {
    QQuickItem* item = flowItem(window, QString::fromLatin1(name));
    return item && item->property("checked").toBool();
}

// onboarding() holds the current step number while the flow runs. Once it holds no value, this is
// false for every number.
bool step(KelvraVimaApp& shell, int number) { return shell.model().onboarding() == std::optional<int>(number); }

}  // namespace

Tree tree(const fs::path& root) {
    Tree entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::none, error), end; !error && it != end;
         it.increment(error)) {
        const bool file = it->is_regular_file(error) && !it->is_symlink(error);
        entries[fs::relative(it->path(), root).string()] = file ? std::int64_t(it->file_size(error)) : -1;
    }
    return entries;
}

// The path itself or anything beneath it. The "/" guard keeps "/x/ab" from counting as under
// "/x/a".
bool under(const std::string& path, const std::string& folder) {
    return path == folder || path.starts_with(folder + "/");
}

// symlink_status does not follow the link, so a dangling symlink still counts as there.
bool there(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// `before` and `after` are keyed relative to `home`, while `moved` holds full paths, so each key
// is joined to `home` before it is matched against `moved`. Every entry outside a moved path must
// still exist with its size unchanged. Every new entry must lie under ".Trash", which is compared
// against the relative keys.
void checkOnlyMoved(Walk& walk, const fs::path& home, const Tree& before, const Tree& after,
                    const std::vector<std::string>& moved) {
    const Tree::const_iterator missing = after.end();
    for (const auto& [path, size] : before) {
        const std::string full = (home / path).string();
        if (std::any_of(moved.begin(), moved.end(), [&](const std::string& m) { return under(full, m); })) continue;
        const auto now = after.find(path);
        walk.check(now != missing && now->second == size, "an item that was not chosen moved or changed");
    }
    for (const auto& [path, size] : after)
        walk.check(before.contains(path) || under(path, ".Trash"), "something new was left outside the Trash");
}

// The server's handler shares a future that stays unready until letThrough(). The first sign-up is
// refused at once, and every later one is held until then, so the page can be seen while it is
// sending.
NewsletterService::NewsletterService() : released_(letGo_.get_future().share()) {
    server_.on("POST", "/orvel/v1/newsletter", [this, released = released_](const LoopbackServer::Request&) {
        // count_ rises on every request. Only the first gets the refusal (HTTP 200 with ok false),
        // which the page must show as a note without ending the flow.
        if (count_++ == 0) return LoopbackServer::Reply(200, R"({"ok":false,"error":"invalid_email"})");
        released.wait();
        return LoopbackServer::Reply(200, R"({"ok":true})");
    });
}

// Releases any request still held, so the server is not left waiting when the service goes away.
NewsletterService::~NewsletterService() { letThrough(); }

void NewsletterService::letThrough() {
    // std::exchange makes a second call do nothing. A second set_value on the same promise would
    // throw, and both onboardEnd and the destructor call this.
    if (!std::exchange(letThrough_, true)) letGo_.set_value();
}

// Only the bodies posted to the sign-up path, in the order the server recorded them.
std::vector<std::string> NewsletterService::signUps() const {
    std::vector<std::string> bodies;
    for (const auto& request : server_.requests())
        if (request.path == "/orvel/v1/newsletter") bodies.push_back(request.body);
    return bodies;
}

// Replaces the home's Mail folder with a plain file that cannot be listed. The access page then
// sees one protected folder it cannot read; onboardAccess later turns the path back into a folder.
fs::path hideMail(const fs::path& home) {
    const fs::path mail = home / "Library/Mail";
    fs::remove_all(mail);
    writeFile(mail, "not a folder\n");
    return mail;
}

// Effective visibility: hidden with any of its parents.
bool showing(QQuickWindow& window, const char* name) {
    QQuickItem* item = findItem(window, QString::fromLatin1(name));
    return item && item->isVisible();
}

// Step 1. Next is disabled until the agreement box is ticked; a click on it while disabled must
// leave the flow on step 1, and after ticking it must lead to step 2.
void onboardTerms(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    walk.check(waitForItem(window, QStringLiteral("terms")), "a first launch does not show the terms");
    walk.check(!showing(window, "sidebar"), "the sidebar shows during the first-run flow");
    walk.check(flowItem(window, QStringLiteral("next")) && !enabled(window, "next"),
               "Next is enabled before the terms are accepted");
    // The click's result is ignored on purpose. Next is disabled here, and the check below is
    // about the step staying put.
    clickFlow(window, "next");
    walk.check(step(shell, 1), "Next moves on with the box unticked");
    walk.shot(window, QStringLiteral("terms"));

    walk.check(clickFlow(window, "agree"), "the agreement box is missing");
    walk.check(enabled(window, "next"), "Next stays disabled with the box ticked");
    walk.shot(window, QStringLiteral("terms-agreed"));
    walk.check(clickFlow(window, "next") && step(shell, 2), "Next does not lead to Full Disk Access");
}

// Library/Mail is a plain file at launch, which no one can list: the request
// page shows; once it is a folder, the page finds access on by itself.
void onboardAccess(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window, const KeptOpener& opener,
                const fs::path& mail) {
    walk.check(waitForItem(window, QStringLiteral("accessRequest")), "Full Disk Access is not asked for");
    // The count of one comes from the Mail path that hideMail made a plain file.
    walk.check(textOf(window, "caption").startsWith(QStringLiteral("1 protected folder cannot be read")),
               "the caption does not count the unreadable folder");
    walk.shot(window, QStringLiteral("access-request"));
    // Allow opens the system settings through the recording opener and stays on step 2. The last
    // URL opened must name the all-files privacy list.
    walk.check(clickFlow(window, "allow") && step(shell, 2), "Allow Full Disk Access leaves the step");
    walk.check(!opener.opened.empty() && opener.opened.back().find("Privacy_AllFiles") != std::string::npos,
               "Allow Full Disk Access does not open the settings list");

    // Making Mail a folder again lets the page find access by itself, within the 8 seconds waited.
    fs::remove(mail);
    fs::create_directories(mail);
    walk.check(waitForItem(window, QStringLiteral("accessGranted"), 8000),
               "access granted meanwhile does not show on the page");
    walk.check(shell.model().fda().granted, "the model does not know access is on");
    walk.shot(window, QStringLiteral("access-granted"));
    walk.check(clickFlow(window, "begin") && step(shell, 3), "Begin does not lead on");
}

// The film moves on at its end, at a playback error, or by the watchdog;
// whichever comes, the user is not left on a black page.
void onboardVideo(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    // The wait ends either when the video page shows or when the flow has already left step 3, for
    // instance when the watchdog was quick.
    waitFor([&] { return flowItem(window, QStringLiteral("video")) || !step(shell, 3); });
    QQuickItem* page = flowItem(window, QStringLiteral("video"));
    // The player is watched through a QPointer because the page may be destroyed when the flow
    // moves on while the wait below still reads it.
    QPointer<QObject> player = page ? page->findChild<QObject*>(QStringLiteral("player")) : nullptr;
    // A screenshot is taken only if the film passed 1.5 seconds while the flow was still on step
    // 3. Otherwise the walk notes on stderr that the film did not play, and this is not a failure.
    if (player && waitFor([&] { return !step(shell, 3) || player->property("position").toLongLong() > 1500; }, 10000) &&
        step(shell, 3))
        walk.shot(window, QStringLiteral("video"));
    else
        std::fprintf(stderr, "walkthrough: the film did not play here; the flow must go on without it\n");
    // Up to 45 seconds for the film's end, a playback error or the watchdog to reach step 4.
    walk.check(waitFor([&] { return step(shell, 4); }, 45000), "the video step strands the user");
}

void onboardConsent(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    walk.check(waitForItem(window, QStringLiteral("consent")), "the consent step is not shown");
    // There is no self-updater here: its row is absent.
    walk.check(!flowItem(window, QStringLiteral("autoUpdate")), "the updater's row shows without an updater");
    // The defaults expected: the login item and the reminder ticked, statistics present but
    // unticked.
    walk.check(ticked(window, "menuAtLoginBox") && ticked(window, "reminderBox") &&
                   flowItem(window, QStringLiteral("statisticsBox")) && !ticked(window, "statisticsBox"),
               "the consent step does not start with all but statistics ticked");
    walk.shot(window, QStringLiteral("consent"));
    // Each click flips its box, leaving the reminder off and statistics on. The consent expected
    // below follows from that; autoUpdate stays true even though its row is absent.
    walk.check(clickFlow(window, "reminderBox") && clickFlow(window, "statisticsBox"), "a consent box is missing");
    walk.shot(window, QStringLiteral("consent-chosen"));
    walk.check(clickFlow(window, "continue") && step(shell, 5), "Continue does not lead to the tour");
    walk.check(shell.model().consent() ==
                   Consent{.menuAtLogin = true, .autoUpdate = true, .smartVimaReminder = false, .statistics = true},
               "the consent applied is not the one ticked");
    // Ticking the menu-bar monitor's box must leave an autostart entry in the home's configuration
    // folder.
    walk.check(fs::exists(shell.model().home() / ".config/autostart/kelvra-vima.desktop"),
               "the menu-bar monitor is not added to the login items");
}

// Step 5, a tour of seven pages indexed 0 to 6. Next and Back are tried once first, so the loop
// starts on page 0.
void onboardTour(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    walk.check(waitForItem(window, QStringLiteral("tour")), "the tour is not shown");
    auto index = [&] {
        QQuickItem* tour = flowItem(window, QStringLiteral("tour"));
        return tour ? tour->property("index").toInt() : -1;
    };
    walk.check(!flowItem(window, QStringLiteral("back")), "the first page of the tour offers Back");
    walk.check(clickFlow(window, "tourNext") && index() == 1, "Next does not turn the tour's page");
    walk.check(clickFlow(window, "back") && index() == 0, "Back does not turn the page back");
    // Seven clicks: the first six turn the page, and the seventh presses Done on page 6, which
    // must lead to step 6.
    for (int page = 0; page < 7; ++page) {
        walk.check(index() == page, "the tour skips a page");
        walk.check(textOf(window, "tourNext") == (page == 6 ? QStringLiteral("Done") : QStringLiteral("Next")),
                   "the tour's button is not Next, and Done on the last page");
        walk.shot(window, QStringLiteral("tour-%1").arg(page + 1));
        clickFlow(window, "tourNext");
    }
    walk.check(step(shell, 6), "Done on the last page does not lead to the newsletter");
}

// The service refuses the first sign-up and takes the second, which it holds
// until the page has been seen sending.
void onboardNewsletter(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    // Step 6. The service refuses the first sign-up and holds the second, so the refusal's note
    // and then the sending state can each be seen.
    walk.check(waitForItem(window, QStringLiteral("newsletter")), "the newsletter is not shown");
    walk.check(!flowItem(window, QStringLiteral("note")), "the newsletter starts with a note");
    walk.check(flowItem(window, QStringLiteral("subscribe")) && !enabled(window, "subscribe"),
               "Subscribe is enabled without an address");
    walk.shot(window, QStringLiteral("newsletter"));

    // The window must be active, or the typed keys would not reach the address field.
    window.requestActivate();
    walk.check(QTest::qWaitForWindowActive(&window), "the main window never takes the keyboard");
    walk.check(clickFlow(window, "email"), "the address field is missing");
    // The address is typed one character per key click, as a user types it.
    for (char key : std::string("walk@example.com")) QTest::keyClick(&window, key);
    walk.check(enabled(window, "subscribe"), "Subscribe stays disabled with an address");
    clickFlow(window, "subscribe");
    walk.check(waitForItem(window, QStringLiteral("note")), "a refused sign-up leaves no note");
    walk.check(step(shell, 6), "a refused sign-up ends the flow");
    walk.shot(window, QStringLiteral("newsletter-note"));

    // This second sign-up is held by the service, so the page stays in its sending state: the
    // button reads Sending... and is disabled, and the previous note stays up.
    clickFlow(window, "subscribe");
    walk.check(waitFor([&] { return textOf(window, "subscribe") == QStringLiteral("Sending..."); }),
               "a sign-up under way does not read Sending...");
    walk.check(flowItem(window, QStringLiteral("note")) != nullptr,
               "the note of the last attempt is gone while sending again");
    walk.check(!enabled(window, "subscribe"), "Subscribe is enabled while sending");
    walk.shot(window, QStringLiteral("newsletter-sending"));
}

// Releasing the held sign-up must end the flow and bring up the main window. Exactly two requests
// must have been sent, each carrying the typed address in quotes.
void onboardEnd(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window, NewsletterService& service) {
    service.letThrough();
    walk.check(waitFor([&] { return !shell.model().onboarding(); }), "a sign-up that went through does not end the flow");
    walk.check(waitFor([&] { return showing(window, "sidebar"); }), "the main window does not follow the flow");
    walk.shot(window, QStringLiteral("main"));
    const auto signUps = service.signUps();
    for (const std::string& body : signUps)
        walk.check(body.find("\"walk@example.com\"") != std::string::npos, "the address is not sent as typed");
    walk.check(signUps.size() == 2, "the newsletter is not asked exactly twice");
}

// Takes the wiring by value and returns it pointed at the loopback sign-up service and the
// recording opener, which the access step reads later.
ModelWiring FirstRun::wire(ModelWiring wiring) const {
    wiring.serviceBase = service_.base();
    wiring.opener = opener_;
    return wiring;
}

// The pages run in the flow's own order. Each function starts from the step that the one before it
// left the flow on.
void FirstRun::walkThrough(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    onboardTerms(walk, shell, window);
    onboardAccess(walk, shell, window, *opener_, mail_);
    onboardVideo(walk, shell, window);
    onboardConsent(walk, shell, window);
    onboardTour(walk, shell, window);
    onboardNewsletter(walk, shell, window);
    onboardEnd(walk, shell, window, service_);
}

// The first visible item named "card-" plus the place, then its named child's text. An empty
// string means the card is missing, the child is missing or hidden, or its text is empty.
QString cardText(QQuickWindow& window, const QString& place, const QString& name) {
    const auto cards = findItems(window, [&](QQuickItem* item) {
        return item->objectName() == QStringLiteral("card-") + place && item->isVisible();
    });
    if (cards.isEmpty()) return {};
    QQuickItem* text = findItem(window, name, cards.first());
    return text && text->isVisible() ? text->property("text").toString() : QString();
}

// Starts the smart scan with the main button, waits up to 90 seconds for its results, and returns
// what the cleanup card offered. junk holds the offered paths still on disk, trashed holds those
// of them that go to the Trash rather than being removed outright, and threats holds the matched
// threats.
SmartOffer smartScan(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    SmartOffer run;
    walk.check(goTo(window, shell, QStringLiteral("overview")), "the sidebar does not show Smart Vima");
    QQuickItem* intro = findItem(window, QStringLiteral("smartIntro"));
    walk.check(intro && intro->isVisible(), "Smart Vima does not open on its intro");
    walk.shot(window, QStringLiteral("smart-intro"));

    AppModel& model = shell.model();
    walk.check(click(window, findItem(window, QStringLiteral("mainButton"))), "the main button is missing");
    walk.check(model.smart().isScanning(), "the main button does not start Smart Vima");
    // Whichever card runs when the window is next drawn: on a loaded machine
    // a quick first stage may be over before that.
    walk.check(waitFor([&] {
                   for (const Place card : smartVimaCards) {
                       const std::string_view place = name(card);
                       const QString shown = QString::fromUtf8(place.data(), static_cast<qsizetype>(place.size()));
                       if (!cardText(window, shown, QStringLiteral("looking")).isEmpty()) return true;
                   }
                   return false;
               }),
               "the running card does not say what it looks for");
    walk.shot(window, QStringLiteral("smart-scanning"));
    walk.check(waitFor([&] { return model.smart().kind == SmartStage::Kind::results; }, 90000),
               "Smart Vima never reaches its results");
    QTest::qWait(200);
    walk.shot(window, QStringLiteral("smart-results"));

    run.offered = cardText(window, QStringLiteral("cleanup"), QStringLiteral("figure"));
    walk.check(!run.offered.isEmpty(), "the cleanup card shows no figure");
    walk.check(cardText(window, QStringLiteral("cleanup"), QStringLiteral("line")) == QStringLiteral("of junk to clean"),
               "the cleanup card does not say what its figure is");
    // offeredBytes sums every offered item, even one no longer on disk, while junk keeps only the
    // paths still present, so smartRun checks only what can actually vanish.
    for (const CleanItem& item : model.smartJunk()) {
        run.offeredBytes += item.bytes;
        if (!there(item.path)) continue;
        run.junk.push_back(item.path);
        if (!TrashManager::removesDirectly(item)) run.trashed.push_back(item.path);
    }
    walk.check(!run.junk.empty(), "Smart Vima found no junk on the generated home");
    for (const ThreatMatch& match : model.smartThreats()) run.threats.push_back(match.path);

    return run;
}

// Presses Run and waits up to 30 seconds for the done stage. The cleanup card must read "Cleaned",
// with the figure the model's fileSize formatting gives for the junk cleaned. Every offered path
// still present before, and every threat, must then be gone.
void smartRun(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window, const SmartOffer& run) {
    AppModel& model = shell.model();
    walk.check(shell.bridge().mainButton().title == QStringLiteral("Run"), "the results do not offer Run");
    walk.check(click(window, findItem(window, QStringLiteral("mainButton"))), "the main button is gone");
    walk.check(waitFor([&] { return model.smart().kind == SmartStage::Kind::done; }, 30000), "Run never ends");
    QTest::qWait(200);
    walk.shot(window, QStringLiteral("smart-done"));

    walk.check(cardText(window, QStringLiteral("cleanup"), QStringLiteral("line")) == QStringLiteral("Cleaned"),
               "the cleanup card does not say it cleaned");
    walk.check(model.smartRan() && model.smartRan()->junk > 0, "Run cleaned nothing");
    walk.check(cardText(window, QStringLiteral("cleanup"), QStringLiteral("figure")) ==
                   QString::fromStdString(fileSize(model.smartRan() ? model.smartRan()->junk : 0)),
               "the cleanup card does not show what Run cleaned");
    for (const std::string& path : run.junk) walk.check(!there(path), "a cleaned file is still in its place");
    for (const std::string& path : run.threats) walk.check(!there(path), "a removed threat is still in its place");
    walk.check(model.smartRan() && model.smartRan()->threats == int(run.threats.size()),
               "Run does not count the threats it removed");
}

namespace {

// What a path holds: each file under it (the path itself for a file) by its
// place relative to the path, with its contents.
using Contents = std::map<std::string, std::string>;
// A regular file maps to the single key "."; a folder maps each regular file below it by its
// relative path. An unreadable file counts as empty, and a missing path gives an empty map, which
// the caller treats as nothing on disk.
Contents contentsOf(const fs::path& path) {
    Contents contents;
    std::error_code error;
    if (fs::is_regular_file(fs::symlink_status(path, error))) {
        contents["."] = FileIO::read(path).value_or("");
        return contents;
    }
    for (auto entry = fs::recursive_directory_iterator(path, error); !error && entry != fs::end(entry);
         entry.increment(error))
        if (entry->is_regular_file()) contents[fs::relative(entry->path(), path).string()] = FileIO::read(entry->path()).value_or("");
    return contents;
}

QQuickItem* mainButton(QQuickWindow& window) { return findItem(window, QStringLiteral("mainButton")); }

// The lines of the page's review list that `list` shows.
ReviewRows* reviewRows(QQuickItem& list) {
    // qobject_cast checks only that the list's model is a RowList; the static_cast then takes it
    // to be ReviewRows. A list without a model gives null.
    return static_cast<ReviewRows*>(qobject_cast<RowList*>(list.property("model").value<QObject*>()));
}

// The page's review list and the line of it that `wanted` picks, scrolled
// into the middle of the list: the list makes only the lines in view.
QQuickItem* showLine(QQuickWindow& window, const std::function<bool(const ReviewRow&)>& wanted) {
    // Scrolls the wanted line to the centre (ListView's Center mode is 1) and waits 50 ms so its
    // delegate exists. It returns the list, not the line, and null when no line matches.
    QQuickItem* list = findItem(window, QStringLiteral("cards"));
    auto* rows = list ? reviewRows(*list) : nullptr;
    if (!rows) return nullptr;
    const auto& lines = rows->rows();
    const auto found = std::find_if(lines.begin(), lines.end(), wanted);
    if (found == lines.end()) return nullptr;
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, int(found - lines.begin())),
                              Q_ARG(int, 1 /* ListView.Center */));
    QTest::qWait(50);
    return list;
}

// The header of a category's card: the part of it that opens and collapses it.
QQuickItem* cardToggle(QQuickWindow& window, const QString& category) {
    QQuickItem* list = showLine(window, [&](const ReviewRow& row) {
        return row.kind == ReviewRow::header && row.category == category;
    });
    if (!list) return nullptr;
    // Walks up from each "toggle" to the delegate whose kind is "header" and whose category
    // matches, since toggles of other headers may also be in view.
    for (QQuickItem* toggle : findItems(window, [](QQuickItem* i) { return i->objectName() == "toggle"; }, list))
        for (QQuickItem* line = toggle; line; line = line->parentItem())
            if (line->property("kind").toString() == "header")
                if (line->property("category").toString() == category) return toggle;
    return nullptr;
}

// The tick box of the item row of `path`.
QQuickItem* itemBox(QQuickWindow& window, const std::string& path) {
    const QString wanted = QString::fromStdString(path);
    QQuickItem* list = showLine(window, [&](const ReviewRow& row) { return row.kind == ReviewRow::item && row.path == wanted; });
    if (!list) return nullptr;
    // The row is matched by its item's path, and its first check box is returned; null when the
    // row is not built or has no box.
    for (QQuickItem* row : findItems(window, [](QQuickItem* i) { return i->objectName() == "itemRow"; }, list)) {
        if (row->property("item").toMap().value(QStringLiteral("path")).toString() != wanted) continue;
        const auto boxes = findItems(window, [](QQuickItem* i) { return i->inherits("QQuickCheckBox"); }, row);
        return boxes.isEmpty() ? nullptr : boxes.first();
    }
    return nullptr;
}

// Picks an entry of the review toolbar's Select menu by its title.
bool choosePolicy(QQuickWindow& window, const QString& title) {
    // Opens the toolbar's Select menu and waits 300 ms for its entries, then clicks the first
    // visible menu item whose text is the title.
    if (!click(window, findItem(window, QStringLiteral("select")))) return false;
    QTest::qWait(300);
    const auto entries = findItems(window, [&](QQuickItem* i) {
        return i->inherits("QQuickMenuItem") && i->property("text").toString() == title && i->isVisible();
    });
    return !entries.isEmpty() && click(window, entries.first());
}

// The model's category `id`, when the last scan published it.
const CacheCategory* category(const AppModel& model, const std::string& id) {
    // Points into the model's current categories, so the pointer is only good until the next scan
    // publishes new ones.
    for (const CacheCategory& c : model.categories())
        if (c.id == id) return &c;
    return nullptr;
}

void scanWithMainButton(Walk& walk, QQuickWindow& window, KelvraVimaApp& shell) {
    walk.check(shell.bridge().mainButton().title == QStringLiteral("Scan"), "the main button does not offer Scan");
    walk.check(click(window, mainButton(window)), "the main button cannot be clicked");
    // A quick scan may have ended before the first poll sees it running, so categories already
    // published also count as started. The scan then gets up to 90 seconds to end.
    walk.check(waitFor([&] { return shell.model().scanning(); }, 30000) || !shell.model().categories().empty(),
               "the main button does not start a scan");
    walk.check(waitFor([&] { return !shell.model().scanning(); }, 90000), "the scan never ends");
    QTest::qWait(100);
}

}  // namespace

// Scans Cleanup, opens a collapsed card, keeps one item back from Select All, cleans, checks the
// disk and the Trash batch, then undoes. It returns the paths removed outright, which Undo does
// not bring back, and an empty list when no usable card exists.
std::vector<std::string> cleanupCleanAndUndo(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    AppModel& model = shell.model();
    const fs::path home = model.home();

    // Cleanup, through the sidebar, scanned with the main button.
    walk.check(goTo(window, shell, QStringLiteral("cleanup")), "the sidebar does not show Cleanup");
    walk.shot(window, QStringLiteral("cleanup-intro"));
    scanWithMainButton(walk, window, shell);
    walk.check(!model.categories().empty(), "the Cleanup scan publishes no categories");
    QQuickItem* reviewAll = findItem(window, QStringLiteral("reviewAll"));
    walk.check(reviewAll != nullptr, "the Cleanup scan does not end on the tiles page");
    walk.shot(window, QStringLiteral("cleanup-tiles"));

    // The System Junk tile opens the review with every other card collapsed.
    QQuickItem* tile = findItem(window, QStringLiteral("tile0"));
    // The tile's Review button is found by its text and its button type among the tile's own
    // items.
    const auto tileReview = tile ? findItems(window, [](QQuickItem* i) {
        return i->property("text").toString() == QStringLiteral("Review") && i->inherits("QQuickAbstractButton");
    }, tile) : QList<QQuickItem*>{};
    walk.check(!tileReview.isEmpty() && click(window, tileReview.first()), "the System Junk tile has no Review");
    walk.check(model.reviewing() && findItem(window, QStringLiteral("cards")), "Review does not show the review list");
    walk.shot(window, QStringLiteral("cleanup-review"));

    // Open a card the tile's Review left collapsed, one that holds a ticked item.
    const std::set<std::string> systemJunk{"caches", "logs", "system", "devtools"};
    std::string opened;
    for (const CacheCategory& c : model.categories())
        if (!c.reportOnly && !systemJunk.contains(c.id) && !AppModel::clutterIDs().contains(c.id) &&
            std::any_of(c.items.begin(), c.items.end(), [&](const CleanItem& i) { return model.ticked().contains(i.path); }))
            opened = c.id;
    walk.check(!opened.empty(), "no collapsed card holds a ticked item");
    // Everything after this needs such a card, so the step stops here.
    if (opened.empty()) return {};
    const QString openedId = QString::fromStdString(opened);
    auto* screenRows = reviewRows(*findItem(window, QStringLiteral("cards")));
    const auto cardOpen = [&] {
        for (const ReviewRow& row : screenRows->rows())
            if (row.kind == ReviewRow::header && row.category == openedId) return row.open;
        return false;
    };
    walk.check(!cardOpen(), "the tile's Review leaves another card open");
    walk.check(click(window, cardToggle(window, openedId)) && cardOpen(), "a collapsed card does not open on a click");
    walk.shot(window, QStringLiteral("cleanup-card-open"));

    // Untick one item of the open card by its box.
    const auto& openedItems = category(model, opened)->items;
    // Dereferencing is safe: `opened` was chosen for holding a ticked item.
    const CleanItem kept = *std::find_if(openedItems.begin(), openedItems.end(),
                                         [&](const CleanItem& i) { return model.ticked().contains(i.path); });
    walk.check(click(window, itemBox(window, kept.path)) && !model.ticked().contains(kept.path),
               "an item's box does not untick it");
    walk.shot(window, QStringLiteral("cleanup-unticked"));

    // Select All through the toolbar ticks it again: untick it once more.
    walk.check(choosePolicy(window, QStringLiteral("Select All")), "the Select menu has no Select All");
    walk.check(model.ticked().contains(kept.path), "Select All leaves an item unticked");
    walk.shot(window, QStringLiteral("cleanup-select-all"));
    // Select All ticks `kept` again, so it is unticked once more before the clean.
    if (model.ticked().contains(kept.path))
        walk.check(click(window, itemBox(window, kept.path)) && !model.ticked().contains(kept.path),
                   "an item's box does not untick it after a policy");

    // What the main button will move, as it is on disk now. Caches and logs
    // are removed outright, as the confirmation bar says; the rest goes to
    // the Trash, and only that comes back with Undo.
    std::map<std::string, Contents> before, removed;
    // Items removed outright go to `removed`, the rest to `before`; both keep their contents as on
    // disk now. Undo is later expected to bring back only `before`.
    for (const CleanItem& item : placeTicked(model, Place::cleanup))
        (TrashManager::removesDirectly(item) ? removed : before)[item.path] = contentsOf(item.path);
    const Contents keptBefore = contentsOf(kept.path);
    // An empty contents map means the path is missing on disk, so each of these checks that
    // something real will move and something real stays.
    walk.check(!before.empty() && !keptBefore.empty(), "nothing ticked for the Trash is on disk");
    walk.check(!before.contains(kept.path), "the unticked item goes with the clean");
    walk.check(shell.bridge().mainButton().title == QStringLiteral("Clean"), "the main button does not offer Clean");
    walk.shot(window, QStringLiteral("cleanup-ticked"));

    walk.check(click(window, mainButton(window)), "the main button cannot be clicked to clean");
    walk.check(waitFor([&] { return model.result().has_value(); }, 30000), "the clean shows no result");
    walk.check(findItem(window, QStringLiteral("undo")) && findItem(window, QStringLiteral("undo"))->isVisible(),
               "the result card offers no Undo");
    walk.shot(window, QStringLiteral("cleanup-result"));

    // Every ticked file left its place for the Trash, whole; the unticked
    // one stayed.
    const auto batch = model.trash().lastBatch();
    walk.check(batch.has_value(), "the clean left no batch to undo");
    // moved counts both kinds: with three items trashed and two removed outright, it must be 5,
    // and nothing may be skipped.
    walk.check(model.result() && model.result()->moved == int(before.size() + removed.size()) &&
                   model.result()->skipped.empty(),
               "the clean did not move every ticked item");
    for (const auto& [path, contents] : removed)
        walk.check(!fs::exists(fs::symlink_status(path)), "a ticked cache is still in its place");
    for (const auto& [path, contents] : before) {
        walk.check(!fs::exists(fs::symlink_status(path)), "a ticked item is still in its place");
        // With no batch, a default iterator stands in; `recorded` stays false, so it is never
        // dereferenced.
        const auto record = batch ? std::find_if(batch->records.begin(), batch->records.end(),
                                                 [&path = path](const TrashRecord& r) { return r.original == path; })
                                  : std::vector<TrashRecord>::const_iterator{};
        const bool recorded = batch && record != batch->records.end();
        walk.check(recorded, "a ticked item is not in the batch");
        if (!recorded) continue;
        // The copy must sit directly in the home's Trash, not in a folder below it.
        walk.check(fs::path(record->trashed).parent_path() == home / ".Trash", "a ticked item is not in the Trash");
        walk.check(contentsOf(record->trashed) == contents, "a ticked item is not whole in the Trash");
    }
    walk.check(contentsOf(kept.path) == keptBefore, "the unticked item was touched");

    // Undo on the result card puts everything back as it was.
    walk.check(click(window, findItem(window, QStringLiteral("undo"))), "Undo cannot be clicked");
    walk.check(waitFor([&] { return model.result() && model.result()->restored > 0; }, 30000),
               "Undo shows no result");
    // restored must equal only the trashed items, since those removed outright have no copy to
    // restore.
    walk.check(model.result() && model.result()->restored == int(before.size()) && model.result()->notRestored == 0,
               "Undo does not restore every item");
    for (const auto& [path, contents] : before)
        walk.check(contentsOf(path) == contents, "an item is not back where it was, whole");
    for (const auto& [path, contents] : removed)
        walk.check(!fs::exists(fs::symlink_status(path)), "Undo brings back a cache removed outright");
    walk.check(contentsOf(kept.path) == keptBefore, "the unticked item was touched by Undo");
    walk.shot(window, QStringLiteral("cleanup-undone"));
    std::vector<std::string> outright;
    for (const auto& [path, contents] : removed) outright.push_back(path);
    return outright;
}

void searchFromTheEnd(Walk& walk, QQuickWindow& window) {
    QQuickItem* list = findItem(window, QStringLiteral("cards"));
    walk.check(list != nullptr, "the review list is not shown");
    if (!list) return;
    // `lines` refers to the model's rows and follows them as the search filters them.
    const auto& lines = reviewRows(*list)->rows();
    const auto first = std::find_if(lines.begin(), lines.end(), [](const ReviewRow& row) { return row.kind == ReviewRow::item; });
    walk.check(first != lines.end(), "the review list lists no item");
    if (first == lines.end()) return;
    const QString path = first->path;
    // The start of its name, in letters and digits a key each.
    QString label = first->record.value(QStringLiteral("label")).toString();
    // Cuts the label at its first character that is not an ASCII letter or digit, so each
    // remaining character is a single key: "Logs2 old" becomes "Logs2".
    label.truncate(std::find_if(label.begin(), label.end(), [](QChar c) { return c.unicode() > 127 || !c.isLetterOrNumber(); }) -
                   label.begin());
    // The line count before the search; clearing the search must bring back exactly this many.
    const std::size_t all = lines.size();
    // The search starts with the list scrolled to its end, so its outcome must bring the view back
    // to the top.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");

    // Typed a key a frame, as a user types.
    QQuickItem* search = findItem(window, QStringLiteral("search"));
    walk.check(click(window, search), "the review list has no search field");
    walk.check(label.size() >= 3, "the first item's name does not start with a word");
    // Frames are told from the render thread, possibly after the step.
    const auto frames = std::make_shared<int>(0);
    // The lambda holds the counter by shared_ptr, so a frame reported after this function returns
    // still writes to a live int.
    const auto counting = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [frames] { ++*frames; });
    // Sends one key, then waits up to 5 seconds for a frame, asking for one on every poll.
    // toLatin1 is exact because the label was cut to ASCII.
    for (const QChar key : label) {
        const int before = *frames;
        QTest::keyClick(&window, key.toLatin1());
        waitFor([&] {
            window.update();
            return *frames > before;
        }, 5000);
    }
    QObject::disconnect(counting);
    const auto content = list->property("contentItem").value<QQuickItem*>();
    const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    const auto inView = [&](QQuickItem* item) {
        return shown.intersects(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
    };
    // The list from its top, the item found kept, and every line in view
    // drawn whole.
    const auto atTop = [&] { return list->property("contentY").toReal() <= list->property("originY").toReal() + 0.5; };
    const auto kept = [&] {
        const auto& now = reviewRows(*list)->rows();
        return std::any_of(now.begin(), now.end(), [&](const ReviewRow& row) { return row.path == path; });
    };
    // A line in view with opacity below 1 is still fading, so the view is whole only once every
    // such line is fully opaque.
    const auto whole = [&] {
        for (QQuickItem* line : content->childItems())
            if (line->isVisible() && line->height() > 0 && inView(line) && line->opacity() < 1) return false;
        return true;
    };
    walk.check(waitFor([&] { return atTop() && kept() && whole(); }, 5000),
               "a search typed at the end of the list does not show its outcome from the top, every line whole");
    walk.shot(window, QStringLiteral("cleanup-search"));

    // Ctrl+A selects the field's text and Backspace deletes it.
    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Backspace);
    walk.check(waitFor([&] { return reviewRows(*list)->rows().size() == all; }, 5000),
               "clearing the search does not bring every line back");
}

// Plants 20 cache folders of 500 files each (10,000 files), scans without the button, then cleans
// with the main button. Meanwhile it counts frames and watches the button show progress, and
// afterwards it matches the result, the Trash batch and the history entry.
void largeClean(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    AppModel& model = shell.model();
    const fs::path home = model.home();
    // Twenty applications' caches of five hundred files each.
    for (int app = 0; app < 20; ++app) {
        const fs::path folder = home / "Library/Caches" / ("com.walk.app" + std::to_string(app));
        fs::create_directories(folder);
        for (int file = 0; file < 500; ++file) std::ofstream(folder / ("f" + std::to_string(file))) << "cached";
    }
    walk.check(goTo(window, shell, QStringLiteral("cleanup")), "the sidebar does not show Cleanup");
    // The scan is awaited directly rather than through the button; review is then switched on, and
    // the button must offer Clean.
    QCoro::waitFor(model.scanCleanup(false));
    model.setReviewing(true);
    const std::vector<CleanItem> chosen = placeTicked(model, Place::cleanup);
    walk.check(chosen.size() >= 20, "the scan does not list the large caches, ticked");
    walk.check(shell.bridge().mainButton().title == QStringLiteral("Clean"), "the main button does not offer Clean");

    // Frames drawn while the clean runs, and what the main button says then.
    // The Trash's thread is held busy until the window has drawn twice, so
    // that a clean quicker than two frames still shows whether the window
    // draws while it waits.
    int frames = 0;
    bool counted = false;
    // Counts only frames drawn while the model is cleaning. `counted` turns true once the button's
    // title holds a slash, as a progress count such as "3/20" would.
    const auto watch = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (!model.cleaning()) return;
        ++frames;
        counted = counted || shell.bridge().mainButton().title.contains(QLatin1Char('/'));
    });
    std::promise<void> release;
    // Occupies the Trash's thread with a task that waits on `release`, so that the window's frames
    // can be counted before that task ends.
    QFuture<void> held = QtConcurrent::run(&AppModel::trashThread(),
                                           [waiting = release.get_future().share()] { waiting.wait(); });
    walk.check(click(window, mainButton(window)), "the main button cannot be clicked to clean");
    // The wait's outcome is kept before the release, so a timeout is reported even though the
    // clean then goes on.
    const bool drew = waitFor([&] {
        window.update();
        return frames >= 2 && counted;
    });
    // Released in every case, even after a timeout, so the held task ends and waitForFinished
    // returns.
    release.set_value();
    held.waitForFinished();
    walk.check(waitFor([&] { return !model.cleaning() && model.result().has_value(); }, 120000),
               "the large clean shows no result");
    QObject::disconnect(watch);
    walk.check(drew && frames >= 2, "the window drew no frames while the clean ran");
    walk.check(counted, "the main button did not count the items while the clean ran");
    walk.shot(window, QStringLiteral("cleanup-large-result"));

    // The history entry says what the disk shows: every item gone from its
    // place, those in the Trash counted as such.
    const std::optional<CleanResult> result = model.result();
    walk.check(result && result->skipped.empty(), "the large clean skipped items");
    // A set, so an item listed twice is counted once against the history.
    std::set<std::string> paths;
    for (const CleanItem& item : chosen) paths.insert(item.path);
    for (const std::string& path : paths) walk.check(!fs::exists(fs::symlink_status(path)), "a cleaned item is still there");
    const auto batch = model.trash().lastBatch();
    long inTrash = 0;
    // Counts batch records for chosen items whose copy actually exists in the Trash; the history
    // and the result must both give this number.
    if (batch)
        for (const TrashRecord& record : batch->records)
            if (paths.contains(record.original) && fs::exists(fs::symlink_status(record.trashed))) ++inTrash;
    walk.check(!model.activity().empty(), "the large clean is not in the history");
    if (model.activity().empty() || !result) return;
    // The first activity entry is taken as this clean's.
    const ActivityEntry& entry = model.activity().front();
    walk.check(entry.kind == ActivityEntry::Kind::cleanup && entry.count == static_cast<long>(paths.size()) &&
                   entry.count == result->moved,
               "the history does not count the cleaned items");
    walk.check(entry.trashed == inTrash && result->trashed == inTrash,
               "the history does not say how many items are in the Trash");
    walk.check(goTo(window, shell, QStringLiteral("activity")), "the sidebar does not show My Activity");
    const QString sentence = QString::fromStdString(ActivityText::sentence(entry));
    walk.check(!findItems(window, [&](QQuickItem* i) { return i->property("text").toString() == sentence; }).isEmpty(),
               "My Activity does not show the clean's sentence");
    walk.shot(window, QStringLiteral("cleanup-large-activity"));
}

// Scans My Clutter with the main button, then clicks the duplicates card's header twice: the first
// click collapses it and the second opens it again, after which the first duplicate's box must be
// found.
void clutterDuplicates(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    AppModel& model = shell.model();
    // My Clutter: its own scan, and the duplicates among the findings.
    walk.check(goTo(window, shell, QStringLiteral("clutter")), "the sidebar does not show My Clutter");
    walk.shot(window, QStringLiteral("clutter-intro"));
    scanWithMainButton(walk, window, shell);
    // Taken after this scan, so it points into the categories it published.
    const CacheCategory* duplicates = category(model, "duplicates");
    walk.check(duplicates && !duplicates->items.empty(), "My Clutter finds no duplicates");
    walk.check(findItem(window, QStringLiteral("cards")) != nullptr, "My Clutter's scan does not show the review list");
    walk.shot(window, QStringLiteral("clutter-review"));
    QQuickItem* toggle = cardToggle(window, QStringLiteral("duplicates"));
    walk.check(click(window, toggle), "the duplicates card has no header");
    walk.shot(window, QStringLiteral("clutter-duplicates-collapsed"));
    walk.check(click(window, cardToggle(window, QStringLiteral("duplicates"))), "the duplicates card does not open");
    if (duplicates && !duplicates->items.empty())
        walk.check(itemBox(window, duplicates->items.front().path) != nullptr, "the duplicates card shows no items");
    walk.shot(window, QStringLiteral("clutter-duplicates"));
}

namespace {

// A script that only exits, carrying in comments the two lines by which a
// published pattern of Mac malware knows an installer script; an agent
// starts it at login, as a real one would be started.
constexpr const char* kSample =
    "#!/bin/sh\n"
    "# A harmless sample for the known-threat scan; it only exits.\n"
    "# PIDS=`ps cax | grep installdp`\n"
    "# ${SCRIPT_DIR}/installdp ${FILE}\n"
    "exit 0\n";
constexpr const char* kSampleRule = "SnakeTurla_Installd_SH";

}  // namespace

// Writes the sample script with owner-only permissions and a launch agent that runs it at load. It
// returns the script's path, which the threat checks use.
fs::path plantThreat(const fs::path& home) {
    const fs::path sample = home / "Library/Application Support/Installd/installd.sh";
    writeFile(sample, kSample);
    // owner_all replaces the permissions outright, giving read, write and execute to the owner
    // only (0700).
    fs::permissions(sample, fs::perms::owner_all);
    writeFile(home / "Library/LaunchAgents/com.example.installd.plist",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
          "  <key>Label</key><string>com.example.installd</string>\n"
          "  <key>ProgramArguments</key><array><string>" +
              sample.string() +
              "</string></array>\n"
              "  <key>RunAtLoad</key><true/>\n</dict></plist>\n");
    return sample;
}

// This system has none of the tools the checks read; the walk's own system
// folder has the two that the guest account and automatic login checks name,
// and the shell answers those two as a Mac with the guest account on and
// automatic login off would. Every other check's tool stays missing, and
// every other program runs for real.
namespace {

// Handles only "/bin/zsh -c LINE" with exactly those two arguments; every other command goes to
// the inner runner. A line naming GuestEnabled answers "1" and one naming autoLoginUser answers
// "0", both with exit code 0. Any other line gets zsh's command-not-found, exit code 127.
class TwoChecksAnswered final : public CommandRunner {
public:
    explicit TwoChecksAnswered(std::shared_ptr<const CommandRunner> inner) : inner_(std::move(inner)) {}
    ShellResult run(const std::string& path, const std::vector<std::string>& args) const override {
        if (path != "/bin/zsh" || args.size() != 2 || args[0] != "-c") return inner_->run(path, args);
        if (args[1].find("GuestEnabled") != std::string::npos) return {"1\n", "", 0, false};
        if (args[1].find("autoLoginUser") != std::string::npos) return {"0\n", "", 0, false};
        return {"", "zsh: command not found", 127, false};
    }

private:
    std::shared_ptr<const CommandRunner> inner_;
};

}  // namespace

// Empty files at the two tool paths under `root` are enough for the checks to find them. Each
// runner the model asks for is made by the original factory, with the same timeout and stop flag,
// and then wrapped.
ModelWiring withTwoChecks(ModelWiring wiring, const fs::path& root) {
    for (const char* tool : {"usr/bin/defaults", "usr/bin/grep"}) writeFile(root / tool, "");
    wiring.env.root = root;
    wiring.env.runnerFor = [inner = wiring.env.runnerFor](double timeout, std::shared_ptr<StopFlag> stop) {
        return std::make_shared<const TwoChecksAnswered>(inner(timeout, std::move(stop)));
    };
    return wiring;
}

QString str(QQuickItem* item, const char* property) { return item ? item->property(property).toString() : QString(); }

// The header of a finding row: the part a click opens and closes.
QQuickItem* rowHeader(QQuickItem* row) { return row && !row->childItems().isEmpty() ? row->childItems().first() : nullptr; }

// Waits up to 120 seconds for the checkup to stop and a report to exist.
bool endsChecking(AppModel& model) {
    return waitFor([&] { return !model.checking() && model.report(); }, 120000);
}

// Both the row's objectName and its key in openFindings: "threat-", the rule name, a colon and the
// sample's path.
std::string threatKey(const fs::path& sample) { return std::string("threat-") + kSampleRule + ":" + sample.string(); }

// Starts the checkup from the intro's Scan. While it runs the button must offer Stop, and the
// report it reaches must show its hero on the page shown.
void checkupFirstReport(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    AppModel& model = shell.model();
    // The intro, reached through the sidebar; its start is the round button.
    walk.check(goTo(window, shell, QStringLiteral("checkup")), "the sidebar does not show Protection");
    walk.check(shell.bridge().mainButton().title == QStringLiteral("Scan"), "the intro does not offer Scan");
    walk.shot(window, QStringLiteral("checkup-intro"));

    walk.check(click(window, findItem(window, QStringLiteral("mainButton"))), "the main button is not shown");
    walk.check(waitFor([&] { return model.checking(); }, 30000), "the main button does not start a checkup");
    walk.check(shell.bridge().mainButton().title == QStringLiteral("Stop"), "a running checkup does not offer Stop");
    walk.shot(window, QStringLiteral("checking"));
    walk.check(endsChecking(model), "the first checkup never reaches its report");
    QQuickItem* hero = findItem(window, QStringLiteral("hero"), shownPage(window));
    walk.check(hero && hero->isVisible(), "the report shows no hero");
    walk.shot(window, QStringLiteral("first-report"));
}

void checkupThreatFound(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window, const fs::path& sample) {
    const std::string key = threatKey(sample);
    QQuickItem* threats = findItem(window, QStringLiteral("threats"), shownPage(window));
    QQuickItem* threatRow = findItem(window, QString::fromStdString(key), threats);
    walk.check(threatRow && threatRow->isVisible(), "the planted file is not in the known-threats card");
    walk.check(str(threatRow, "sentence") == QStringLiteral("Matches known Mac malware: Snake (Turla) for macOS"),
               "the planted file's row does not name its family");
    // The open state is checked only when the row could be scrolled into view and its header
    // clicked.
    if (bringIntoView(threatRow) && click(window, rowHeader(threatRow)))
        walk.check(shell.model().openFindings().contains(key), "the threat's row does not open");
    // The opened row fades in.
    QTest::qWait(400);
    walk.shot(window, QStringLiteral("threat-found"));
    // Scrolls back to the hero so the next step starts from the top of the report.
    if (auto* page = shownPage(window)) bringIntoView(findItem(window, QStringLiteral("hero"), page));
}

void checkupRemoveThreat(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window, const fs::path& sample) {
    AppModel& model = shell.model();
    const fs::path home = model.home();
    QQuickItem* threats = findItem(window, QStringLiteral("threats"), shownPage(window));
    walk.check(shell.bridge().mainButton().title == QStringLiteral("Remove"), "the main button does not offer Remove");
    walk.check(click(window, findItem(window, QStringLiteral("mainButton"))), "the main button is not shown");
    walk.check(waitFor([&] { return model.threatNote().has_value(); }), "Remove says nothing");
    walk.check(!fs::exists(sample), "Remove left the planted file in its place");
    const auto batch = model.trash().lastBatch();
    // Exactly one record: its original is the sample, and its copy exists directly in the home's
    // Trash.
    const bool recorded = batch && batch->records.size() == 1 && batch->records[0].original == sample.string() &&
                          fs::exists(batch->records[0].trashed) &&
                          fs::path(batch->records[0].trashed).parent_path() == home / ".Trash";
    walk.check(recorded, "the planted file is not in the Trash with its undo record");
    walk.check(model.canUndo(), "the removal cannot be undone");
    // `threats` was found before Remove, so this checks that the row is gone from that same card.
    walk.check(!findItem(window, QString::fromStdString(threatKey(sample)), threats), "the removed file is still listed");
    walk.check(model.threatNote().value_or("").starts_with("Moved to the Trash."), "the card does not say it moved");
    walk.check(shell.bridge().mainButton().title == QStringLiteral("Scan"), "the main button still offers Remove");
    walk.shot(window, QStringLiteral("removed"));
}

namespace {

// What an entry takes on disk, what is below it included, each path once:
// measured here apart from the application, the way `du` would.
std::int64_t allocated(const fs::path& path) {
    // Uses lstat, so a symlink counts its own blocks rather than its target's. st_blocks counts
    // 512-byte units: a 1-byte file taking 8 blocks counts as 4096 bytes. Folders add their
    // entries recursively, and a path that cannot be read counts 0.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    std::int64_t bytes = std::int64_t(st.st_blocks) * 512;
    if (S_ISDIR(st.st_mode)) {
        std::error_code error;
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
            bytes += allocated(it->path());
    }
    return bytes;
}

}  // namespace

// The title is checked before the click, so a button offering something else is never pressed.
bool pressMain(QQuickWindow& window, KelvraVimaApp& shell, const QString& title) {
    return shell.bridge().mainButton().title == title && click(window, findItem(window, QStringLiteral("mainButton")));
}

// Lists the applications, chooses Sketchpad and then Example, and checks which of Example's files
// are shown ticked. It then presses Uninstall and checks that the bundle and the ticked file are
// whole in the Trash and that nothing else moved.
void uninstallWithLeftovers(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    AppModel& model = shell.model();
    const fs::path home = model.home();
    const fs::path bundle = home / "Applications/Example.app";
    const std::string support = (home / "Library/Application Support/Example").string();
    const std::string preferences = (home / "Library/Preferences/com.example.app.plist").string();
    const std::string cache = (home / "Library/Caches/com.example.app").string();

    walk.check(goTo(window, shell, QStringLiteral("apps")), "the sidebar does not show Applications");
    walk.shot(window, QStringLiteral("apps-intro"));
    // Smart Vima lists them too; without it, the page starts at Scan.
    if (model.apps().empty())
        walk.check(pressMain(window, shell, QStringLiteral("Scan")), "Applications does not offer Scan");
    walk.check(waitFor([&] { return !model.apps().empty() && !model.loadingApps(); }), "the applications are never listed");
    // The first application row whose title is `name`, searched across the whole window.
    auto rowOf = [&](const QString& name) -> QQuickItem* {
        const auto rows = findItems(window, [&](QQuickItem* i) {
            return i->objectName() == QStringLiteral("appRow") && i->property("title").toString() == name;
        });
        return rows.isEmpty() ? nullptr : rows.first();
    };
    walk.check(waitFor([&] { return rowOf(QStringLiteral("Example")) && rowOf(QStringLiteral("Sketchpad")); }),
               "the generated home's applications have no rows in the list");
    walk.shot(window, QStringLiteral("apps-list"));

    // The other application first: its files must not stay behind for the
    // Uninstall of the one chosen next.
    auto choose = [&](const QString& name) {
        walk.check(click(window, rowOf(name)), "an application's row cannot be clicked");
        walk.check(waitFor([&] {
            return model.selectedApp() && model.selectedApp()->name == name.toStdString() && !model.leftovers().empty();
        }), "choosing an application lists none of its files");
    };
    choose(QStringLiteral("Sketchpad"));
    choose(QStringLiteral("Example"));
    QQuickItem* row = rowOf(QStringLiteral("Example"));
    walk.check(row && row->property("chosen").toBool(), "the chosen row is not shown selected");
    // Each file the application leaves behind has its row in the detail
    // column, ticked as its kind says: the cache stays unless the user ticks it.
    QQuickItem* detail = findItem(window, QStringLiteral("detailColumn"));
    std::map<std::string, bool> shownTicks;
    // The detail column's rows that carry an item with a path, mapped from path to whether each
    // shows ticked.
    if (detail)
        for (QQuickItem* item : findItems(window, [](QQuickItem* i) { return i->property("item").toMap().contains("path"); }, detail))
            shownTicks[item->property("item").toMap()["path"].toString().toStdString()] = item->property("ticked").toBool();
    // A clean earlier in the day may have removed the cache already. The
    // support folder is found by the application's name only, so it is
    // listed but left for the user to tick.
    std::map<std::string, bool> expected{{bundle.string(), true}, {support, false}, {preferences, true}};
    if (there(cache)) expected[cache] = false;
    walk.check(shownTicks == expected, "the detail column does not show the application's files with their ticks");
    walk.shot(window, QStringLiteral("apps-selected"));

    // Uninstall: the bundle and the ticked files go to the Trash, nothing else moves.
    const auto before = tree(home);
    std::map<std::string, std::map<std::string, std::int64_t>> leaving;
    for (const auto& [path, ticked] : expected)
        if (ticked) leaving[path] = tree(path);
    walk.check(pressMain(window, shell, QStringLiteral("Uninstall")), "the main button does not offer Uninstall");
    walk.check(waitFor([&] { return model.result().has_value(); }), "the uninstall gives no result");
    // The ticked entries are the bundle and the preferences, so exactly 2 items must move.
    walk.check(model.result() && model.result()->moved == 2 && model.result()->skipped.empty(),
               "the uninstall did not move exactly the application and its ticked file");
    walk.check(!model.selectedApp() && std::none_of(model.apps().begin(), model.apps().end(),
                                                    [&](const AppInfo& a) { return a.path == bundle.string(); }),
               "the removed application is still listed or selected");
    const fs::path trash = home / ".Trash";
    for (const auto& [path, contents] : leaving) {
        walk.check(!fs::exists(fs::symlink_status(path)), "an uninstalled item is still in its place");
        // Each item is expected in the Trash under its own file name.
        const fs::path trashed = trash / fs::path(path).filename();
        walk.check(fs::exists(trashed) && tree(trashed) == contents, "an uninstalled item is not whole in the Trash");
    }
    std::vector<std::string> moved;
    for (const auto& [path, contents] : leaving) moved.push_back(path);
    checkOnlyMoved(walk, home, before, tree(home), moved);
    // The other application stays listed, and the outcome shows beside it.
    walk.check(std::any_of(model.apps().begin(), model.apps().end(),
                           [](const AppInfo& a) { return a.name == "Sketchpad"; }),
               "the application that was not chosen left the list");
    detail = findItem(window, QStringLiteral("detailColumn"));
    // The outcome is searched for again in the detail column as it stands after the uninstall.
    auto* outcome = detail ? findItem(window, QStringLiteral("outcomeIcon"), detail) : nullptr;
    walk.check(outcome && outcome->isVisible(), "the detail column does not show the uninstall's outcome");
    walk.shot(window, QStringLiteral("apps-uninstalled"));
}

namespace {

// The children of the folder on display against the disk.
bool measuredAsOnDisk(const AppModel& model) {
    // False when no folder is open, or when none of its children is shown. Otherwise each child's
    // shown bytes must equal allocated() for that path, and the two maps must hold the same paths.
    if (!model.lensFolder()) return false;
    std::map<std::string, std::int64_t> shown, onDisk;
    for (const LensItem& item : model.lensItems()) shown[item.url.string()] = item.bytes;
    std::error_code error;
    for (fs::directory_iterator it(*model.lensFolder(), error), end; !error && it != end; it.increment(error))
        onDisk[it->path().string()] = allocated(it->path());
    return !shown.empty() && shown == onDisk;
}

}  // namespace

// Measures the home from Scan, enters Movies through its bubble and comes back with Back. Each
// time it compares the figures with the disk and checks the folder's title and whether Back shows.
void spaceMap(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    AppModel& model = shell.model();
    const fs::path home = model.home();
    walk.check(goTo(window, shell, QStringLiteral("spaceLens")), "the sidebar does not show Durer Oded");
    walk.check(pageTitle(window).isEmpty() || pageTitle(window) == QStringLiteral("Durer Oded"),
               "the space map names another place");
    walk.shot(window, QStringLiteral("lens-intro"));

    walk.check(pressMain(window, shell, QStringLiteral("Scan")), "the space map does not offer Scan");
    walk.check(waitFor([&] { return model.lensFolder() == home && !model.lensBusy(); }, 60000),
               "the home folder is never measured");
    walk.check(measuredAsOnDisk(model), "the home folder's figures differ from the disk");
    const auto movies = std::find_if(model.lensItems().begin(), model.lensItems().end(),
                                     [&](const LensItem& i) { return i.url == home / "Movies"; });
    // Movies must be listed as a folder of at least 160,000,000 bytes.
    walk.check(movies != model.lensItems().end() && movies->folder && movies->bytes >= 160'000'000,
               "Movies is not measured with its large film");
    QQuickItem* page = shownPage(window);
    auto* title = page ? findItem(window, QStringLiteral("folderTitle"), page) : nullptr;
    walk.check(title && title->property("text").toString() == QStringLiteral("~"), "the home folder is not shown as ~");
    auto* back = page ? findItem(window, QStringLiteral("back"), page) : nullptr;
    walk.check(back && !back->isVisible(), "the home folder offers Back");
    walk.shot(window, QStringLiteral("lens-home"));

    // Into the bubble of Movies, then Back.
    QQuickItem* bubble = nullptr;
    // If several bubbles carry the path of Movies, the last one found is kept.
    for (QQuickItem* item : findItems(window, [](QQuickItem* i) { return i->objectName() == QStringLiteral("bubble"); }))
        if (item->property("path").toString().toStdString() == (home / "Movies").string()) bubble = item;
    walk.check(click(window, bubble), "Movies has no bubble to click");
    walk.check(waitFor([&] { return model.lensFolder() == home / "Movies" && !model.lensBusy(); }),
               "clicking the bubble of Movies does not measure it");
    walk.check(measuredAsOnDisk(model), "the figures of Movies differ from the disk");
    // `title` was found at the home, so the same item must now read "~/Movies".
    walk.check(title && title->property("text").toString() == QStringLiteral("~/Movies"),
               "the folder entered is not shown under ~");
    walk.shot(window, QStringLiteral("lens-movies"));
    walk.check(back && back->isVisible() && click(window, back), "the folder entered offers no Back");
    walk.check(waitFor([&] { return model.lensFolder() == home && !model.lensBusy(); }), "Back does not lead home");
    walk.check(measuredAsOnDisk(model), "the home folder's figures differ from the disk after Back");
    walk.shot(window, QStringLiteral("lens-back"));
}

}  // namespace steps
