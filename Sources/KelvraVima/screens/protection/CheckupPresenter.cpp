/*
 * Bridges the AppModel to the Protection page's views. Single-value getters read the model afresh
 * on each call, while the threat, fix, category, homepage, privacy and permission lists are
 * rebuilt into Records row models whenever the matching model signal fires. setModel() wires those
 * signals, then rebuilds every list and emits every change signal once. Category, browser and
 * service rows each carry a child Records of their own rows. Actions from the views go to the
 * model; the row-indexed ones look the row up in matches_ or homepageList_, which are kept in step
 * with the rows built from them.
 */
#include "screens/protection/CheckupPresenter.h"

#include <QUrl>

#include "design/DisplayText.h"
#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "screens/protection/CheckupText.h"

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
std::string s(const QString& text) { return text.toStdString(); }
QString toneName(Tone tone) { return q(std::string(name(tone))); }

// Roles shared by topFixes_ and every category's child rows; one function, ruleRow(), builds the
// rows for both, so each key it writes needs a role here.
const std::vector<Role<QVariantMap>> kRuleRoles{"key",    "ruleId", "icon",      "tone",     "sentence", "trailing",
                                   "ignored", "reason", "why",      "fix",      "hasFix",   "pane",
                                   "canIgnore", "adminFix", "shell", "nist"};

// A rule has a fix to show only when it failed or needs an administrator, and it can be ignored
// only then and only while it is not already ignored. trailing is the "Ignored" word or empty.
// Absent optional text, such as reason or pane, becomes an empty string.
QVariantMap ruleRow(const RuleResult& result, const QString& key) {
    const CheckupText::Look look = CheckupText::rowLook(result);
    const bool ignored = result.isIgnored();
    const bool hasFix = result.status == CheckStatus::fail || result.status == CheckStatus::needsAdmin;
    return {
        {"key", key},
        {"ruleId", q(result.id())},
        {"icon", q(look.icon)},
        {"tone", toneName(look.tone)},
        {"sentence", q(result.sentence())},
        {"trailing", ignored ? q(T("Ignored", "무시함")) : QString()},
        {"ignored", ignored},
        {"reason", q(result.reason().value_or(""))},
        {"why", q(result.rule.why.text())},
        {"fix", q(result.rule.fix.text())},
        {"hasFix", hasFix},
        {"pane", q(result.rule.pane.value_or(""))},
        {"canIgnore", hasFix && !ignored},
        {"adminFix", result.rule.adminFix},
        {"shell", q(result.rule.check.shell)},
        {"nist", q(CheckupText::nistLine(result.rule.nist))},
    };
}

}  // namespace

// The role names given to each Records here match the keys that the rebuild functions put in that
// list's row maps.
CheckupPresenter::CheckupPresenter(QObject* parent)
    : QObject(parent),
      threats_({"key", "kind", "icon", "tone", "sentence", "tag", "tagTone", "typeDetail", "advice", "startsFrom",
                "path", "patternLine"}),
      homepages_({"key", "sentence", "tag", "typeDetail", "label", "value"}),
      topFixes_(kRuleRoles),
      categories_({"title", "countLine", "updates", "rows"}),
      browsers_({"key", "name", "icon", "size", "traces"}),
      services_({"key", "service", "title", "why", "count", "apps"}) {}

QObject* CheckupPresenter::model() const { return model_; }

