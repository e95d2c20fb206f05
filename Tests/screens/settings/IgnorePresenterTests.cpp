/*
 * Checks the ignore-list pane's presenter against a real model built by ModelFixture. Paths
 * ignored through the model come back as rows of the selected category, and remove, reset and
 * category changes go back through the model. The fixture attaches the presenter once, in its
 * constructor, so rows() always shows what the model's ignore store holds at the moment it is
 * read. Rows are read through the presenter's list model by the "path" and "name" roles. Category
 * indexes are IgnoreCategory values cast to int.
 */
#include "screens/settings/IgnorePresenter.h"

#include "Signals.h"
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "foundation/Localization.h"

namespace {

struct IgnorePresenterFixture {
    ModelFixture f;
    // Members initialise in declaration order, so f is built before make() is called on it.
    std::unique_ptr<AppModel> model = f.make();
    // Declared after model, so it is destroyed first and never outlives the raw pointer that
    // setModel hands it.
    IgnorePresenter presenter;

    IgnorePresenterFixture() { presenter.setModel(model.get()); }

    // Asks the presenter for its list on each pass, so the rows reflect the store as it is now
    // rather than a copy taken earlier.
    std::vector<std::string> rows() {
        std::vector<std::string> paths;
        for (int i = 0; i < presenter.paths()->count(); ++i)
            paths.push_back(presenter.paths()->at(i, "path").toString().toStdString());
        return paths;
    }
    std::string name(int row) {
        return presenter.paths()->at(row, "name").toString().toStdString();
    }
    // The presenter takes categories as plain indexes, which are the enum's values.
    int at(IgnoreCategory category) const { return int(category); }
};

using Paths = std::vector<std::string>;

}  // namespace

TEST(IgnorePresenter, ListsTheSelectedCategoryInStoredOrderByLastComponent) {
    IgnorePresenterFixture x;
    EXPECT_EQ(x.presenter.category(), 0);
    EXPECT_EQ(x.rows(), Paths{});
    EXPECT_FALSE(x.presenter.canReset());

    // Added while the pane is open: the model's counter brings it in.
    x.model->ignorePath("/Users/me/Library/Caches/b", IgnoreCategory::systemJunk);
    // The trailing slash is kept in the row's path, but the name below still comes out as "a".
    x.model->ignorePath("/Users/me/Library/Caches/a/", IgnoreCategory::systemJunk);
    x.model->ignorePath("/Users/me/Movies/film.mov", IgnoreCategory::largeFiles);
    // b was added before a and stays first: rows keep the order they were stored in, not sorted
    // order.
    EXPECT_EQ(x.rows(), (Paths{"/Users/me/Library/Caches/b", "/Users/me/Library/Caches/a/"}));
    EXPECT_EQ(x.name(0), "b");
    EXPECT_EQ(x.name(1), "a");
    EXPECT_TRUE(x.presenter.canReset());

    x.presenter.setCategory(x.at(IgnoreCategory::largeFiles));
    EXPECT_EQ(x.rows(), Paths{"/Users/me/Movies/film.mov"});
    // No selection is not a choice: the category stays.
    x.presenter.setCategory(-1);
    x.presenter.setCategory(99);
    EXPECT_EQ(x.presenter.category(), x.at(IgnoreCategory::largeFiles));
}

TEST(IgnorePresenter, RemoveTakesThePathOutOfEveryCategoryWithAllItsCopies) {
    IgnorePresenterFixture x;
    x.model->ignorePath("/a/one", IgnoreCategory::systemJunk);
    x.model->ignorePath("/a/one", IgnoreCategory::systemJunk);
    x.model->ignorePath("/b/one", IgnoreCategory::systemJunk);
    x.model->ignorePath("/a/one", IgnoreCategory::downloads);
    // Three entries are in systemJunk (one of them twice) and one is in downloads.
    const int before = x.model->ignoredVersion();

    // Two rows of the same name: the row's own path goes.
    ASSERT_EQ(x.rows(), (Paths{"/a/one", "/a/one", "/b/one"}));
    // Row 2 is /b/one, so only that path goes, and both copies of /a/one stay.
    x.presenter.remove(2);
    EXPECT_EQ(x.rows(), (Paths{"/a/one", "/a/one"}));
    // Removing /a/one drops both of its copies and its downloads entry as well.
    x.presenter.remove(0);
    EXPECT_EQ(x.rows(), Paths{});
    // Two removes give two bumps: each remove moves the counter by one, even when it drops several
    // entries.
    EXPECT_EQ(x.model->ignoredVersion(), before + 2);
    EXPECT_TRUE(x.model->pathIgnores().paths(IgnoreCategory::downloads).empty());
    EXPECT_TRUE(x.model->pathIgnores().all().empty());
}

TEST(IgnorePresenter, ResetEmptiesOnlyTheSelectedCategory) {
    IgnorePresenterFixture x;
    x.model->ignorePath("/a/one", IgnoreCategory::duplicates);
    x.model->ignorePath("/a/two", IgnoreCategory::duplicates);
    x.model->ignorePath("/a/three", IgnoreCategory::similar);
    x.presenter.setCategory(x.at(IgnoreCategory::duplicates));
    Emissions changed(&x.presenter, &IgnorePresenter::pathsChanged);
    x.presenter.reset();
    // Only duplicates was cleared. similar still holds /a/three, as the last check shows.
    EXPECT_EQ(x.rows(), Paths{});
    EXPECT_FALSE(x.presenter.canReset());
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(x.model->pathIgnores().paths(IgnoreCategory::similar), Paths{"/a/three"});
}

TEST(IgnorePresenter, AnUnreadableStoreReadsEmpty) {
    IgnorePresenterFixture x;
    std::filesystem::create_directories(x.f.support());
    // Writes malformed JSON where the model keeps its ignore store.
    FILE* file = std::fopen((x.f.support() / "ignored-paths.json").c_str(), "w");
    std::fputs("{ not json", file);
    std::fclose(file);
    // Bumping the counter is what makes the presenter read the store again.
    x.model->setIgnoredVersion(x.model->ignoredVersion() + 1);
    EXPECT_EQ(x.rows(), Paths{});
    EXPECT_FALSE(x.presenter.canReset());
}

TEST(IgnorePresenter, CategoryTitlesInThePanesOrder) {
    // Forced only while the titles are read, and set back before any check can fail, so later
    // tests get the default language.
    Lang::setForced(std::string("ko"));
    const QStringList titles = IgnorePresenter::categories();
    Lang::setForced(std::nullopt);
    ASSERT_EQ(titles.size(), 11);
    EXPECT_EQ(titles.front(), QStringLiteral("시스템 정크"));
    EXPECT_EQ(titles[3], QStringLiteral("앱 제거"));
    EXPECT_EQ(titles.back(), QStringLiteral("기타"));
}
