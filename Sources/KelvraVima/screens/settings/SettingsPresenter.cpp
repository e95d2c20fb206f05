/*
 * Connects the settings window's QML to one AppModel: reads go straight to the model's Settings
 * store, and writes store at once and then call changed(), which bumps revision_ and emits
 * settingChanged so that bindings through flag(), number() or text() read again. A few keys act
 * beyond storage: the reminder goes through the consent record, the Dock and threat-watch keys
 * call the model when their value flips, and the reminder interval reschedules. The two consent
 * boxes keep shown copies in autoUpdate_ and statistics_, filled by load() and changed only by the
 * choose methods. Most getters return a default while no model is set.
 */
#include "screens/settings/SettingsPresenter.h"

#include <filesystem>

#include <QCoreApplication>
#include <QVariantMap>

#include "design/DesignRules.h"
#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "model/FinderService.h"
#include "model/Settings.h"
#include "platform/Bundle.h"
#include "platform/ServicesMenu.h"
#include "screens/settings/SettingsRules.h"

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Turns each picker choice into a {value, label} map for QML; choiceIndex later matches a stored
// number against these value fields.
QVariantList choiceList(const std::array<SettingsRules::Choice, 4>& choices) {
    QVariantList list;
    for (const auto& choice : choices) list.append(QVariantMap{{"value", choice.value}, {"label", q(choice.label)}});
    return list;
}

const QString kDock = QStringLiteral("keepInDock");
const QString kReminder = QStringLiteral("remindSmartVima");
const QString kEvery = QStringLiteral("remindEvery");
const QString kMode = QStringLiteral("scanMode");

}  // namespace

SettingsPresenter::SettingsPresenter(QObject* parent)
    : QObject(parent), resources_(q(Bundle::resourceDirectory().string())) {}

QObject* SettingsPresenter::model() const { return model_; }

void SettingsPresenter::setModel(QObject* model) {
    auto* app = qobject_cast<AppModel*>(model);
    if (app == model_) return;
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = app;
    if (app) {
        connect(app, &AppModel::settingsTabChanged, this, &SettingsPresenter::tabChanged);
        connect(app, &AppModel::fdaChanged, this, &SettingsPresenter::accessChanged);
        // With no model, the updater flag keeps its last value.
        setHasUpdater(app->hasUpdater());
    }
    // Every dependent property is announced anew because all of them read through model_; bumping
    // revision_ makes flag() and number() bindings re-evaluate against the new model's settings.
    emit modelChanged();
    emit tabChanged();
    emit accessChanged();
    ++revision_;
    emit revisionChanged();
}

int SettingsPresenter::tab() const { return model_ ? model_->settingsTab() : 0; }

void SettingsPresenter::setTab(int tab) {
    // Out-of-range tabs and calls without a model are dropped; the tab lives in the model, whose
    // settingsTabChanged is relayed as tabChanged.
    if (model_ && tab >= 0 && tab < int(SettingsRules::tabs.size())) model_->setSettingsTab(tab);
}

QVariantList SettingsPresenter::tabs() {
    QVariantList list;
    for (const auto& tab : SettingsRules::tabs)
        list.append(QVariantMap{{"tag", tab.tag},
                                {"title", q(T(tab.english, tab.korean))},
                                {"icon", q(std::string(SettingsRules::lucideIcon(tab.symbol)))}});
    return list;
}

bool SettingsPresenter::flag(const QString& key) const {
    // Without a model, every box reads ticked.
    return model_ ? SettingsRules::tickValue(model_->settings().value(key)) : true;
}

bool SettingsPresenter::storedFlag(const QString& key) const {
    // Unlike flag(), a missing value or a missing model reads false.
    return model_ && model_->settings().value(key).toBool();
}

void SettingsPresenter::setFlag(const QString& key, bool on) {
    if (!model_) return;
    Settings& settings = model_->settings();
    // was is read before any write, so the actions below run only when the value really flips.
    const bool was = SettingsRules::tickValue(settings.value(key));
    if (key == kReminder) {
        // Through the consent record, which stores the setting, asks for
        // notification permission when it comes on and schedules the reminder
        // anew: the pending one must not outlive an unticked box.
        model_->applyConsent(SettingsRules::withChoice(model_->consent(), settings.flag(kReminder),
                                                       SettingsRules::ConsentChoice::reminder, on));
        // changed() still fires, so bindings reread the flag that the consent record wrote.
        changed(key);
        return;
    }
    settings.set(key, on);
    changed(key);
    // changed() has already fired even for an unchanged value; only the actions below are skipped.
    if (was == on) return;
    if (key == kDock) model_->applyDock();
    if (key == QLatin1String("malwareMonitor") || key == QLatin1String("backgroundDetect")) model_->watchThreats();
}

