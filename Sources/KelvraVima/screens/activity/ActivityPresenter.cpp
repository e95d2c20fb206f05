/*
 * Turns the model's activity history into the My Activity page's tiles, history rows and footnote,
 * and rebuilds all three on each refresh. The result and undo state are read straight from the
 * model each time. Without a model every value is empty or false.
 */
#include "screens/activity/ActivityPresenter.h"

#include "design/DesignRules.h"
#include "design/DisplayText.h"
#include "foundation/Localization.h"
#include "screens/activity/ActivityText.h"

// Refreshing before any model is set fills the four tiles from an empty history.
ActivityPresenter::ActivityPresenter(QObject* parent) : QObject(parent) { refresh(); }

QObject* ActivityPresenter::modelObject() const { return model_.data(); }
void ActivityPresenter::setModelObject(QObject* model) { setModel(qobject_cast<AppModel*>(model)); }

void ActivityPresenter::setModel(AppModel* model) {
    if (model_ == model) return;
    // The old model's connections are cut first, so a replaced model can no longer call refresh.
    for (const auto& watch : watches_) QObject::disconnect(watch);
    watches_.clear();
    model_ = model;
    if (model_) {
        watches_.push_back(connect(model_, &AppModel::activityChanged, this, &ActivityPresenter::refresh));
        watches_.push_back(connect(model_, &AppModel::canUndoChanged, this, &ActivityPresenter::refresh));
        watches_.push_back(connect(model_, &AppModel::resultChanged, this, &ActivityPresenter::refresh));
    }
    // This also runs when the model is cleared, which empties the history.
    refresh();
    emit modelChanged();
}

bool ActivityPresenter::hasResult() const { return model_ && model_->result().has_value(); }

void ActivityPresenter::refresh() {
    const Activity activity = model_ ? model_->activity() : Activity{};
    const ActivityText::Totals t = ActivityText::totals(activity);
    // Tiles have no key and are matched by place. History rows are matched by entry id, so their
    // delegates survive new entries.
    tiles_.update({
        {"hard-drive", fileSize(t.cleaned), T("Cleaned on this Mac", "이 맥에서 정리")},
        {"cloud", fileSize(t.cloud), T("Freed from the cloud", "클라우드에서 비움")},
        {"shield-check", std::to_string(t.checkups), T("Malware scans", "악성 코드 검사")},
        {"clock", ActivityText::time(t.minutes), T("Time saved", "아낀 시간")},
    });
    const std::optional<std::string> undo =
        model_ ? ActivityText::undoable(activity, model_->canUndo(), model_->undoEntry()) : std::nullopt;
    std::vector<HistoryRow> rows;
    for (const ActivityEntry& entry : activity)
        rows.push_back({entry.id, ActivityText::icon(entry.kind), ActivityText::sentence(entry), day(entry.date, true),
                        undo == entry.id});
    history_.update(std::move(rows));
    footnote_ = ActivityText::footnote(undo.has_value());
    // This one signal notifies every property except the model and the two lists.
    emit changed();
}

QString ActivityPresenter::resultBatch() const {
    return model_ ? QString::fromStdString(model_->resultEntry().value_or("")) : QString();
}

QString ActivityPresenter::lastBatch() const {
    return model_ ? QString::fromStdString(model_->undoEntry().value_or("")) : QString();
}

QVariantMap ActivityPresenter::result() const {
    return hasResult() ? resultRecord(*model_->result()) : QVariantMap{};
}

void ActivityPresenter::dismissResult() {
    if (model_) model_->setResult(std::nullopt);
}

void ActivityPresenter::undo() {
    if (model_) (void)model_->undo();
}

void ActivityPresenter::scanThisMac() {
    if (!model_) return;
    // The overview is shown before the run starts.
    model_->go(Place::overview);
    model_->runSmartVima();
}