// qobject_cast yields null for an object that is not an AppModel, so passing such an object clears
// the model. Setting the same model again returns at once, which keeps the connections below from
// being made twice. Switching to another model first drops every connection from the old one to
// this presenter.
void CheckupPresenter::setModel(QObject* object) {
    auto* model = qobject_cast<AppModel*>(object);
    if (model == model_) return;
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    revealer_.setModel(model_);
    if (model_) {
        // The rows are rebuilt before the signals go out, so views reading the lists on
        // reportChanged see the new report.
        const auto report = [this] {
            rebuildReport();
            emit reportChanged();
            emit stateChanged();
        };
        const auto state = [this] { emit stateChanged(); };
        connect(model_, &AppModel::reportChanged, this, report);
        connect(model_, &AppModel::checkingChanged, this, state);
        // The note on Downloads depends on the access granted.
        connect(model_, &AppModel::fdaChanged, this, &CheckupPresenter::reportChanged);
        connect(model_, &AppModel::checkedChanged, this, state);
        connect(model_, &AppModel::checkStageChanged, this, state);
        connect(model_, &AppModel::checkupFailedChanged, this, state);
        connect(model_, &AppModel::stopNoteChanged, this, state);
        connect(model_, &AppModel::threatNoteChanged, this, state);
        connect(model_, &AppModel::remoteChanged, this, state);
        connect(model_, &AppModel::openFindingsChanged, this, &CheckupPresenter::openKeysChanged);
        connect(model_, &AppModel::homepagesChanged, this, [this] { rebuildHomepages(); });
        connect(model_, &AppModel::privacyChanged, this, [this] {
            rebuildPrivacy();
            emit privacyChanged();
        });
        connect(model_, &AppModel::wifiChanged, this, &CheckupPresenter::privacyChanged);
        connect(model_, &AppModel::privacyTickedChanged, this, &CheckupPresenter::tickedChanged);
        connect(model_, &AppModel::permissionsChanged, this, [this] {
            rebuildPermissions();
            emit permissionsChanged();
        });
        connect(model_, &AppModel::scrollToChanged, this, &CheckupPresenter::scrollTargetChanged);
    }
    // The lists are rebuilt and announced unconditionally, so clearing the model empties every
    // list and every property falls back to its no-model value.
    rebuildReport();
    rebuildHomepages();
    rebuildPrivacy();
    rebuildPermissions();
    emit modelChanged();
    emit reportChanged();
    emit stateChanged();
    emit openKeysChanged();
    emit privacyChanged();
    emit tickedChanged();
    emit permissionsChanged();
    emit scrollTargetChanged();
}

// These getters answer false when there is no model or no report, so views can bind to them before
// a model is set.
bool CheckupPresenter::hasReport() const { return model_ && model_->report(); }
bool CheckupPresenter::checking() const { return model_ && model_->checking(); }
bool CheckupPresenter::checkupFailed() const { return model_ && model_->checkupFailed(); }

QString CheckupPresenter::progress() const {
    if (!model_) return {};
    // Without a rule pack the total passed on is 0.
    const int total = model_->pack() ? static_cast<int>(model_->pack()->rules.size()) : 0;
    return q(CheckupText::progress(model_->checked(), total, model_->checkStage()));
}

QString CheckupPresenter::stopNote() const { return model_ ? q(model_->stopNote().value_or("")) : QString(); }

QString CheckupPresenter::heroIcon() const {
    return hasReport() ? q(CheckupText::heroLook(model_->report()->grade()).icon) : QString();
}
QString CheckupPresenter::heroTone() const {
    return hasReport() ? toneName(CheckupText::heroLook(model_->report()->grade()).tone) : QString();
}
bool CheckupPresenter::hasScore() const { return hasReport() && model_->report()->score.has_value(); }
QString CheckupPresenter::heroBig() const {
    if (!hasReport()) return {};
    // Without a score, the big text is the report's own word for that case.
    return hasScore() ? QString::number(*model_->report()->score) : q(model_->report()->noScoreWord());
}
QVariant CheckupPresenter::heroRing() const { return hasScore() ? QVariant(*model_->report()->score) : QVariant(); }
QString CheckupPresenter::heroWord() const {
    if (!hasScore()) return {};
    return q(word(*model_->report()->grade()));
}
QString CheckupPresenter::heroSentence() const {
    if (!hasReport()) return {};
    return q(CheckupText::heroSentence(*model_->report(), model_->checking(), s(progress())));
}
QString CheckupPresenter::heroSpoken() const {
    if (!hasScore()) return {};
    return q(CheckupText::spoken(*model_->report()->score, *model_->report()->grade()));
}
QString CheckupPresenter::heroButton() const {
    // The button reads "Run again" when there is a score, and "Try again" otherwise, including
    // before any report exists.
    return hasScore() ? q(T("Run again", "다시 점검")) : q(T("Try again", "다시 시도"));
}
// Return starts a new run only while a report is shown and no check is underway.
bool CheckupPresenter::heroTakesReturn() const { return hasReport() && !checking(); }

QStringList CheckupPresenter::openKeys() const {
    QStringList keys;
    if (model_)
        for (const std::string& key : model_->openFindings()) keys << q(key);
    return keys;
}