int SettingsPresenter::number(const QString& key, int fallback) const {
    return model_ ? SettingsRules::numberValue(model_->settings().value(key), fallback) : fallback;
}

void SettingsPresenter::setNumber(const QString& key, int value) {
    if (!model_) return;
    // same needs a value already stored that reads back equal to the new one. Example: stored 7,
    // then setNumber(remindEvery, 7) leaves the reminder alone, while 14, or the first write of
    // all, reschedules it.
    const bool same = model_->settings().stored(key) && number(key, value) == value;
    model_->settings().set(key, value);
    changed(key);
    if (key == kEvery && !same) model_->notifier().scheduleReminder();
}

QString SettingsPresenter::text(const QString& key) const {
    return model_ ? model_->settings().text(key) : QString();
}

void SettingsPresenter::setText(const QString& key, const QString& value) {
    if (!model_) return;
    model_->settings().set(key, value);
    changed(key);
}

int SettingsPresenter::choiceIndex(const QVariantList& choices, const QString& key, int fallback) const {
    // Example: choices with values 1, 7 and 30 and a stored 7 give index 1; a stored 14 matches
    // none and gives -1.
    const int stored = number(key, fallback);
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].toMap().value("value").toInt() == stored) return i;
    return -1;
}

void SettingsPresenter::appeared() {
    if (model_) model_->refreshAccess();
}

void SettingsPresenter::load() {
    if (!model_) return;
    // No self-updater keeps a setting of its own here; the record is the
    // source either way.
    autoUpdate_ = model_->consent().autoUpdate;
    statistics_ = model_->consent().statistics;
    emit consentShownChanged();
}

void SettingsPresenter::chooseAutoUpdate(bool on) {
    // Without a self-updater nothing in the pane may change the choice.
    if (!model_ || !hasUpdater_ || on == autoUpdate_) return;
    // The shown copy changes before applyConsent so the box follows the tick at once; withChoice
    // gets the current record, the stored reminder flag and this one choice.
    autoUpdate_ = on;
    emit consentShownChanged();
    model_->applyConsent(SettingsRules::withChoice(model_->consent(), model_->settings().flag(kReminder),
                                                   SettingsRules::ConsentChoice::autoUpdate, on));
    changed(QStringLiteral("consent"));
}

void SettingsPresenter::chooseStatistics(bool on) {
    // Unlike auto-update, statistics can be chosen without a self-updater. An equal tick is
    // ignored, so no consent is applied when nothing changed.
    if (!model_ || on == statistics_) return;
    statistics_ = on;
    emit consentShownChanged();
    model_->applyConsent(SettingsRules::withChoice(model_->consent(), model_->settings().flag(kReminder),
                                                   SettingsRules::ConsentChoice::statistics, on));
    changed(QStringLiteral("consent"));
}

void SettingsPresenter::setHasUpdater(bool present) {
    if (present == hasUpdater_) return;
    hasUpdater_ = present;
    emit hasUpdaterChanged();
}

bool SettingsPresenter::insightsAvailable() { return DesignRules::insightsAvailable(); }

bool SettingsPresenter::accessGranted() const { return model_ && model_->fda().granted; }

QString SettingsPresenter::accessStatus() const {
    return accessGranted()
               ? q(T("Full Disk Access is on for Kelvra Vima", "Kelvra Vima의 전체 디스크 접근이 켜져 있음"))
               : q(T("Full Disk Access is off for Kelvra Vima", "Kelvra Vima의 전체 디스크 접근이 꺼져 있음"));
}

// Without a model, the Dock box reads as present, so it is not greyed before the model arrives.
bool SettingsPresenter::hasDock() const { return !model_ || model_->hasDock(); }

QString SettingsPresenter::dockNote() const {
    return hasDock() ? QString() : q(T("There is no Dock on this system.", "이 시스템에는 Dock이 없습니다."));
}

QString SettingsPresenter::finderTitle() { return q(handOverBox().title); }

QString SettingsPresenter::finderNote() {
    if (ServicesMenu::available())
        return q(T("Uninstall an app from Finder: right-click it, Services, Uninstall with Kelvra Vima.",
                   "Finder에서 앱을 오른쪽 클릭한 뒤 서비스 > Kelvra Vima로 제거를 고르세요."));
    return q(T("A terminal or a file manager's action hands an app over by running kelvra-vima --uninstall "
               "followed by the app's path; Kelvra Vima then shows it in the uninstaller.",
               "터미널이나 파일 관리자의 동작에서 kelvra-vima --uninstall 뒤에 앱 경로를 붙여 실행하면 앱이 "
               "넘어오고, Kelvra Vima가 제거 화면에 보여 줍니다."));
}

