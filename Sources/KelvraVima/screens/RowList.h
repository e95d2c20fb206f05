#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QList>
#include <QVariant>
#include <QVariantMap>

// The one kind of list the pages give QML: rows with named roles, counted,
// each role readable by name. The rows themselves live in Rows<Row> below,
// which says how each role is read off a row.
class RowList : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count(); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    virtual int count() const = 0;
    // The value of `role` in row `row`, invalid outside the list.
    Q_INVOKABLE QVariant at(int row, const QString& role) const;
    // The row as a record of its roles, empty outside the list.
    Q_INVOKABLE QVariantMap get(int row) const;
    // The role number of `name` for data(); -1 for none.
    int role(const QByteArray& name) const;

    Q_SIGNAL void countChanged();

protected:
    RowList(QByteArrayList roles, QObject* parent);
    virtual QVariant value(std::size_t row, int column) const = 0;
    // Records answer for every field they hold, not only their roles.
    virtual QVariant field(std::size_t row, const QString& name) const;
    virtual QVariantMap record(std::size_t row) const;

    // The nested lists that rows of the next change hold, and those of the
    // rows shown now; the latter go once the change is told.
    void adopt(RowList* child) { pending_.append(child); }
    void takeChildren();

    // How new rows line up with the old: the rows both begin with and end
    // with stay, and of those, which changed content.
    struct Alignment {
        std::size_t head = 0;
        std::size_t tail = 0;
        std::vector<bool> changed;
    };
    // Tells the view of the rows in place that changed, in runs.
    void tellChanged(const Alignment& alignment);

private:
    QByteArrayList roles_;
    QList<RowList*> children_;
    QList<RowList*> pending_;
};

namespace RowValues {
inline QVariant of(const std::string& text) { return QString::fromStdString(text); }
inline QVariant of(const QVariant& value) { return value; }
template <class T>
QVariant of(const T& value) {
    return QVariant::fromValue(value);
}
}  // namespace RowValues

// One role of a Rows<Row>: its name and how it is read off a row, through a
// member, a member function or a function of the row, or (for records) as
// the record's value of that name.
template <class Row>
struct Role {
    QByteArray name;
    std::function<QVariant(const Row&)> read;

    template <class F>
        requires std::is_invocable_v<const F&, const Row&>
    Role(const char* role, F reader)
        : name(role), read([reader](const Row& row) { return RowValues::of(std::invoke(reader, row)); }) {}
    Role(const char* role)
        requires std::is_same_v<Row, QVariantMap>
        : name(role), read([key = QString::fromLatin1(role)](const Row& row) { return row.value(key); }) {}
};

// A list of rows of one type. reset() replaces the rows whole; update()
// keeps the delegates of the rows that stay (the same key, or the same
// place where the list has no key), so that QML keeps their state and the
// scroll position, and tells only what was removed, inserted or changed.
template <class Row>
class Rows final : public RowList {
public:
    // Whether two rows are the same row, whatever they show.
    using Same = std::function<bool(const Row&, const Row&)>;

    explicit Rows(std::vector<Role<Row>> roles, Same same = {}, QObject* parent = nullptr)
        : RowList(names(roles), parent), roles_(std::move(roles)), same_(std::move(same)) {}

    int count() const override { return static_cast<int>(rows_.size()); }
    const std::vector<Row>& rows() const { return rows_; }

    void reset(std::vector<Row> rows) {
        if constexpr (requires(const Row& a) { a == a; })
            if (rows == rows_ && !pendingChildren_) return;
        const int before = count();
        beginResetModel();
        rows_ = std::move(rows);
        takeChildren();
        pendingChildren_ = false;
        endResetModel();
        if (before != count()) emit countChanged();
    }

    void update(std::vector<Row> rows) {
        if (rows == rows_ && !pendingChildren_) return;
        const int before = count();
        Alignment line;
        const auto same = [&](const Row& a, const Row& b) { return !same_ || same_(a, b); };
        while (line.head < rows_.size() && line.head < rows.size() && same(rows_[line.head], rows[line.head]))
            ++line.head;
        while (line.tail < rows_.size() - line.head && line.tail < rows.size() - line.head &&
               same(rows_[rows_.size() - 1 - line.tail], rows[rows.size() - 1 - line.tail]))
            ++line.tail;
        for (std::size_t i = 0; i < line.head; ++i) line.changed.push_back(!(rows_[i] == rows[i]));
        for (std::size_t i = 0; i < line.tail; ++i)
            line.changed.push_back(!(rows_[rows_.size() - line.tail + i] == rows[rows.size() - line.tail + i]));

        const int at = static_cast<int>(line.head);
        const int removed = static_cast<int>(rows_.size() - line.head - line.tail);
        const int inserted = static_cast<int>(rows.size() - line.head - line.tail);
        if (removed > 0) {
            beginRemoveRows({}, at, at + removed - 1);
            rows_.erase(rows_.begin() + at, rows_.begin() + at + removed);
            endRemoveRows();
        }
        if (inserted > 0) {
            beginInsertRows({}, at, at + inserted - 1);
            rows_.insert(rows_.begin() + at, rows.begin() + at, rows.begin() + at + inserted);
            endInsertRows();
        }
        rows_ = std::move(rows);
        takeChildren();
        pendingChildren_ = false;
        tellChanged(line);
        if (before != count()) emit countChanged();
    }

    // A nested list of records for a row of the next reset() or update()
    // (the traces of one browser, the apps of one service); it belongs to
    // this list and goes with the change after that.
    Rows<QVariantMap>* child(std::vector<Role<QVariantMap>> roles)
        requires std::is_same_v<Row, QVariantMap>
    {
        auto* list = new Rows<QVariantMap>(std::move(roles), {}, this);
        adopt(list);
        pendingChildren_ = true;
        return list;
    }

private:
    static QByteArrayList names(const std::vector<Role<Row>>& roles) {
        QByteArrayList list;
        for (const Role<Row>& role : roles) list.append(role.name);
        return list;
    }
    QVariant value(std::size_t row, int column) const override {
        return roles_[static_cast<std::size_t>(column)].read(rows_[row]);
    }
    QVariant field(std::size_t row, const QString& name) const override {
        if constexpr (std::is_same_v<Row, QVariantMap>) return rows_[row].value(name);
        return RowList::field(row, name);
    }
    QVariantMap record(std::size_t row) const override {
        if constexpr (std::is_same_v<Row, QVariantMap>) return rows_[row];
        return RowList::record(row);
    }

    std::vector<Role<Row>> roles_;
    Same same_;
    std::vector<Row> rows_;
    bool pendingChildren_ = false;
};

// Rows that are records, one role per field name.
using Records = Rows<QVariantMap>;
