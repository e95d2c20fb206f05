/*
 * Presents one AppModel to the QML windows as Qt values: the sidebar places and the commands as
 * role lists, read accessors that turn model state into strings, maps and flags, and invokable
 * actions that either call the model or emit a request for the shell to act on. Each notify signal
 * of the model's own properties is forwarded as the single changed() signal, so the views re-read
 * what they show on any change. Each accessor and action checks model_ first and answers an empty
 * or default value, or does nothing, when it is null. The main button and Start Over are worked
 * out again from the model at every read and every press, through the functions of MainButton.
 */
#include "shell/ModelBridge.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>

#include "model/AppModel.h"
#include "model/Settings.h"
#include "protection/HealthReport.h"
#include "screens/activity/ActivityPresenter.h"
#include "screens/apps/AppsPresenter.h"
#include "screens/cloud/CloudPresenter.h"
#include "screens/onboarding/OnboardingPresenter.h"
#include "screens/spacelens/SpaceLensPresenter.h"
#include "screens/tools/ScreenCleaning.h"
#include "screens/tools/ToolsPresenter.h"
#include "protection/ThreatTargets.h"
#include "shell/MainButton.h"

namespace {

// The sidebar's rows in this order; settings and the count_ marker are not listed, so they never
// show as rows.
constexpr Place sidebarPlaces[] = {Place::overview, Place::cleanup,   Place::checkup, Place::performance,
                                   Place::apps,     Place::clutter,   Place::spaceLens, Place::cloud,
                                   Place::tools,    Place::activity};

// Built from the view's pointer and length, so a view that is not null-terminated converts
// correctly.
QString text(std::string_view value) { return QString::fromUtf8(value.data(), qsizetype(value.size())); }

// The two languages of an announcement text, under the keys "en" and "ko", for the page to pick
// from.
QVariantMap pair(const Localized2& texts) { return {{"en", text(texts.en)}, {"ko", text(texts.ko)}}; }

// Names that play() matches exactly, case included; any other name plays nothing.
constexpr std::pair<std::string_view, Sound> soundNames[] = {
    {"Purr", Sound::purr}, {"Basso", Sound::basso}, {"Funk", Sound::funk},
    {"Pop", Sound::pop},   {"Tink", Sound::tink},   {"Bottle", Sound::bottle},
};

}  // namespace

// Each role is computed from the Place of its row when the view asks for it.
std::vector<Role<Place>> ModelBridge::placeRoles() {
    return {{"name", [](Place place) { return text(name(place)); }},
            {"title", [](Place place) { return text(title(place)); }},
            {"icon", [](Place place) { return text(icon(place)); }}};
}

std::vector<Role<Command>> ModelBridge::commandRoles() {
    return {{"id", &Command::id}, {"menu", &Command::menu}, {"title", &Command::title}, {"shortcut", &Command::shortcut}};
}

namespace {

// The menu commands, then the application's own: the main window lists
// them all, since the tray that offers Settings and Quit may be missing.
std::vector<Command> allCommands(AppModel& model, ModelBridge* bridge) {
    // Menu commands come first, so their order in the list is kept and the application's three
    // follow.
    std::vector<Command> commands = menuCommands(model);
    // The closures hold a guarded pointer, so a command run after the bridge is gone does nothing.
    QPointer<ModelBridge> self(bridge);
    for (Command& command : applicationCommands([self] { if (self) self->showSettings(); },
                                                [self] { if (self) emit self->popoverRequested(); },
                                                [] { QCoreApplication::quit(); }))
        commands.push_back(std::move(command));
    return commands;
}

}  // namespace

