/*
 * Turns the application model's Smart Vima state into properties and two row lists for the QML
 * page. `setModel` links the model's signals to `rebuild`, which recomputes every card row and
 * then the recommendations and emits `changed` and `phaseChanged`. The phase line is read fresh
 * through `phaseChanged` without rebuilding rows. The wording and figures come from `SmartText`.
 * Invokable methods send the page's buttons back to the model as navigation or runs.
 */
#include "screens/smart/SmartPresenter.h"

#include "design/DisplayText.h"
#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "screens/smart/SmartText.h"

namespace {

// Two overloads so both owned strings and views from `SmartText` reach QML; the view form copies
// exactly `size()` bytes as UTF-8 without needing a terminating zero.
QString q(const std::string& text) { return QString::fromStdString(text); }
QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// The role names given here must match the keys `rebuild` and `rebuildRecommendations` put in each
// row.
SmartPresenter::SmartPresenter(QObject* parent)
    : QObject(parent),
      cards_({"place", "title", "icon", "running", "finished", "on", "wide", "looking",
              "hasValue", "figure", "line", "review"}),
      recommendations_({"factor", "sentence", "points", "button", "enabled"}) {}

QObject* SmartPresenter::model() const { return model_; }

// An object that is not an AppModel casts to null, so setting it detaches the page just as setting
// null does. Every old connection to this presenter is cut before the new model is linked, so a
// replaced model no longer triggers rebuilds.
void SmartPresenter::setModel(QObject* object) {
    auto* model = qobject_cast<AppModel*>(object);
    if (model == model_) return;
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (model_) {
        const auto update = [this] { rebuild(); };
        // Coming back to the intro also asks for fresh health factors, since the report's factors
        // may be out of date by then.
        connect(model_, &AppModel::smartChanged, this, [this] {
            rebuild();
            if (model_ && model_->smart().kind == SmartStage::Kind::intro) refreshFactors();
        });
        connect(model_, &AppModel::smartRanChanged, this, update);
        connect(model_, &AppModel::categoriesChanged, this, update);
        connect(model_, &AppModel::reportChanged, this, update);
        connect(model_, &AppModel::backgroundChanged, this, update);
        connect(model_, &AppModel::appsChanged, this, update);
        // The running card's small line changes often: it alone follows.
        connect(model_, &AppModel::scanNoteChanged, this, &SmartPresenter::phaseChanged);
        connect(model_, &AppModel::checkedChanged, this, &SmartPresenter::phaseChanged);
        connect(model_, &AppModel::checkStageChanged, this, &SmartPresenter::phaseChanged);
        connect(model_, &AppModel::stopNoteChanged, this, update);
        // The cards' switches and the recommendations' are settings: a
        // change in the settings window shows here at once.
        connect(model_, &AppModel::settingChanged, this, update);
    }
    // Rebuilds at once so the page shows the new model, or empty cards without one, before any
    // signal arrives.
    rebuild();
    if (model_ && model_->smart().kind == SmartStage::Kind::intro) refreshFactors();
    emit modelChanged();
}

// Only the recommendations depend on the limit, so the cards are left as they are.
void SmartPresenter::setLimit(int limit) {
    if (limit == limit_) return;
    limit_ = limit;
    rebuildRecommendations();
    emit limitChanged();
}

// Without a model the page shows the intro; the return after the switch covers a kind value
// outside the listed ones.
QString SmartPresenter::stage() const {
    if (!model_) return QStringLiteral("intro");
    switch (model_->smart().kind) {
        case SmartStage::Kind::scanning: return QStringLiteral("scanning");
        case SmartStage::Kind::intro: return QStringLiteral("intro");
        case SmartStage::Kind::results: return QStringLiteral("results");
        case SmartStage::Kind::running: return QStringLiteral("running");
        case SmartStage::Kind::done: return QStringLiteral("done");
    }
    return QStringLiteral("intro");
}

// -1 both without a model and when the model is not scanning; otherwise the model's current card
// index.
int SmartPresenter::active() const { return model_ && model_->smart().isScanning() ? model_->smart().card : -1; }

bool SmartPresenter::done() const { return model_ && model_->smart().kind == SmartStage::Kind::done; }

// Intro and scanning have no header; results and running share one.
QString SmartPresenter::header() const {
    if (!model_) return {};
    switch (model_->smart().kind) {
        case SmartStage::Kind::results:
        case SmartStage::Kind::running:
            return q(T("Your tasks are ready to run. Here is what we found:", "실행할 준비가 됐습니다. 찾은 내용은 이렇습니다:"));
        case SmartStage::Kind::done: return q(T("Nicely done. Your Mac is looking good.", "잘하셨어요. Mac이 좋은 상태입니다."));
        default: return {};
    }
}

// Empty when nothing runs or the index falls outside the card list, so a stale index never reads
// past the array.
QString SmartPresenter::phase() const {
    const int running = active();
    if (!model_ || running < 0 || running >= static_cast<int>(smartVimaCards.size())) return {};
    return q(SmartText::phase(*model_, smartVimaCards[static_cast<std::size_t>(running)]));
}

QString SmartPresenter::stopNote() const { return model_ ? q(model_->stopNote().value_or("")) : QString(); }

// Cards 0 to 2 form the first row and 3 and 4 the second. With active 1, cards 1 and 3 are wide;
// with active 4, cards 0 and 4; with active -1, cards 0 and 3.
bool SmartPresenter::wide(int index, int active) {
    if (index <= 2) return index == (active >= 0 && active <= 2 ? active : 0);
    return index == (active == 4 ? 4 : 3);
}

// Each card starts from a default row (off, no value, no review) and is filled from the model only
// when one is set; the whole list is then replaced at once.
void SmartPresenter::rebuild() {
    std::vector<QVariantMap> rows;
    const int running = active();
    const bool isDone = done();
    for (std::size_t i = 0; i < smartVimaCards.size(); ++i) {
        const Place card = smartVimaCards[i];
        const int index = static_cast<int>(i);
        // With no card running, every card counts as finished; while card 2 runs, cards 0 and 1
        // are finished.
        QVariantMap row{{"place", q(name(card))},
                           {"title", q(title(card))},
                           {"icon", q(icon(card))},
                           {"running", index == running},
                           {"finished", running < 0 || index < running},
                           {"wide", wide(index, running)},
                           {"looking", q(SmartText::looking(card))},
                           {"on", false},
                           {"hasValue", false},
                           {"figure", QString()},
                           {"line", QString()},
                           {"review", false}};
        if (model_) {
            row["on"] = SmartText::switchedOn(*model_, card);
            std::optional<SmartText::Value> shown = SmartText::value(*model_, card);
            // After Run the cleanup card tells what Run cleaned, not what was
            // offered.
            if (isDone && card == Place::cleanup)
                shown = SmartText::Value{fileSize(model_->smartRan() ? model_->smartRan()->junk : 0), {}};
            // On the done stage the card's line becomes the word for what was done, and the review
            // button hides only where `ranHere` says the work happened on this page.
            if (shown) {
                if (isDone) shown->line = SmartText::doneWord(*model_, card);
                row["hasValue"] = true;
                row["figure"] = q(shown->figure);
                row["line"] = q(shown->line);
                row["review"] = !(isDone && SmartText::ranHere(*model_, card));
            }
        }
        rows.push_back(std::move(row));
    }
    // The recommendations are rebuilt with the cards, so any model change that rebuilds the cards
    // also renews them.
    cards_.reset(std::move(rows));
    rebuildRecommendations();
    emit changed();
    emit phaseChanged();
}

// Each factor chosen by `SmartText::recommendations`, at most `limit_` of them, becomes one row.
// Every action other than opening settings counts as able to open.
void SmartPresenter::rebuildRecommendations() {
    std::vector<QVariantMap> rows;
    if (model_) {
        for (Factor factor : SmartText::recommendations(*model_, limit_)) {
            const SmartText::Advice advice = SmartText::advice(factor);
            // A button that would open System Settings where there is none
            // says so, and does nothing.
            const bool opens = advice.action != SmartText::AdviceAction::openSettings ||
                               model_->canOpen(SmartText::fullDiskAccessAddress);
            rows.push_back({{"factor", q(name(factor))},
                            {"sentence", q(advice.sentence)},
                            {"points", q(SmartText::pointsLine(factor))},
                            {"button", q(opens ? advice.button : noSettingsPanes())},
                            {"enabled", opens}});
        }
    }
    recommendations_.reset(std::move(rows));
}

// Does nothing without a report to refresh.
void SmartPresenter::refreshFactors() {
    if (!model_ || !model_->report()) return;
    // The model publishes the new report itself; the task is not awaited.
    QCoro::Task<> gathering = model_->refreshFactors();
    (void)gathering;
}

// Indexes outside the card list are ignored.
void SmartPresenter::review(int index) {
    if (model_ && index >= 0 && index < static_cast<int>(smartVimaCards.size()))
        model_->go(smartVimaCards[static_cast<std::size_t>(index)]);
}

void SmartPresenter::viewLog() {
    if (model_) model_->go(Place::activity);
}

// An unknown factor name or a missing model does nothing. A go action with no place also does
// nothing.
void SmartPresenter::follow(const QString& raw) {
    const std::optional<Factor> found = factor(raw.toStdString());
    if (!model_ || !found) return;
    const SmartText::Advice advice = SmartText::advice(*found);
    switch (advice.action) {
        case SmartText::AdviceAction::go:
            if (advice.place) model_->go(*advice.place);
            break;
        case SmartText::AdviceAction::startSmartVima: {
            // The run goes on by itself; the model keeps it.
            QCoro::Task<> run = model_->runSmartVima();
            (void)run;
            break;
        }
        case SmartText::AdviceAction::openSettings: model_->open(SmartText::fullDiskAccessAddress); break;
        case SmartText::AdviceAction::restartHowTo: model_->restartHowTo(); break;
    }
}

// Clearing the note in the model lets the model's change signal rebuild the page.
void SmartPresenter::dismissStopNote() {
    if (model_) model_->setStopNote(std::nullopt);
}
