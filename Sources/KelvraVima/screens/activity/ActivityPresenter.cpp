#include "screens/activity/ActivityPresenter.h"

#include "design/DesignRules.h"
#include "design/DisplayText.h"
#include "foundation/Localization.h"
#include "screens/activity/ActivityText.h"

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

int HistoryList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant HistoryList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IdRole: return qs(row.id);
    case IconRole: return qs(row.icon);
    case SentenceRole: return qs(row.sentence);
    case DayRole: return qs(row.day);
    case UndoRole: return row.undo;
    default: return {};
    }
}

QHash<int, QByteArray> HistoryList::roleNames() const {
    return {{IdRole, "entryId"}, {IconRole, "icon"}, {SentenceRole, "sentence"}, {DayRole, "day"}, {UndoRole, "undo"}};
}

void HistoryList::set(std::vector<Row> rows) {
    if (rows == rows_) return;
    const bool counted = rows.size() != rows_.size();
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    if (counted) emit countChanged();
}

int TileList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(tiles_.size());
}

QVariant TileList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Tile& tile = tiles_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IconRole: return qs(tile.icon);
    case ValueRole: return qs(tile.value);
    case LabelRole: return qs(tile.label);
    default: return {};
    }
}

QHash<int, QByteArray> TileList::roleNames() const {
    return {{IconRole, "icon"}, {ValueRole, "value"}, {LabelRole, "label"}};
}

void TileList::set(std::vector<Tile> tiles) {
    if (tiles == tiles_) return;
    beginResetModel();
    tiles_ = std::move(tiles);
    endResetModel();
}

ActivityPresenter::ActivityPresenter(QObject* parent) : QObject(parent) { refresh(); }

QObject* ActivityPresenter::modelObject() const { return model_.data(); }
void ActivityPresenter::setModelObject(QObject* model) { setModel(qobject_cast<AppModel*>(model)); }

void ActivityPresenter::setModel(AppModel* model) {
    if (model_ == model) return;
    for (const auto& watch : watches_) QObject::disconnect(watch);
    watches_.clear();
    model_ = model;
    if (model_) {
        watches_.push_back(connect(model_, &AppModel::activityChanged, this, &ActivityPresenter::refresh));
        watches_.push_back(connect(model_, &AppModel::canUndoChanged, this, &ActivityPresenter::refresh));
        watches_.push_back(connect(model_, &AppModel::resultChanged, this, &ActivityPresenter::refresh));
    }
    refresh();
    emit modelChanged();
}

bool ActivityPresenter::hasResult() const { return model_ && model_->result().has_value(); }

void ActivityPresenter::refresh() {
    const Activity activity = model_ ? model_->activity() : Activity{};
    const ActivityText::Totals t = ActivityText::totals(activity);
    tiles_.set({
        {"hard-drive", fileSize(t.cleaned), T("Cleaned on this Mac", "이 맥에서 정리")},
        {"cloud", fileSize(t.cloud), T("Freed from the cloud", "클라우드에서 비움")},
        {"shield-check", std::to_string(t.checkups), T("Malware scans", "악성 코드 검사")},
        {"clock", ActivityText::time(t.minutes), T("Time saved", "아낀 시간")},
    });
    const std::optional<std::string> undo =
        model_ ? ActivityText::undoable(activity, model_->canUndo(), model_->undoEntry()) : std::nullopt;
    std::vector<HistoryList::Row> rows;
    for (const ActivityEntry& entry : activity)
        rows.push_back({entry.id, ActivityText::icon(entry.kind), ActivityText::sentence(entry), day(entry.date, true),
                        undo == entry.id});
    history_.set(std::move(rows));
    footnote_ = ActivityText::footnote(undo.has_value());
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
    model_->go(Place::overview);
    model_->runSmartVima();
}
