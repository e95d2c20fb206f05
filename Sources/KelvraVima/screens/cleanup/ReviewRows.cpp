/*
 * Builds the role table that lets the review list read each ReviewRow field by name, one role per
 * field, with the line's kind turned into a lower-case word by kindName.
 */
#include "screens/cleanup/ReviewRows.h"

namespace {
// Maps each Kind to the word the view compares against; the empty string after the switch only
// answers a value outside the enum.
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

// The kind role is computed by a lambda so the view gets its name rather than a number; each other
// role reads its member directly, under the member's own name.
std::vector<Role<ReviewRow>> reviewRoles() {
    return {{"kind", [](const ReviewRow& row) { return kindName(row.kind); }},
            {"category", &ReviewRow::category},
            {"first", &ReviewRow::first},
            {"last", &ReviewRow::last},
            {"title", &ReviewRow::title},
            {"icon", &ReviewRow::icon},
            {"count", &ReviewRow::count},
            {"size", &ReviewRow::size},
            {"reportOnly", &ReviewRow::reportOnly},
            {"allTicked", &ReviewRow::allTicked},
            {"someTicked", &ReviewRow::someTicked},
            {"hasVisible", &ReviewRow::hasVisible},
            {"open", &ReviewRow::open},
            {"text", &ReviewRow::text},
            {"trashEmpty", &ReviewRow::trashEmpty},
            {"path", &ReviewRow::path},
            {"record", &ReviewRow::record},
            {"tag", &ReviewRow::tag},
            {"ticked", &ReviewRow::ticked}};
}
