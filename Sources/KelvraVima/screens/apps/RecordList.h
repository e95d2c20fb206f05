#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QVariantMap>

// A list for a view whose rows are records with named roles, one role per
// field name given at construction.
class RecordList : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit RecordList(QByteArrayList roles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(rows_.size()); }
    Q_SIGNAL void countChanged();
    // The row's record, for the view and the tests.
    Q_INVOKABLE QVariantMap get(int row) const;
    const std::vector<QVariantMap>& rows() const { return rows_; }
    // The same number of rows is told as changed in place, so a row under the
    // pointer keeps its state; another number resets the list.
    void set(std::vector<QVariantMap> rows);

private:
    QByteArrayList roles_;
    std::vector<QVariantMap> rows_;
};
