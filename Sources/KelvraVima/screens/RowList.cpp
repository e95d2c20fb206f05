/*
 * Serves a list's rows to QML views by role. Role numbers start one past Qt::UserRole and map in
 * order to the role names given at construction. Subclasses supply count() and each value, while
 * this code turns role numbers and names into columns and tells views which kept rows changed.
 */
#include "screens/RowList.h"

RowList::RowList(QByteArrayList roles, QObject* parent) : QAbstractListModel(parent), roles_(std::move(roles)) {}

QVariant RowList::data(const QModelIndex& index, int role) const {
    // With roles {"icon", "value"}, role Qt::UserRole + 2 gives column 1. A role or row outside
    // the list reads as an invalid value.
    const int column = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() < 0 || index.row() >= count() || column < 0 || column >= roles_.size())
        return {};
    return value(static_cast<std::size_t>(index.row()), column);
}

QHash<int, QByteArray> RowList::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < roles_.size(); ++i) names.insert(Qt::UserRole + 1 + i, roles_[i]);
    return names;
}

int RowList::role(const QByteArray& name) const {
    const qsizetype column = roles_.indexOf(name);
    return column < 0 ? -1 : Qt::UserRole + 1 + static_cast<int>(column);
}

QVariant RowList::field(std::size_t row, const QString& name) const {
    const qsizetype column = roles_.indexOf(name.toUtf8());
    return column < 0 ? QVariant() : value(row, static_cast<int>(column));
}

QVariantMap RowList::record(std::size_t row) const {
    QVariantMap fields;
    for (int column = 0; column < roles_.size(); ++column)
        fields.insert(QString::fromLatin1(roles_[column]), value(row, column));
    return fields;
}

QVariant RowList::at(int row, const QString& role) const {
    if (row < 0 || row >= count()) return {};
    return field(static_cast<std::size_t>(row), role);
}

QVariantMap RowList::get(int row) const {
    if (row < 0 || row >= count()) return {};
    return record(static_cast<std::size_t>(row));
}

void RowList::takeChildren() {
    // The old nested lists may still be bound by delegates being torn down.
    for (RowList* old : children_) old->deleteLater();
    // The lists adopted for the change now shown become current, and the next adopt() starts a
    // fresh pending set.
    children_ = pending_;
    pending_.clear();
}

void RowList::tellChanged(const Alignment& alignment) {
    // Emits one dataChanged per run of changed rows: flags false, true, true, false, true give
    // rows 1–2 and then row 4.
    const auto tell = [&](std::size_t from, std::size_t count, std::size_t offset) {
        std::size_t i = 0;
        while (i < count) {
            if (!alignment.changed[offset + i]) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < count && alignment.changed[offset + j]) ++j;
            emit dataChanged(index(static_cast<int>(from + i)), index(static_cast<int>(from + j - 1)));
            i = j;
        }
    };
    tell(0, alignment.head, 0);
    // Tail rows are counted back from the end of the new rows, so this must run after the rows are
    // replaced. Their flags follow the head's flags in `changed`.
    tell(static_cast<std::size_t>(count()) - alignment.tail, alignment.tail, alignment.head);
}
