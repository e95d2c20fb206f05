#pragma once
// What every walkthrough scenario uses to drive the real window: the
// standard wiring for a generated home, finding items in the visual tree,
// clicking them as a user would, and pictures that must show something.
#include <filesystem>
#include <functional>
#include <string>
#include <map>

#include <QDir>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include "model/AppModel.h"

class KelvraVimaApp;

// One run of one scenario: where its pictures go and what failed.
class Walk {
public:
    Walk(QStringList arguments, QDir out) : arguments_(std::move(arguments)), out_(std::move(out)) {}

    const QStringList& arguments() const { return arguments_; }
    const QDir& out() const { return out_; }
    int failures() const { return failures_; }

    // Records a failure unless `holds`; the scenario goes on.
    void check(bool holds, const char* what);
    // Saves the window as "<step>-<name>.png" and checks that it shows more
    // than a handful of colours.
    void shot(QQuickWindow& window, const QString& name);

    // The application's wiring for $HOME with nothing asked off this machine
    // (no update look-ups, no service), the default alert answers, and the
    // first-run flow already done unless `onboarded` is false.
    ModelWiring wiring(bool onboarded = true) const;

private:
    QStringList arguments_;
    QDir out_;
    int failures_ = 0;
    int step_ = 0;
};

// The first item under `root` (the window's content item when null) whose
// objectName is `name`, searched through the visual tree: a Repeater's or a
// ListView's delegates are not the QObject children of the items they sit in.
QQuickItem* findItem(QQuickWindow& window, const QString& name, QQuickItem* root = nullptr);
// Every item under `root` that `pick` accepts, in tree order.
QList<QQuickItem*> findItems(QQuickWindow& window, const std::function<bool(QQuickItem*)>& pick,
                             QQuickItem* root = nullptr);
// Clicks the centre of `item` with the mouse and lets the window settle;
// false when the item is missing or not visible.
bool click(QQuickWindow& window, QQuickItem* item);
// The sidebar's entries by place name.
std::map<QString, QQuickItem*> sidebarEntries(QQuickWindow& window);
// Goes to `place` by clicking its sidebar entry.
bool goTo(QQuickWindow& window, KelvraVimaApp& shell, const QString& place);
// Clicks `item` and returns the milliseconds from the click to the end of
// the first frame drawn after it; negative when no frame comes.
double firstFrameAfterClick(QQuickWindow& window, QQuickItem* item);
// The title the shown page gives itself, empty when it has none.
QString pageTitle(QQuickWindow& window);
// Writes `text` to `file`, making its folders.
void writeFile(const std::filesystem::path& file, const std::string& text);
// Waits (the event loop running) until `done` holds, at most `ms`.
bool waitFor(const std::function<bool()>& done, int ms = 30000);

// Scrolls the scrolling view that holds `item` until the item shows, as the
// wheel would; false when no view holds it.
bool bringIntoView(QQuickItem* item);
// The page the window shows for the current place.
QQuickItem* shownPage(QQuickWindow& window);

// A named scenario, registered by a static object in its own file; the
// program runs the one named on its command line.
using Scenario = std::function<void(Walk&)>;
struct ScenarioEntry {
    ScenarioEntry(const char* name, Scenario run);
};
