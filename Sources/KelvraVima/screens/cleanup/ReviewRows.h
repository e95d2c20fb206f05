#pragma once

#include <vector>

#include <QString>
#include <QVariantMap>

#include "screens/RowList.h"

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
    bool someTicked = false;  // some of the shown items, not all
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

// The review list's lines, with a role per field (kind by name); a line
// stays while its kind, category and path do, so that a card that opens
// inserts its lines, an ignored item removes its one line and a tick changes
// lines in place.
using ReviewRows = Rows<ReviewRow>;
std::vector<Role<ReviewRow>> reviewRoles();
inline bool sameLine(const ReviewRow& a, const ReviewRow& b) { return a.sameLine(b); }