bool CheckupPresenter::hasThreats() const { return hasReport() && model_->report()->threats.has_value(); }
QString CheckupPresenter::patternCount() const {
    return hasThreats() ? q(CheckupText::patternCount(model_->report()->threats->rules)) : QString();
}
QString CheckupPresenter::threatNote() const { return model_ ? q(model_->threatNote().value_or("")) : QString(); }
// A partly failed scan reads "partial" even if it also did not run or found matches. Next, a scan
// that did not run reads "off"; otherwise the answer is "clean" or "matches" depending on whether
// matches is empty.
QString CheckupPresenter::threatState() const {
    if (!hasThreats()) return {};
    const ThreatScan& scan = *model_->report()->threats;
    if (scan.failedInPart()) return "partial";
    if (!scan.ran()) return "off";
    return scan.matches.empty() ? "clean" : "matches";
}
QString CheckupPresenter::threatSentence() const {
    return hasThreats() ? q(CheckupText::unfinishedSentence(*model_->report()->threats)) : QString();
}
QString CheckupPresenter::threatReason() const {
    return hasThreats() ? q(model_->report()->threats->reason().value_or("")) : QString();
}
QString CheckupPresenter::scopeSentence() const {
    return hasThreats() ? q(CheckupText::scopeSentence(*model_->report()->threats)) : QString();
}
QString CheckupPresenter::downloadsNote() const {
    // With Full Disk Access the scan reads Downloads wherever there is such
    // a folder: one left out then was not there to read.
    if (!hasThreats() || model_->report()->threats->downloads || model_->fda().granted) return {};
    return q(T("Downloads was left out: reading it without a macOS prompt needs Full Disk Access.",
               "다운로드 폴더는 뺐습니다. macOS의 확인 창 없이 읽으려면 전체 디스크 접근 권한이 필요합니다."));
}
// With no scanner, the pattern list gets no sources and both flags false.
QString CheckupPresenter::patternList() const {
    if (!hasThreats()) return {};
    const auto& scanner = model_->threatScanner();
    return q(CheckupText::patternList(model_->report()->threats->rules,
                                      scanner ? CheckupText::ruleSources(scanner->index) : std::vector<std::string>{},
                                      scanner && scanner->system, scanner && scanner->updateRefused));
}
QString CheckupPresenter::patternCredit() const {
    if (!model_ || !model_->threatScanner()) return {};
    const ThreatScanner& scanner = *model_->threatScanner();
    return q(CheckupText::patternCredit(CheckupText::ruleSources(scanner.index), scanner.system.has_value()));
}

QString CheckupPresenter::osSentence() const {
    return hasReport() ? q(CheckupText::osSentence(model_->report()->osUpdate)) : QString();
}
QString CheckupPresenter::osIcon() const {
    return hasReport() ? q(CheckupText::toneLook(CheckupText::osTone(model_->report()->osUpdate.state)).icon) : QString();
}
QString CheckupPresenter::osTone() const {
    return hasReport() ? toneName(CheckupText::osTone(model_->report()->osUpdate.state)) : QString();
}
QString CheckupPresenter::osState() const {
    return hasReport() ? q(std::string(name(model_->report()->osUpdate.state))) : QString();
}
QString CheckupPresenter::osSource() const {
    if (!model_) return {};
    // Before any feed address is set, the source line says the feed was not asked. Otherwise only
    // the host part of the base address is shown.
    if (!feedAsked()) return q(CheckupText::osNotAsked());
    return q(CheckupText::osSource(s(QUrl(q(model_->client().base)).host())));
}
// Reports true when there is no model, though osSource() returns before asking in that case.
bool CheckupPresenter::feedAsked() const {
    return !model_ || !model_->client().base.empty();
}
// ignore() turns the chosen index straight into an IgnoreFor, so this list has to follow the
// enum's order, from untilTomorrow to forGood.
QStringList CheckupPresenter::ignoreChoices() const {
    using CheckupText::IgnoreFor;
    QStringList titles;
    for (IgnoreFor choice : {IgnoreFor::untilTomorrow, IgnoreFor::oneDay, IgnoreFor::threeDays, IgnoreFor::oneWeek,
                             IgnoreFor::forGood})
        titles << q(CheckupText::title(choice));
    return titles;
}

// Shown when there are privacy traces or remembered Wi-Fi names; either one alone is enough.
bool CheckupPresenter::showPrivacy() const { return model_ && (!model_->privacy().empty() || !model_->wifi().empty()); }
QStringList CheckupPresenter::ticked() const {
    QStringList ids;
    if (model_)
        for (const std::string& id : model_->privacyTicked()) ids << q(id);
    return ids;
}
QStringList CheckupPresenter::wifi() const {
    QStringList names;
    if (model_)
        for (const std::string& name : model_->wifi()) names << q(name);
    return names;
}