ModelBridge::ModelBridge(AppModel& model, std::shared_ptr<Alerts> alerts, QObject* parent)
    : QObject(parent),
      model_(&model),
      alerts_(std::move(alerts)) {
    places_.reset({std::begin(sidebarPlaces), std::end(sidebarPlaces)});
    commands_.reset(allCommands(model, this));
    // Every published value of the model may change what the windows show,
    // so each one's change signal is passed on as one.
    const QMetaObject* meta = model.metaObject();
    const QMetaMethod changedSignal = QMetaMethod::fromSignal(&ModelBridge::changed);
    // Starts at propertyOffset: only the properties the model's own class declares, not those of
    // its bases such as objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // A property with no notify signal never raises changed(); signal is connected straight to
        // signal.
        if (property.hasNotifySignal()) connect(&model, property.notifySignal(), this, changedSignal);
    }
}

QString ModelBridge::place() const { return model_ ? text(name(model_->place())) : QString(); }

QString ModelBridge::placeTitle() const { return model_ ? text(title(model_->place())) : QString(); }

bool ModelBridge::rail() const { return model_ && ::rail(*model_); }

bool ModelBridge::onboarding() const { return model_ && model_->onboarding().has_value(); }

// Also 0 when there is no onboarding, so onboarding() is what tells the two apart.
int ModelBridge::onboardingStep() const { return model_ ? model_->onboarding().value_or(0) : 0; }

QString ModelBridge::titleLine() const {
    // Shown only while the Smart Vima scan runs with the sidebar shrunk to its rail; otherwise
    // empty.
    if (!model_ || !model_->smart().isScanning() || !::rail(*model_)) return {};
    return placeTitle();
}

MainButtonView ModelBridge::mainButton() const {
    MainButtonView view;
    if (!model_ || model_->onboarding()) return view;
    const std::optional<MainButton> button = ::mainButton(*model_);
    if (!button) return view;
    view.shown = true;
    view.title = QString::fromStdString(button->title);
    view.hasProgress = button->progress.has_value();
    view.progress = button->progress.value_or(0);
    view.enabled = button->enabled;
    // A ring counts as busy: the cleaning button with a share of 0.4 has busy false but draws its
    // ring, so the view shows it busy.
    view.busy = button->busy || button->progress.has_value();
    view.detail = QString::fromStdString(button->detail);
    return view;
}

bool ModelBridge::canStartOver() const {
    // backAction only builds the closure here; the question is asked only when startOver runs it.
    return model_ && !model_->onboarding() && backAction(*model_, *alerts_).has_value();
}

bool ModelBridge::menuOn() const {
    if (!model_) return true;
    const QVariant stored = model_->settings().value(QStringLiteral("menuEnabled"));
    // A key never stored reads as on.
    return !stored.isValid() || stored.toBool();
}

void ModelBridge::setMenuOn(bool on) {
    // Skips only when the value is unchanged and already stored, so setting the default for the
    // first time still writes it.
    if (!model_ || (menuOn() == on && model_->settings().stored(QStringLiteral("menuEnabled")))) return;
    model_->settings().set(QStringLiteral("menuEnabled"), on);
    emit menuOnChanged();
}

void ModelBridge::setTrayAvailable(bool available) {
    if (available == trayAvailable_) return;
    trayAvailable_ = available;
    emit trayAvailableChanged();
}

void ModelBridge::go(const QString& place) {
    if (!model_) return;
    if (const auto target = ::place(place.toStdString())) model_->go(*target);
}

void ModelBridge::pressMain() {
    if (!model_ || model_->onboarding()) return;
    // The button is recomputed at press time; a disabled one, such as while the model is asking,
    // does nothing.
    if (const auto button = ::mainButton(*model_); button && button->enabled) button->action();
}

void ModelBridge::startOver() {
    if (!model_ || model_->onboarding()) return;
    if (const auto action = backAction(*model_, *alerts_)) (*action)();
}

void ModelBridge::stopAll() {
    if (model_) model_->stopAll();
}

// Looks the id up among every command, the application's own included, and returns what runCommand
// reports.
bool ModelBridge::run(const QString& id) { return runCommand(commands_.rows(), id.toStdString()); }