QString SettingsPresenter::aboutLine() {
    const QCoreApplication* app = QCoreApplication::instance();
    // The build number comes from a dynamic property on the application object; it is empty when
    // there is no application instance or no such property.
    return q(SettingsRules::aboutLine(QCoreApplication::applicationVersion(),
                                      app ? app->property("buildNumber").toString() : QString()));
}

QString SettingsPresenter::supportMail() { return q(std::string(SettingsRules::supportMail)); }

void SettingsPresenter::setResources(const QString& folder) {
    if (folder == resources_) return;
    resources_ = folder;
    emit resourcesChanged();
}

void SettingsPresenter::openPrivacyPolicy() {
    if (model_) model_->open(std::string(SettingsRules::privacyPage));
}

void SettingsPresenter::openHelp() {
    if (model_) model_->open(std::string(SettingsRules::helpPage));
}

void SettingsPresenter::writeToSupport() {
    if (model_) model_->open("mailto:" + std::string(SettingsRules::supportMail));
}

bool SettingsPresenter::canTurnOn() const {
    // Also decides turnOnTitle, which names the missing settings panes when the model cannot open
    // this link.
    return model_ && model_->canOpen(std::string(SettingsRules::fullDiskAccessLink));
}

QString SettingsPresenter::turnOnTitle() const {
    return canTurnOn() ? q(T("Turn On", "활성화")) : q(noSettingsPanes());
}

void SettingsPresenter::turnOnAccess() {
    if (model_) model_->open(std::string(SettingsRules::fullDiskAccessLink));
}

void SettingsPresenter::openNotices() {
    // The notices are looked up under resources_, which starts as the bundle's resource directory;
    // a missing file, or a status check that fails with its error swallowed, opens nothing.
    const std::filesystem::path file = std::filesystem::path(resources_.toStdString()) / "NOTICES.md";
    std::error_code error;
    if (!model_ || !std::filesystem::is_regular_file(file, error)) return;
    model_->open("file://" + file.string());
}

QVariantList SettingsPresenter::reminderChoices() { return choiceList(SettingsRules::reminderChoices()); }
QVariantList SettingsPresenter::trashChoices() { return choiceList(SettingsRules::trashChoices()); }
QVariantList SettingsPresenter::spaceChoices() { return choiceList(SettingsRules::spaceChoices()); }

QVariantList SettingsPresenter::modes() {
    QVariantList list;
    for (const auto& mode : SettingsRules::modeTexts())
        list.append(QVariantMap{{"value", q(mode.raw)}, {"label", q(mode.picker)}});
    return list;
}

int SettingsPresenter::modeIndex() const {
    // Matches the stored scanMode text against each mode's raw value, giving -1 when it names no
    // mode; it is notified through revisionChanged, so setText on scanMode re-evaluates it.
    const QString raw = text(kMode);
    const auto all = SettingsRules::modeTexts();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (raw.toStdString() == all[i].raw) return int(i);
    return -1;
}

QVariantList SettingsPresenter::modeGrid() const {
    const auto mode = SettingsRules::modeText(text(kMode));
    if (!mode) return {};
    return {QVariantMap{{"label", q(T("Speed:", "속도:"))}, {"text", q(mode->speed)}},
            QVariantMap{{"label", q(T("Depth:", "깊이:"))}, {"text", q(mode->depth)}},
            QVariantMap{{"label", q(T("Purpose:", "목적:"))}, {"text", q(mode->purpose)}}};
}

QVariantList SettingsPresenter::smartCards() {
    QVariantList list;
    for (Place card : smartVimaCards)
        list.append(QVariantMap{{"title", q(title(card))},
                                {"key", QStringLiteral("smart.") + q(std::string(name(card)))},
                                {"icon", q(std::string(icon(card)))}});
    return list;
}

void SettingsPresenter::setTrayAvailable(bool available) {
    if (available == trayAvailable_) return;
    trayAvailable_ = available;
    emit trayAvailableChanged();
}

QString SettingsPresenter::menuNote() const {
    // Empty while a tray exists; trayAvailable_ starts true, so no note shows until the windows
    // report otherwise.
    if (trayAvailable_) return {};
    return q(T("This desktop has no system tray, so the menu has no icon to open it from. Open it from the window's "
               "menu: Kelvra Vima Menu.",
               "이 데스크톱에는 시스템 트레이가 없어 메뉴를 여는 아이콘을 둘 수 없습니다. 창의 메뉴에서 "
               "Kelvra Vima 메뉴를 고르면 열립니다."));
}

void SettingsPresenter::changed(const QString& key) {
    // The single write notification; the consent choices report the key "consent" rather than a
    // stored setting key.
    ++revision_;
    emit revisionChanged();
    emit settingChanged(key);
}