// Returns "none" when there is no scan, "read" when it was read, and "off" for every other state;
// permissionOff() and permissionSummary() go by these words.
QString CheckupPresenter::permissionState() const {
    if (!model_ || !model_->permissions()) return "none";
    return model_->permissions()->state == PermissionScan::State::read ? "read" : "off";
}
// Full Disk Access being off gets its own sentence; any other unread state gets the general one.
QString CheckupPresenter::permissionOff() const {
    if (permissionState() != "off") return {};
    return model_->permissions()->state == PermissionScan::State::needsFullDiskAccess
               ? q(T("App permissions could not be read: Full Disk Access is off",
                     "앱 권한을 읽지 못했습니다: 전체 디스크 접근이 꺼져 있습니다"))
               : q(T("App permissions could not be read on this Mac", "이 맥에서 앱 권한을 읽지 못했습니다"));
}
QString CheckupPresenter::permissionSummary() const {
    if (permissionState() != "read") return {};
    return q(CheckupText::permissionSummary(*model_->permissions()));
}

// The remote flag counts as true when unset. The list must also be non-empty, because only its
// first entry is used, here and in learnMore().
bool CheckupPresenter::showCrossSell() const {
    return model_ && model_->remote().boolean("showCrossSell", true) && !model_->remote().crossSell.empty();
}
QString CheckupPresenter::crossSellTitle() const {
    return showCrossSell() ? q(model_->remote().crossSell.front().title.text()) : QString();
}
QString CheckupPresenter::crossSellBody() const {
    return showCrossSell() ? q(model_->remote().crossSell.front().body.text()) : QString();
}

QString CheckupPresenter::scrollTarget() const { return model_ ? q(model_->scrollTo().value_or("")) : QString(); }

// matches_ is cleared first and refilled in the same order as threatRows, so a row index from the
// view picks the same match in trashThreat() and revealThreat(). A test file is tagged as a test
// whatever its kind; otherwise malware is told apart from every other kind. Row keys join the rule
// and the path after a "threat-" prefix. Without a model or report, all three lists are reset to
// empty.
void CheckupPresenter::rebuildReport() {
    std::vector<QVariantMap> threatRows, fixRows, categoryRows;
    matches_.clear();
    if (model_ && model_->report()) {
        const HealthReport& report = *model_->report();
        if (report.threats) {
            matches_ = CheckupText::countedMatches(*report.threats);
            for (const ThreatMatch& match : matches_) {
                const bool test = match.isTestFile();
                const bool malware = !test && match.kind == ThreatKind::malware;
                threatRows.push_back({
                    {"key", q("threat-" + match.rule + ":" + match.path)},
                    {"kind", test ? "test" : malware ? "malware" : "tool"},
                    {"icon", test ? "info" : malware ? "shield-alert" : "circle-alert"},
                    {"tone", test ? "ink2" : malware ? "bad" : "warn"},
                    {"sentence", q(CheckupText::matchSentence(match))},
                    {"tag", q(CheckupText::matchTag(match))},
                    {"tagTone", malware ? "warn" : "ink2"},
                    {"typeDetail", q(CheckupText::matchDetail(match))},
                    {"advice", q(CheckupText::matchAdvice(match))},
                    {"startsFrom", match.item ? q(T("Starts from: " + *match.item, "시작 위치: " + *match.item)) : QString()},
                    {"path", q(match.path)},
                    {"patternLine", q(CheckupText::patternLine(match))},
                });
            }
        }
        for (const RuleResult& fix : report.topFixes()) fixRows.push_back(ruleRow(fix, q("top-" + fix.id())));
        for (RuleCategory category : allRuleCategories) {
            // Each category gets its own child Records with the rule roles. Its rows are the
            // results that CheckupText::sortedRows keeps for that category, and countLine is
            // worked out from the same sorted list.
            const std::vector<RuleResult> sorted = CheckupText::sortedRows(report.results, category);
            Records* rows = categories_.child(kRuleRoles);
            std::vector<QVariantMap> entries;
            for (const RuleResult& result : sorted) entries.push_back(ruleRow(result, q(result.id())));
            rows->reset(std::move(entries));
            categoryRows.push_back({
                {"title", q(title(category))},
                {"countLine", q(CheckupText::countLine(sorted))},
                {"updates", category == RuleCategory::updates},
                {"rows", QVariant::fromValue<QObject*>(rows)},
            });
        }
    }
    threats_.reset(std::move(threatRows));
    topFixes_.reset(std::move(fixRows));
    categories_.reset(std::move(categoryRows));
}

