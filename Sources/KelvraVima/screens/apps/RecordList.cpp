/*
 * Serves a vector of QVariantMap records to a view. Each role name given at construction gets the
 * role number Qt::UserRole + 1 + its position, and data() reads the record's value under that
 * name. set() replaces the rows: a replacement of the same size is reported as a dataChanged over
 * every row, and any other size resets the model and emits countChanged.
 */
#include "screens/apps/RecordList.h"

RecordList::RecordList(QByteArrayList roles, QObject* parent) : QAbstractListModel(parent), roles_(std::move(roles)) {}

int RecordList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant RecordList::data(const QModelIndex& index, int role) const {
    // Undoes roleNames' numbering: role Qt::UserRole + 1 is field 0, so any lower role gives a
    // negative field and an empty variant.
    const int field = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= count() || field < 0 || field >= roles_.size()) return {};
    return rows_[static_cast<std::size_t>(index.row())].value(QString::fromLatin1(roles_[field]));
}

QHash<int, QByteArray> RecordList::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < roles_.size(); ++i) names.insert(Qt::UserRole + 1 + i, roles_[i]);
    return names;
}

QVariantMap RecordList::get(int row) const {
    if (row < 0 || row >= count()) return {};
    return rows_[static_cast<std::size_t>(row)];
}

void RecordList::set(std::vector<QVariantMap> rows) {
    if (rows.size() == rows_.size()) {
        if (rows == rows_) return;
        rows_ = std::move(rows);
        emit dataChanged(index(0), index(count() - 1));
        return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    emit countChanged();
}
