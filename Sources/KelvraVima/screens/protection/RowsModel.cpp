/*
 * Serves a vector of role-keyed hashes to QML and replaces it whole on reset(). Nested lists made
 * by child() wait in pending_ and become children_ at the next reset, which schedules the previous
 * batch for deletion.
 */
#include "screens/protection/RowsModel.h"

RowsModel::RowsModel(QList<QByteArray> roles, QObject* parent) : QAbstractListModel(parent), roles_(std::move(roles)) {}

int RowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    // Role ids count from Qt::UserRole, so UserRole+1 reads roles_[1]; built-in roles below it
    // give a negative column and an invalid value.
    const int column = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= count() || column < 0 || column >= roles_.size()) return {};
    return rows_[static_cast<std::size_t>(index.row())].value(roles_[column]);
}

QHash<int, QByteArray> RowsModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < roles_.size(); ++i) names.insert(Qt::UserRole + i, roles_[i]);
    return names;
}

QVariant RowsModel::at(int row, const QString& role) const {
    if (row < 0 || row >= count()) return {};
    return rows_[static_cast<std::size_t>(row)].value(role.toUtf8());
}

RowsModel* RowsModel::child(QList<QByteArray> roles) {
    auto* list = new RowsModel(std::move(roles), this);
    pending_.append(list);
    return list;
}

void RowsModel::reset(std::vector<Row> rows) {
    const int before = count();
    beginResetModel();
    rows_ = std::move(rows);
    // The old nested lists may still be bound by delegates being torn down.
    for (RowsModel* old : children_) old->deleteLater();
    children_ = pending_;
    pending_.clear();
    endResetModel();
    // countChanged fires only when the length differs.
    if (before != count()) emit countChanged();
}
