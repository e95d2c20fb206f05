#pragma once

#include <vector>

#include <QAbstractListModel>

#include "screens/menubar/PopoverRows.h"

// One of the popover's lists for the view, with the roles key, icon, title,
// value, subtitle and enabled.
class RowList : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { KeyRole = Qt::UserRole + 1, IconRole, TitleRole, ValueRole, SubtitleRole, EnabledRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(rows_.size()); }
    Q_SIGNAL void countChanged();
    const std::vector<Popover::Row>& rows() const { return rows_; }
    // Rows that changed in place are told as changed; a different number of
    // rows resets the list.
    void set(std::vector<Popover::Row> rows);

private:
    std::vector<Popover::Row> rows_;
};
