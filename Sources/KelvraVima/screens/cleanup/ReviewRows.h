#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// One line of the review list: the header of a category's card or one part
// of its open body. Cards are cut into lines so that a list of thousands of
// items makes delegates only for the lines in view.
struct ReviewRow {
    enum Kind { header, detail, banner, item, trash, empty };
    Kind kind = header;
    QString category;
    bool first = false;  // the card's top line
    bool last = false;   // the card's bottom line
    // header
    QString title;
    QString icon;
    QString count;
    QString size;
    bool reportOnly = false;
    bool allTicked = false;
    bool hasVisible = false;
    bool open = true;
    // detail, empty: the text; trash: whether there is anything to empty
    QString text;
    bool trashEmpty = false;
    // item
    QString path;
    QVariantMap record;
    QString tag;
    bool ticked = false;

    // Which line it is, whatever it shows.
    bool sameLine(const ReviewRow& other) const {
        return kind == other.kind && category == other.category && path == other.path;
    }
    bool operator==(const ReviewRow&) const = default;
};

class ReviewRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by CleanupScreen")
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        CategoryRole,
        FirstRole,
        LastRole,
        TitleRole,
        IconRole,
        CountRole,
        SizeRole,
        ReportOnlyRole,
        AllTickedRole,
        HasVisibleRole,
        OpenRole,
        TextRole,
        TrashEmptyRole,
        PathRole,
        RecordRole,
        TagRole,
        TickedRole,
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes the new lines, telling the view only what changed: a card that
    // opens inserts its lines, an ignored item removes its one line, a tick
    // changes lines in place.
    void update(std::vector<ReviewRow> rows);
    const std::vector<ReviewRow>& rows() const { return rows_; }

private:
    std::vector<ReviewRow> rows_;
};