void CheckupPresenter::rebuildHomepages() {
    std::vector<QVariantMap> rows;
    // homepageList_ keeps the findings in row order, so fixHomepage(row) acts on the finding the
    // view shows at that row. Every homepage row carries the browser-hijacker tag and detail.
    homepageList_ = model_ ? model_->homepages() : std::vector<HomepageFinding>{};
    for (const HomepageFinding& finding : homepageList_) {
        rows.push_back({
            {"key", q("hp-" + finding.file + ":" + finding.field)},
            {"sentence", q(CheckupText::homepageSentence(finding))},
            {"tag", q(title(ThreatType::browserHijacker))},
            {"typeDetail", q(detail(ThreatType::browserHijacker))},
            {"label", q(CheckupText::fieldLabel(finding.field))},
            {"value", q(finding.value)},
        });
    }
    homepages_.reset(std::move(rows));
}

void CheckupPresenter::rebuildPrivacy() {
    std::vector<QVariantMap> rows;
    if (model_) {
        const std::vector<PrivacyItem>& items = model_->privacy();
        // One row per browser that CheckupText::browsers() lists, each with a child list of just
        // that browser's items and a size from CheckupText::browserBytes over the same items. The
        // "macOS" entry takes the clock icon and every other entry the globe.
        for (const std::string& browser : CheckupText::browsers(items)) {
            Records* traces = browsers_.child({"id", "title", "detail", "size", "label"});
            std::vector<QVariantMap> entries;
            for (const PrivacyItem& item : items) {
                if (item.browser != browser) continue;
                entries.push_back({
                    {"id", q(item.id())},
                    {"title", q(item.title())},
                    {"detail", q(item.detail())},
                    {"size", q(fileSize(item.bytes))},
                    {"label", q(browser + " " + item.title())},
                });
            }
            traces->reset(std::move(entries));
            rows.push_back({
                {"key", q("priv-" + browser)},
                {"name", q(browser)},
                {"icon", browser == "macOS" ? "clock" : "globe"},
                {"size", q(fileSize(CheckupText::browserBytes(items, browser)))},
                {"traces", QVariant::fromValue<QObject*>(traces)},
            });
        }
    }
    browsers_.reset(std::move(rows));
}

void CheckupPresenter::rebuildPermissions() {
    std::vector<QVariantMap> rows;
    // Rows exist only when the permissions were read; any other state leaves the list empty. Each
    // service's apps come from scan.allowed(service.key), and count is that list's size.
    if (model_ && model_->permissions() && model_->permissions()->state == PermissionScan::State::read) {
        const PermissionScan& scan = *model_->permissions();
        for (const Permissions::Service& service : CheckupText::shownServices(scan)) {
            const std::vector<AppPermission> grants = scan.allowed(service.key);
            Records* apps = services_.child({"name", "allowed", "revocable"});
            std::vector<QVariantMap> entries;
            for (const AppPermission& grant : grants) {
                entries.push_back({
                    {"name", q(grant.appName)},
                    {"allowed", grant.changed ? q(CheckupText::allowedOn(*grant.changed)) : QString()},
                    {"revocable", CheckupText::canRevoke(grant)},
                });
            }
            apps->reset(std::move(entries));
            rows.push_back({
                {"key", q("tcc-" + service.key)},
                {"service", q(service.key)},
                {"title", q(service.title)},
                {"why", q(service.why)},
                {"count", QString::number(grants.size())},
                {"apps", QVariant::fromValue<QObject*>(apps)},
            });
        }
    }
    services_.reset(std::move(rows));
}

QString CheckupPresenter::ownStatus() const {
    // False is passed when there is no model.
    return q(CheckupText::ownStatus(model_ && CheckupText::registeredAtLogin(model_->home())));
}

void CheckupPresenter::runCheckup() {
    // Ignored while a check is already running, so repeated presses start only one run.
    if (!model_ || model_->checking()) return;
    // The model keeps the run going on its own; the task is not awaited here.
    QCoro::Task<> run = model_->runCheckup();
    (void)run;
}

