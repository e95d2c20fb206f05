/*
 * Exposes one vector of popover rows as a flat Qt list model, with one role per Row field. set
 * replaces the rows, choosing either a full reset or an in-place change notice depending on
 * whether the row count changed.
 */
#include "screens/menubar/RowList.h"

// The list is flat: any valid parent has no children.
int RowList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant RowList::data(const QModelIndex& index, int role) const {
    // Indexes outside the current rows, and unknown roles, give an empty QVariant instead of
    // reading past the vector.
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const Popover::Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case KeyRole: return QString::fromStdString(row.key);
    case IconRole: return QString::fromStdString(row.icon);
    case TitleRole: return QString::fromStdString(row.title);
    case ValueRole: return QString::fromStdString(row.value);
    case SubtitleRole: return QString::fromStdString(row.subtitle);
    case EnabledRole: return row.enabled;
    default: return {};
    }
}

QHash<int, QByteArray> RowList::roleNames() const {
    return {{KeyRole, "key"},     {IconRole, "icon"},         {TitleRole, "title"},
            {ValueRole, "value"}, {SubtitleRole, "subtitle"}, {EnabledRole, "enabled"}};
}

void RowList::set(std::vector<Popover::Row> rows) {
    // Identical rows send no signal at all. This also means the same-length path below never sees
    // two empty lists, so count() - 1 there is at least 0.
    if (rows == rows_) return;
    if (rows.size() != rows_.size()) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        emit countChanged();
        return;
    }
    // Same length: the delegates stay and only their values change, so the
    // tiles do not flicker every three seconds.
    rows_ = std::move(rows);
    // Marks every row as changed, from the first to the last, since any field of any row may
    // differ.
    emit dataChanged(index(0), index(count() - 1));
}
