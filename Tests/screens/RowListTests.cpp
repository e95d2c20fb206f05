/*
 * Exercises RowList, through its typed Rows<T> form and its map-based Records form, as a Qt item
 * model. The tests cover roles read by name, update() against reset(), and nested lists held by a
 * row. Told records the signals a view would receive, so each case can compare the spans of rows
 * inserted, removed and changed. A persistent index on the "kiwi" row shows whether that row kept
 * its identity through a change.
 */
#include "screens/RowList.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSignalSpy>

namespace {

struct Fruit {
    std::string name;
    int grams = 0;
    bool ripe = false;
    bool operator==(const Fruit&) const = default;
};

// Three kinds of role: two read data members directly, and "label" is computed from name and ripe,
// e.g. {"apple", 120, true} gives "apple (ripe)".
std::vector<Role<Fruit>> fruitRoles() {
    return {{"name", &Fruit::name},
            {"grams", &Fruit::grams},
            {"label", [](const Fruit& f) { return f.name + (f.ripe ? " (ripe)" : ""); }}};
}

// The key passed to Rows: rows with the same name are the same row, so a changed weight reads as a
// change in place rather than a removal plus an insertion.
bool sameName(const Fruit& a, const Fruit& b) { return a.name == b.name; }

std::vector<std::string> names(const Rows<Fruit>& list) {
    std::vector<std::string> shown;
    // Reads each row's "name" role as a QVariant and turns it back into a std::string.
    for (int row = 0; row < list.count(); ++row) shown.push_back(list.at(row, "name").toString().toStdString());
    return shown;
}

// What a view is told of one change.
struct Told {
    explicit Told(RowList& list)
        : reset(&list, &RowList::modelReset),
          inserted(&list, &RowList::rowsInserted),
          removed(&list, &RowList::rowsRemoved),
          changed(&list, &RowList::dataChanged),
          counted(&list, &RowList::countChanged) {}
    QSignalSpy reset, inserted, removed, changed, counted;

