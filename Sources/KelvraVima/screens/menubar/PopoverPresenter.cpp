/*
 * Turns the monitor's latest reading, the application model's last checkup and the user's settings
 * into a grade block and four row lists for the popover, and carries out the popover's buttons.
 * The model and the monitor can be swapped at any time. Each setter swaps the one signal
 * connection it owns and then calls refresh. That signal connection, the constructor, and each
 * step of an eject all recompute everything through refresh, which ends by emitting changed. Drive
 * ejects are coroutines. The set of paths being ejected is shared with refresh, so those drives'
 * rows show as disabled.
 */
#include "screens/menubar/PopoverPresenter.h"

#include "model/AppModel.h"
#include "model/Settings.h"
#include "screens/menubar/MonitorModel.h"

// Refreshing before any model or monitor is set gives the "not checked yet" grade and four empty
// lists, so the view never binds to stale values.
PopoverPresenter::PopoverPresenter(QObject* parent) : QObject(parent) { refresh(); }

// Pairs each name the view binds to with the Row member it reads. All four lists share these
// roles.
std::vector<Role<Popover::Row>> PopoverPresenter::roles() {
    using Popover::Row;
    return {{"key", &Row::key},     {"icon", &Row::icon},         {"title", &Row::title},
            {"value", &Row::value}, {"subtitle", &Row::subtitle}, {"enabled", &Row::enabled}};
}

void PopoverPresenter::setModel(AppModel* model) {
    if (model_ == model) return;
    // The connection to the previous model is cut first. Otherwise its reportChanged would keep
    // refreshing the popover with a model it no longer shows.
    disconnect(reportWatch_);
    model_ = model;
    // A checkup finished in the main window changes the grade and the
    // malware issue while the popover is open.
    if (model_) reportWatch_ = connect(model_, &AppModel::reportChanged, this, &PopoverPresenter::refresh);
    refresh();
    emit modelChanged();
}

void PopoverPresenter::setMonitor(MonitorModel* monitor) {
    if (monitor_ == monitor) return;
    disconnect(readingWatch_);
    monitor_ = monitor;
    if (monitor_) readingWatch_ = connect(monitor_, &MonitorModel::rChanged, this, &PopoverPresenter::refresh);
    refresh();
    emit monitorChanged();
}

QObject* PopoverPresenter::modelObject() const { return model_; }
// qobject_cast gives null for an object of any other type, and setModel treats that like clearing
// the model.
void PopoverPresenter::setModelObject(QObject* model) { setModel(qobject_cast<AppModel*>(model)); }
QObject* PopoverPresenter::monitorObject() const { return monitor_; }
void PopoverPresenter::setMonitorObject(QObject* monitor) { setMonitor(qobject_cast<MonitorModel*>(monitor)); }

bool PopoverPresenter::hasReading() const { return monitor_ && monitor_->r(); }

// Without a score the QVariant stays null, so the view can tell "no score" apart from a score of
// 0.
QVariant PopoverPresenter::score() const { return grade_.score ? QVariant(*grade_.score) : QVariant(); }

Popover::Limits PopoverPresenter::limits() const {
    Popover::Limits limits;
    // Without a model, the Limits defaults apply: big disks only, 2 GB of trash, 100 GB of free
    // space.
    if (!model_) return limits;
    const Settings& settings = model_->settings();
    limits.bigDisksOnly = settings.flag(QStringLiteral("bigDisksOnly"));
    limits.trashGB = settings.number(QStringLiteral("trashGB"));
    limits.spaceGB = settings.number(QStringLiteral("spaceGB"));
    return limits;
}

void PopoverPresenter::refresh() {
    // A lasting empty optional, so the reference below always binds to something that outlives
    // this call, even with no model.
    static const std::optional<HealthReport> noReport;
    const std::optional<HealthReport>& report = model_ ? model_->report() : noReport;
    grade_ = Popover::grade(report);
    if (hasReading()) {
        const Reading& r = *monitor_->r();
        const Popover::Limits now = limits();
        tiles_.update(Popover::tiles(r));
        lines_.update(Popover::lines(r));
        // Passing the paths under eject lets drives() disable exactly those rows until ejectDrive
        // removes them from the set.
        drives_.update(Popover::drives(r, now, ejecting_));
        // Issues whose Fix opens a settings address are enabled only when the model says it can
        // open that address. Without a model, every such issue is disabled.
        issues_.update(Popover::issueRows(r, report, now, [this](const std::string& address) {
            return model_ && model_->canOpen(address);
        }));
    } else {
        // Without a reading, all four lists are emptied, but the grade above still follows the
        // report.
        tiles_.update({});
        lines_.update({});
        drives_.update({});
        issues_.update({});
    }
    emit changed();
}

void PopoverPresenter::shown() {
    if (monitor_) (void)monitor_->start();
}

void PopoverPresenter::hidden() {
    if (monitor_) monitor_->stop();
}

void PopoverPresenter::goTo(Place place) {
    if (!model_) return;
    // The application comes to the front first, then the main window is requested, and only then
    // does the model switch to the place.
    emit model_->activationRequested();
    emit mainWindowRequested();
    model_->go(place);
}

void PopoverPresenter::fix(const QString& key) {
    // A key that names no issue, or a missing model, makes Fix do nothing.
    const std::optional<Monitor::Issue> issue = monitorIssue(key.toStdString());
    if (!model_ || !issue) return;
    // Where this system has no settings pane to open, the greyed button
    // does nothing.
    if (const std::optional<std::string> address = Popover::fixAddress(*issue)) {
        model_->open(*address);
        return;
    }
    // Drive health has neither a settings address nor a place, so it gets its own explanation
    // instead.
    if (*issue == Monitor::Issue::driveHealth) {
        model_->smartDriveHowTo();
        return;
    }
    if (const std::optional<Place> place = Popover::fixPlace(*issue)) goTo(*place);
}

void PopoverPresenter::eject(const QString& path) { (void)ejectDrive(path.toStdString()); }

QCoro::Task<> PopoverPresenter::ejectDrive(std::string path) {
    // A second eject of a path already under way is ignored, so only one task per drive ever runs.
    if (!model_ || ejecting_.contains(path)) co_return;
    // Both pointers become null if their object is destroyed while the coroutine is suspended,
    // which the checks after each co_await rely on.
    QPointer<PopoverPresenter> self = this;
    QPointer<AppModel> model = model_;
    ejecting_.insert(path);
    // Refreshing before the eject starts disables the drive's row at once, not when the eject
    // ends.
    refresh();
    QCoro::Task<> ejecting = model->eject(path);
    co_await ejecting;
    if (!self) co_return;
    if (QPointer<MonitorModel> monitor = monitor_) {
        QCoro::Task<> listing = monitor->refreshDrives();
        co_await listing;
        if (!self) co_return;
    }
    // The path leaves the set only after the drive list has been read again. A drive that is still
    // attached then reappears enabled.
    ejecting_.erase(path);
    refresh();
}

void PopoverPresenter::openMain() { goTo(Place::overview); }

void PopoverPresenter::screenCleaning() { emit screenCleaningRequested(); }

void PopoverPresenter::openSettings() {
    emit settingsRequested();
    if (model_) emit model_->activationRequested();
}