void CheckupPresenter::stop() {
    // Does nothing unless the model holds a stop handle for the running check.
    if (model_ && model_->checkStop()) model_->checkStop()->stop();
}

void CheckupPresenter::dismissStopNote() {
    if (model_) model_->setStopNote(std::nullopt);
}

void CheckupPresenter::openScanSettings() {
    if (!model_) return;
    // The tab index is set before settingsRequested is emitted, so whatever responds to the signal
    // finds it already chosen.
    model_->setSettingsTab(4);
    emit settingsRequested();
}

void CheckupPresenter::toggle(const QString& key) {
    // CheckupText::toggled gives the open set with the key added or removed, and the whole set is
    // written back.
    if (model_) model_->setOpenFindings(CheckupText::toggled(model_->openFindings(), s(key)));
}

void CheckupPresenter::ignore(const QString& ruleId, int choice) {
    // A choice outside the IgnoreFor range is dropped. The end time is worked out from now() and
    // stored in the ignore list; reapplyIgnores() then brings the report in line with the list.
    if (!model_ || choice < 0 || choice > static_cast<int>(CheckupText::IgnoreFor::forGood)) return;
    const auto until = CheckupText::ignoreEnd(static_cast<CheckupText::IgnoreFor>(choice), now());
    model_->ignoreList().ignore(s(ruleId), until);
    model_->reapplyIgnores();
}

void CheckupPresenter::stopIgnoring(const QString& ruleId) {
    if (!model_) return;
    model_->ignoreList().stopIgnoring(s(ruleId));
    model_->reapplyIgnores();
}

void CheckupPresenter::open(const QString& address) {
    if (model_) model_->open(s(address));
}

void CheckupPresenter::trashThreat(int row) {
    // Out-of-range rows are ignored. The match comes from matches_, which is in the same order the
    // threat rows were built in.
    if (model_ && row >= 0 && row < static_cast<int>(matches_.size())) (void)model_->trashThreat(matches_[row]);
}

void CheckupPresenter::revealThreat(int row) {
    // Revealing needs only the stored path, not the model.
    if (row >= 0 && row < static_cast<int>(matches_.size())) revealer_.show(q(matches_[row].path));
}

void CheckupPresenter::fixHomepage(int row) {
    if (model_ && row >= 0 && row < static_cast<int>(homepageList_.size())) model_->fixHomepage(homepageList_[row]);
}

void CheckupPresenter::tick(const QString& id, bool on) {
    if (!model_) return;
    // The ticked set is copied, changed and written back whole. Inserting an id that is already
    // there, or erasing one that is absent, leaves the set unchanged.
    std::set<std::string> ticked = model_->privacyTicked();
    if (on)
        ticked.insert(s(id));
    else
        ticked.erase(s(id));
    model_->setPrivacyTicked(ticked);
}

void CheckupPresenter::removePrivacy() {
    if (model_) (void)model_->removePrivacy();
}

void CheckupPresenter::forgetWifi(const QString& network) {
    if (!model_) return;
    QCoro::Task<> forget = model_->forgetWifi(s(network));
    (void)forget;
}

// grant indexes a freshly taken scan.allowed(service), the same call rebuildPermissions() uses to
// build that service's apps rows; an index outside it does nothing.
void CheckupPresenter::revoke(const QString& service, int grant) {
    if (!model_ || !model_->permissions()) return;
    const std::vector<AppPermission> grants = model_->permissions()->allowed(s(service));
    if (grant < 0 || grant >= static_cast<int>(grants.size())) return;
    QCoro::Task<> revoking = model_->revoke(grants[grant]);
    (void)revoking;
}

// Linear search over every known service; an unknown key gives an empty string.
QString CheckupPresenter::serviceAddress(const QString& key) const {
    for (const Permissions::Service& service : Permissions::services())
        if (service.key == s(key)) return QString::fromStdString(Permissions::settingsURL(service));
    return {};
}

void CheckupPresenter::openService(const QString& key) {
    if (model_) model_->open(serviceAddress(key).toStdString());
}

// Does nothing unless the cross-sell is shown and its first entry has an openable address.
void CheckupPresenter::learnMore() {
    if (!showCrossSell()) return;
    if (const std::optional<std::string> address = model_->remote().crossSell.front().openableUrl())
        model_->open(*address);
}

// Clears the model's scroll target once the view has acted on it.
void CheckupPresenter::scrolled() {
    if (model_) model_->setScrollTo(std::nullopt);
}