    // The first and last row of each signal of `spy`.
    static std::vector<std::pair<int, int>> spans(const QSignalSpy& spy) {
        std::vector<std::pair<int, int>> found;
        for (const QList<QVariant>& call : spy) {
            if (call.at(0).canConvert<QModelIndex>() && call.size() >= 2 && call.at(1).canConvert<QModelIndex>())
                found.emplace_back(call.at(0).value<QModelIndex>().row(), call.at(1).value<QModelIndex>().row());
            else
                found.emplace_back(call.at(1).toInt(), call.at(2).toInt());
        }
        return found;
    }
};

TEST(RowList, ReadsEachRoleByNameFromMembersFunctionsAndRecords) {
    Rows<Fruit> fruit(fruitRoles());
    fruit.reset({{"apple", 120, true}, {"pear", 90, false}});

    const QHash<int, QByteArray> roles = fruit.roleNames();
    // Three roles, one for each entry in fruitRoles.
    ASSERT_EQ(roles.size(), 3);
    EXPECT_EQ(roles.value(fruit.role("grams")), "grams");
    // A name with no role gives -1.
    EXPECT_EQ(fruit.role("colour"), -1);
    EXPECT_EQ(fruit.rowCount(), 2);
    // A text member reads as a QString, the way QML wants it.
    EXPECT_EQ(fruit.index(0).data(fruit.role("name")).metaType(), QMetaType::fromType<QString>());
    EXPECT_EQ(fruit.index(0).data(fruit.role("label")).toString(), "apple (ripe)");
    EXPECT_EQ(fruit.index(1).data(fruit.role("grams")).toInt(), 90);
    // A row past the end and a role outside the list, such as DisplayRole, both read as an invalid
    // QVariant.
    EXPECT_FALSE(fruit.index(2).data(fruit.role("name")).isValid());
    EXPECT_FALSE(fruit.index(0).data(Qt::DisplayRole).isValid());
    // get() maps every role name to the row's value; an index out of range, such as -1, gives an
    // empty map.
    EXPECT_EQ(fruit.get(1), (QVariantMap{{"name", "pear"}, {"grams", 90}, {"label", "pear"}}));
    EXPECT_TRUE(fruit.get(-1).isEmpty());
    EXPECT_FALSE(fruit.at(5, "name").isValid());

    // A record answers for every field it holds, its roles or not.
    Records records({"path", "size"});
    records.reset({{{"path", "/a"}, {"size", 3}, {"tip", "A"}}});
    EXPECT_EQ(records.index(0).data(records.role("size")).toInt(), 3);
    EXPECT_EQ(records.at(0, "tip").toString(), "A");
    EXPECT_EQ(records.get(0).value("tip").toString(), "A");
}

// update() keeps the rows that stay, so that the view keeps their delegates
// and its scroll position, and tells only what moved or changed; reset()
// replaces every row.
TEST(RowList, UpdateKeepsTheRowsThatStayWhereResetReplacesThemAll) {
    using Spans = std::vector<std::pair<int, int>>;
    // The starting rows, with "kiwi" at index 2, which the persistent index follows in each case.
    const std::vector<Fruit> start{{"apple", 1}, {"fig", 2}, {"kiwi", 3}, {"pear", 4}};
    struct Case {
        const char* what;
        std::vector<Fruit> next;
        bool keyed;
        Spans inserted;
        Spans removed;
        Spans changed;
        // Where the row that was "kiwi" is afterwards; -1: gone.
        int kiwi;
    };
    // Traces: inserting "banana" at 1 shifts kiwi to 3, and removing "fig" moves it to 1. Without
    // a key, "plum" replaces "apple" in row 0 as a change, and "pear" in row 3 is removed, so kiwi
    // stays at 2.
    const Case cases[] = {
        {"the same rows", start, true, {}, {}, {}, 2},
        {"one row changed", {{"apple", 1}, {"fig", 9}, {"kiwi", 3}, {"pear", 4}}, true, {}, {}, {{1, 1}}, 2},
        {"two rows changed apart", {{"apple", 7}, {"fig", 2}, {"kiwi", 3}, {"pear", 8}}, true, {}, {}, {{0, 0}, {3, 3}}, 2},
        {"a row inserted", {{"apple", 1}, {"banana", 5}, {"fig", 2}, {"kiwi", 3}, {"pear", 4}}, true, {{1, 1}}, {}, {}, 3},
        {"a row removed", {{"apple", 1}, {"kiwi", 3}, {"pear", 4}}, true, {}, {{1, 1}}, {}, 1},
        {"rows appended", {{"apple", 1}, {"fig", 2}, {"kiwi", 3}, {"pear", 4}, {"plum", 5}, {"quince", 6}}, true,
         {{4, 5}}, {}, {}, 2},
        {"the row itself removed", {{"apple", 1}, {"fig", 2}, {"pear", 4}}, true, {}, {{2, 2}}, {}, -1},
        // Without a key, rows stay by their place.
        {"rows by place", {{"plum", 1}, {"fig", 2}, {"kiwi", 3}}, false, {}, {{3, 3}}, {{0, 0}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty Same means no key, so rows are matched by place.
        Rows<Fruit> fruit(fruitRoles(), c.keyed ? Rows<Fruit>::Same(&sameName) : Rows<Fruit>::Same());
        fruit.reset(start);
        // A persistent index follows its row as rows move, and turns invalid when that row is
        // removed or the model is reset.
        const QPersistentModelIndex kiwi(fruit.index(2));
        Told told(fruit);
        fruit.update(c.next);
        EXPECT_EQ(fruit.rows(), c.next);
        EXPECT_EQ(told.reset.count(), 0);
        EXPECT_EQ(Told::spans(told.inserted), c.inserted);
        EXPECT_EQ(Told::spans(told.removed), c.removed);
        EXPECT_EQ(Told::spans(told.changed), c.changed);
        // countChanged fires exactly once when the number of rows differs, and not at all when it
        // stays the same.
        EXPECT_EQ(told.counted.count(), c.next.size() == start.size() ? 0 : 1);
        EXPECT_EQ(kiwi.isValid() ? kiwi.row() : -1, c.kiwi);
    }

    Rows<Fruit> fruit(fruitRoles(), &sameName);
    fruit.reset(start);
    const QPersistentModelIndex kiwi(fruit.index(2));
    Told told(fruit);
    // reset() tells only modelReset even though the key could match every row, so the persistent
    // index to kiwi is lost.
    fruit.reset({{"apple", 1}, {"fig", 2}, {"kiwi", 5}, {"pear", 4}});
    EXPECT_EQ(told.reset.count(), 1);
    EXPECT_EQ(told.changed.count() + told.inserted.count() + told.removed.count() + told.counted.count(), 0);
    EXPECT_FALSE(kiwi.isValid());
    EXPECT_EQ(names(fruit), (std::vector<std::string>{"apple", "fig", "kiwi", "pear"}));
    // The same rows again tell nothing.
    fruit.reset(fruit.rows());
    EXPECT_EQ(told.reset.count(), 1);
}

// A row may hold a list of its own; it lives until the change after the one
// that showed it, since delegates being torn down may still read it.
TEST(RowList, ANestedListGoesWithTheChangeAfterTheOneThatShowedIt) {
    Records outer({"name", "items"});
    Records* first = outer.child({"title"});
    first->reset({{{"title", "one"}}});
    outer.reset({{{"name", "a"}, {"items", QVariant::fromValue<QObject*>(first)}}});
    // The QPointer turns null when the first child is destroyed, which lets the test watch its
    // lifetime.
    const QPointer<Records> kept(first);
    EXPECT_EQ(qobject_cast<RowList*>(outer.at(0, "items").value<QObject*>())->at(0, "title").toString(), "one");

    Records* second = outer.child({"title"});
    outer.reset({{{"name", "a"}, {"items", QVariant::fromValue<QObject*>(second)}}});
    // Right after the second reset the first child still exists; it goes only once the
    // deferred-delete events are delivered.
    EXPECT_TRUE(kept);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(kept);
    EXPECT_EQ(outer.at(0, "items").value<QObject*>(), second);
}

}  // namespace