QVariantList ModelBridge::announcements() const {
    QVariantList list;
    if (!model_) return list;
    for (const RemoteConfig::Announcement& each : model_->remote().announcements) {
        QVariantMap entry{{"id", text(each.id)}, {"title", pair(each.title)}, {"body", pair(each.body)}};
        // Optional keys are left out of the entry when the announcement has none.
        if (each.place) entry["place"] = text(*each.place);
        if (each.icon) entry["icon"] = text(*each.icon);
        list.append(entry);
    }
    return list;
}

QStringList ModelBridge::readNews() const {
    QStringList read;
    if (model_)
        for (const std::string& id : model_->readNews()) read.append(text(id));
    return read;
}

bool ModelBridge::sounds() const { return model_ && model_->settings().flag(QStringLiteral("sounds")); }

bool ModelBridge::themes() const { return model_ && model_->settings().flag(QStringLiteral("themes")); }

QDateTime ModelBridge::now() const { return model_ ? model_->now() : QDateTime(); }

void ModelBridge::markRead(const QString& id) {
    if (model_) model_->markRead(id.toStdString());
}

void ModelBridge::play(const QString& sound) {
    if (!model_) return;
    // Stops at the first name that matches.
    for (const auto& [name, which] : soundNames)
        if (sound == text(name)) return model_->sounds().play(which);
}

QVariantMap ModelBridge::fda() const {
    if (!model_) return {};
    return {{"granted", model_->fda().granted}, {"unreadable", model_->fda().unreadable}};
}

QStringList ModelBridge::scanModes() const {
    QStringList modes;
    for (ScanMode mode : allScanModes) modes.append(text(name(mode)));
    return modes;
}

// Needs no model, so it answers even when the model is gone.
QString ModelBridge::gradeWord(int score) const { return QString::fromStdString(word(gradeOf(score))); }

void ModelBridge::openPlace(const QString& place) {
    // The window is asked for before moving to the place, so the move lands in a shown window.
    emit mainWindowRequested();
    go(place);
}

void ModelBridge::openSettings(int tab) {
    if (!model_) return;
    model_->setSettingsTab(tab);
    emit settingsRequested();
}

void ModelBridge::settingChanged(const QString& key) {
    if (key == QStringLiteral("menuEnabled")) emit menuOnChanged();
    emit changed();
}

void ModelBridge::showSettings() { emit settingsRequested(); }

void ModelBridge::startScreenCleaning() {
    if (!cleaning_) {
        // Made once, with the bridge as parent; later calls start the same object again.
        cleaning_ = new ScreenCleaning(this);
        cleaning_->setModel(model_.data());
    }
    cleaning_->start();
}

void ModelBridge::setScreenCleaning(ScreenCleaning* cleaning) { cleaning_ = cleaning; }

// Each presenter is parented to `page` and ends with it; a place not named here gets null.
QObject* ModelBridge::pagePresenter(const QString& place, QObject* page) {
    if (!model_) return nullptr;
    if (place == QStringLiteral("apps")) return new AppsPresenter(model_.data(), {}, {}, {}, page);
    if (place == QStringLiteral("spaceLens")) return new SpaceLensPresenter(model_.data(), {}, page);
    if (place == QStringLiteral("cloud")) return new CloudPresenter(model_.data(), page);
    if (place == QStringLiteral("tools")) {
        auto* tools = new ToolsPresenter(page);
        tools->setModel(model_.data());
        connect(tools, &ToolsPresenter::screenCleaningRequested, this, &ModelBridge::startScreenCleaning);
        return tools;
    }
    if (place == QStringLiteral("onboarding")) {
        auto* flow = new OnboardingPresenter(model_.data(), {}, page);
        // Quitting from onboarding ends the whole application, not just the window.
        connect(flow, &OnboardingPresenter::quitRequested, QCoreApplication::instance(), &QCoreApplication::quit);
        return flow;
    }
    if (place == QStringLiteral("activity")) {
        auto* activity = new ActivityPresenter(page);
        activity->setModel(model_.data());
        return activity;
    }
    return nullptr;
}
