#include "screens/cleanup/ReviewRows.h"

#include <algorithm>

namespace {
QString kindName(ReviewRow::Kind kind) {
    switch (kind) {
    case ReviewRow::header: return QStringLiteral("header");
    case ReviewRow::detail: return QStringLiteral("detail");
    case ReviewRow::banner: return QStringLiteral("banner");
    case ReviewRow::item: return QStringLiteral("item");
    case ReviewRow::trash: return QStringLiteral("trash");
    case ReviewRow::empty: return QStringLiteral("empty");
    }
    return {};
}
}  // namespace

int ReviewRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ReviewRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const ReviewRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case KindRole: return kindName(row.kind);
    case CategoryRole: return row.category;
    case FirstRole: return row.first;
    case LastRole: return row.last;
    case TitleRole: return row.title;
    case IconRole: return row.icon;
    case CountRole: return row.count;
    case SizeRole: return row.size;
    case ReportOnlyRole: return row.reportOnly;
    case AllTickedRole: return row.allTicked;
    case HasVisibleRole: return row.hasVisible;
    case OpenRole: return row.open;
    case TextRole: return row.text;
    case TrashEmptyRole: return row.trashEmpty;
    case PathRole: return row.path;
    case RecordRole: return row.record;
    case TagRole: return row.tag;
    case TickedRole: return row.ticked;
    default: return {};
    }
}

QHash<int, QByteArray> ReviewRows::roleNames() const {
    return {{KindRole, "kind"},           {CategoryRole, "category"},   {FirstRole, "first"},
            {LastRole, "last"},           {TitleRole, "title"},         {IconRole, "icon"},
            {CountRole, "count"},         {SizeRole, "size"},           {ReportOnlyRole, "reportOnly"},
            {AllTickedRole, "allTicked"}, {HasVisibleRole, "hasVisible"}, {OpenRole, "open"},
            {TextRole, "text"},           {TrashEmptyRole, "trashEmpty"}, {PathRole, "path"},
            {RecordRole, "record"},       {TagRole, "tag"},             {TickedRole, "ticked"}};
}

void ReviewRows::update(std::vector<ReviewRow> rows) {
    // The lines both lists begin and end with stay; what lies between them
    // is removed and inserted.
    std::size_t head = 0;
    while (head < rows_.size() && head < rows.size() && rows_[head].sameLine(rows[head])) ++head;
    std::size_t tail = 0;
    while (tail < rows_.size() - head && tail < rows.size() - head &&
           rows_[rows_.size() - 1 - tail].sameLine(rows[rows.size() - 1 - tail]))
        ++tail;

    std::vector<bool> changed;
    for (std::size_t i = 0; i < head; ++i) changed.push_back(!(rows_[i] == rows[i]));
    for (std::size_t i = 0; i < tail; ++i)
        changed.push_back(!(rows_[rows_.size() - tail + i] == rows[rows.size() - tail + i]));

    const int oldMiddle = static_cast<int>(rows_.size() - head - tail);
    const int newMiddle = static_cast<int>(rows.size() - head - tail);
    const int at = static_cast<int>(head);
    if (oldMiddle > 0) {
        beginRemoveRows({}, at, at + oldMiddle - 1);
        rows_.erase(rows_.begin() + at, rows_.begin() + at + oldMiddle);
        endRemoveRows();
    }
    if (newMiddle > 0) {
        beginInsertRows({}, at, at + newMiddle - 1);
        rows_.insert(rows_.begin() + at, rows.begin() + at, rows.begin() + at + newMiddle);
        endInsertRows();
    }
    rows_ = std::move(rows);
    // Lines whose content changed, in runs, so that one tick of a card's
    // box repaints its lines and not the whole list.
    const auto tell = [&](std::size_t from, std::size_t count, std::size_t offset) {
        std::size_t i = 0;
        while (i < count) {
            if (!changed[offset + i]) { ++i; continue; }
            std::size_t j = i;
            while (j < count && changed[offset + j]) ++j;
            emit dataChanged(index(static_cast<int>(from + i)), index(static_cast<int>(from + j - 1)));
            i = j;
        }
    };
    tell(0, head, 0);
    tell(rows_.size() - tail, tail, head);
}
