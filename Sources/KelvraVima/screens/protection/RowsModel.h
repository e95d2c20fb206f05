#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// A list for QML whose rows are records with named roles. A role may hold a
// further RowsModel (the traces of one browser, the apps of one service);
// such nested lists belong to this one and go with its next reset.
class RowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using Row = QHash<QByteArray, QVariant>;

    explicit RowsModel(QList<QByteArray> roles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(rows_.size()); }
    // The value of `role` in row `row`, invalid outside the list.
    Q_INVOKABLE QVariant at(int row, const QString& role) const;
    // A nested list to put into a row given to the next reset().
    RowsModel* child(QList<QByteArray> roles);
    void reset(std::vector<Row> rows);

    Q_SIGNAL void countChanged();

private:
    QList<QByteArray> roles_;
    std::vector<Row> rows_;
    QList<RowsModel*> children_;
    QList<RowsModel*> pending_;
};
