/*
 * Checks the space lens rules and the presenter built on them. The rules cover the header's title
 * and Back target, bar widths and size text, the purgeable figure, bubble packing, bubble labels
 * and hit testing. The rule tests are case tables run through SpaceLensRules' free functions. The
 * presenter tests set a ModelFixture model's lens folder and items, then read what the presenter
 * derives. This includes its list and circle rows, menu text, ticks and how often it reads the
 * volume figure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ModelFixture.h"
#include "foundation/Localization.h"
#include "screens/spacelens/SpaceLensPresenter.h"
#include "screens/spacelens/SpaceLensRules.h"

namespace fs = std::filesystem;
using namespace SpaceLensRules;

namespace {

// Builds a LensItem in field order: path, bytes, folder, unreadable. Both flags default to false.
LensItem item(const std::string& path, std::int64_t bytes, bool folder = false, bool unreadable = false) {
    return LensItem{path, bytes, folder, unreadable};
}

}  // namespace

TEST(SpaceLensRules, TheHeaderWritesTheHomeAsTildeAndOffersBackBelowIt) {
    struct Case {
        fs::path folder;
        std::string title;
        bool back;
        fs::path target;
    };
    const fs::path home = "/Users/me";
    // The title is normalised while the Back target is the plain parent. For example,
    // "/Users/me/./Movies/../Music" is titled "~/Music" but goes back to "/Users/me/./Movies/..".
    // The home is replaced by "~" even in the middle of a path, as on the backup volume. The home
    // itself, with or without a trailing slash, gets no Back.
    const Case cases[] = {
        {"/Users/me", "~", false, "/Users"},
        {"/Users/me/", "~", false, "/Users"},
        {"/Users/me/Movies", "~/Movies", true, "/Users/me"},
        {"/Users/me/Movies/", "~/Movies", true, "/Users/me"},
        {"/Users/me/./Movies/../Music", "~/Music", true, "/Users/me/./Movies/.."},
        {"/Volumes/Backup/Users/me/Old", "/Volumes/Backup~/Old", true, "/Volumes/Backup/Users/me"},
        {"/Applications", "/Applications", true, "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folderTitle(c.folder, home), c.title) << c.folder;
        EXPECT_EQ(showsBack(c.folder, home), c.back) << c.folder;
        EXPECT_EQ(backTarget(c.folder), c.target) << c.folder;
    }
}

TEST(SpaceLensRules, BarsAreAtLeastTwoPointsAndSizesMarkUnreadableParts) {
    // An empty page or one of only zero-byte items totals 1, so dividing by the total never
    // divides by zero. Otherwise the total is the plain sum.
    EXPECT_EQ(pageTotal({}), 1);
    EXPECT_EQ(pageTotal({item("/a", 0), item("/b", 0)}), 1);
    EXPECT_EQ(pageTotal({item("/a", 300), item("/b", 700)}), 1000);
    struct Case {
        std::int64_t bytes, total;
        double available, width;
    };
    // The width is bytes over total times the available room, with a floor of 2. So 300 of 1000
    // across 400 gives 120, while 1 of 1000 would give 0.4 and is raised to 2.
    const Case cases[] = {{0, 1, 400, 2}, {1, 1000, 400, 2}, {300, 1000, 400, 120}, {1000, 1000, 400, 400}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(barWidth(c.bytes, c.total, c.available), c.width) << c.bytes;
    EXPECT_EQ(sizeText(item("/a", 1'500'000)), "1.5 MB");
    // An item marked unreadable gets " +" after its size.
    EXPECT_EQ(sizeText(item("/a", 1'500'000, true, true)), "1.5 MB +");
    EXPECT_EQ(sizeText(item("/a", 0)), "0 bytes");
}

TEST(SpaceLensRules, PurgeableSpaceShowsOnlyAbove100MB) {
    struct Case {
        std::optional<VolumeSpace> space;
        std::optional<std::int64_t> purgeable;
    };
    // Purgeable is the second figure minus the first, and it is shown only when above 100 MB. A
    // difference of 1.1e9 minus 1e9, exactly 100,000,000, stays hidden, while one byte more is
    // shown. A missing figure on either side hides it.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {VolumeSpace{1000, std::nullopt}, std::nullopt},
        {VolumeSpace{std::nullopt, 1000}, std::nullopt},
        {VolumeSpace{1'000'000'000, 1'100'000'000}, std::nullopt},
        {VolumeSpace{1'000'000'000, 1'100'000'001}, 100'000'001},
    };
    for (const Case& c : cases) EXPECT_EQ(purgeable(c.space), c.purgeable);
    // This system keeps no purgeable space, so the figure stays hidden.
    EXPECT_EQ(purgeable(noPurgeableSpace("/home/me")), std::nullopt);
}

TEST(BubbleMap, PacksTheFortyLargestWithASizeAndFitsThemCentred) {
    std::vector<LensItem> items;
    // The 45 sizes run from 1000 down to 956, plus one empty item. Only the maxBubbles largest are
    // placed, biggest first, so f0 through f39 survive and the zero-byte item never does.
    for (int i = 0; i < 45; ++i) items.push_back(item("/h/f" + std::to_string(i), 1000 - i));
    items.push_back(item("/h/empty", 0));
    const auto placed = bubbles(items, 800, 500);
    ASSERT_EQ(placed.size(), maxBubbles);
    EXPECT_EQ(placed.front().path, "/h/f0");
    EXPECT_EQ(placed.back().path, "/h/f39");
    // Every bubble's bounding square stays inside 800 by 500, allowing 1e-6 for rounding.
    for (const Bubble& b : placed) {
        EXPECT_GE(b.x, -1e-6);
        EXPECT_GE(b.y, -1e-6);
        EXPECT_LE(b.x + b.d, 800 + 1e-6);
        EXPECT_LE(b.y + b.d, 500 + 1e-6);
    }
    EXPECT_TRUE(bubbles({}, 800, 500).empty());
    EXPECT_TRUE(bubbles({item("/a", 0)}, 800, 500).empty());

    // One child fills the smaller side and is centred along the other.
    const auto one = bubbles({item("/h/only", 5000, true)}, 800, 500);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].d, 500, 1e-6);
    EXPECT_NEAR(one[0].x, 150, 1e-6);
    EXPECT_NEAR(one[0].y, 0, 1e-6);
    EXPECT_EQ(one[0].name, "only");
}

TEST(BubbleMap, LabelsOnlyBubblesWiderThan56PointsWithCappedSizes) {
    struct Case {
        double side;
        bool labelled;
        double name, size;
    };
    // Labels start above 56 points. The name size is d/7 and the size text is d/8, so 57 gives
    // about 8.14 and 7.13. At 400 they would be about 57 and 50, and are capped at 15 and 13. The
    // unlabelled 56 still reports 8 and 7 by the same formula.
    const Case cases[] = {
        {56, false, 8.0, 7.0},
        {57, true, 57.0 / 7, 57 * 0.125},
        {400, true, 15, 13},
    };
    for (const Case& c : cases) {
        const auto one = bubbles({item("/h/x", 10)}, c.side, c.side);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_NEAR(one[0].d, c.side, 1e-6);
        EXPECT_EQ(one[0].labelled, c.labelled) << c.side;
        EXPECT_NEAR(one[0].nameSize, c.name, 1e-6) << c.side;
        EXPECT_NEAR(one[0].sizeSize, c.size, 1e-6) << c.side;
    }
}

TEST(BubbleMap, HitTestingFollowsTheCircleNotItsSquare) {
    const auto one = bubbles({item("/h/x", 10)}, 100, 100);
    struct Case {
        double x, y;
        bool hit;
    };
    // The bubble fills 100 by 100, with centre (50, 50) and radius 50. Point (5, 5) lies about
    // 63.6 from the centre, so it misses though it is inside the square. Points (1, 50) and (50,
    // 99) fall within the radius.
    const Case cases[] = {{50, 50, true}, {1, 50, true}, {50, 99, true}, {5, 5, false}, {95, 95, false}, {150, 50, false}};
    for (const Case& c : cases) EXPECT_EQ(hit(one, c.x, c.y).has_value(), c.hit) << c.x << "," << c.y;
}

TEST(SpaceLensPresenter, TicksShowInBothFacesAndThePurgeableFigureIsReadOncePerFolder) {
    Lang::setForced("en");
    ModelFixture f;
    auto model = f.make();
    int reads = 0;
    // The injected reader counts its calls and reports 1e9 and 1.2e9, which is why the text reads
    // 200 MB.
    SpaceLensPresenter presenter(model.get(), [&reads](const fs::path&) {
        ++reads;
        return std::optional<VolumeSpace>(VolumeSpace{1'000'000'000, 1'200'000'000});
    });
    // The face stays "intro" until the model has a lens folder.
    EXPECT_EQ(presenter.face(), "intro");
    model->setLensFolder(model->home());
    EXPECT_EQ(presenter.face(), "folder");
    EXPECT_EQ(presenter.title(), "~");
    EXPECT_FALSE(presenter.showsBack());
    EXPECT_EQ(presenter.purgeable(), "Purgeable: 200 MB");
    const std::string big = (model->home() / "Movies").string();
    const std::string small = (model->home() / "notes.txt").string();
    model->setLensItems({item(big, 3000, true), item(small, 1000, false, true)});
    presenter.setMapWidth(400);
    presenter.setMapHeight(300);
    // Setting items and map size, then asking three more times, does not read again: the figure is
    // read once per folder.
    for (int i = 0; i < 3; ++i) (void)presenter.purgeable();
    EXPECT_EQ(reads, 1);

    // The total is 3000 + 1000. A 1000-byte bar in 400 points is 1000 / 4000 * 400 = 100.
    EXPECT_DOUBLE_EQ(presenter.total(), 4000);
    EXPECT_DOUBLE_EQ(presenter.barWidth(1000, presenter.total(), 400), 100);
    // Row 1 is notes.txt, which is marked unreadable. Its 1000 bytes read as "1 KB +".
    EXPECT_EQ(presenter.items()->get(1).value("sizeText").toString(), "1 KB +");
    EXPECT_EQ(presenter.menuEntry(QString::fromStdString(big)), "Tick for removal");
    // One tick shows in both the list rows and the circles. Switching the face away and back keeps
    // it in the model's lensTicked.
    presenter.tick(QString::fromStdString(big), true);
    EXPECT_TRUE(presenter.items()->get(0).value("ticked").toBool());
    EXPECT_TRUE(presenter.circles()->get(0).value("ticked").toBool());
    EXPECT_EQ(presenter.menuEntry(QString::fromStdString(big)), "Untick");
    presenter.setBubbles(false);
    presenter.setBubbles(true);
    EXPECT_EQ(model->lensTicked(), TextSet{big});
    EXPECT_EQ(presenter.circles()->get(1).value("tip").toString(), "notes.txt · 1 KB");

    // A file is not a folder to walk into.
    presenter.open(QString::fromStdString(small));
    EXPECT_EQ(model->lensFolder(), model->home());
    // Entering a new folder triggers the second read of the volume figure.
    model->setLensFolder(model->home() / "Movies");
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(presenter.title(), "~/Movies");
    EXPECT_TRUE(presenter.showsBack());
    Lang::setForced(std::nullopt);
}

TEST(SpaceLensPresenter, WithoutAVolumeFigureThePurgeableSpaceIsHidden) {
    ModelFixture f;
    auto model = f.make();
    SpaceLensPresenter presenter(model.get());
    model->setLensFolder(model->home());
    EXPECT_TRUE(presenter.purgeable().isEmpty());
}

// A bubble writes its folder's name whole where it fits, else cut at its
// end, so that what shows still begins the name: never cut in its middle.
TEST(SpaceLensPresenter, ABubblesNameIsWholeOrCutAtItsEnd) {
    ModelFixture f;
    auto model = f.make();
    SpaceLensPresenter presenter(model.get());
    model->setLensFolder(model->home());
    model->setLensItems({item((model->home() / "Downloads").string(), 4'200'000'000, true)});
    const QString name = QStringLiteral("Downloads");
    struct Case {
        double side;
        bool whole;
    };
    // At 400 the whole name fits. At 80 and 60 it must be cut.
    const Case cases[] = {{400, true}, {80, false}, {60, false}};
    for (const Case& c : cases) {
        presenter.setMapWidth(c.side);
        presenter.setMapHeight(c.side);
        // The label is read after each map resize, so it reflects the bubble's new diameter.
        const QString label = presenter.circles()->at(0, QStringLiteral("label")).toString();
        if (c.whole) {
            EXPECT_EQ(label, name) << c.side;
            continue;
        }
        // A cut label ends in an ellipsis, and what precedes it begins the name. At least three
        // characters remain in all.
        ASSERT_TRUE(label.endsWith(QChar(0x2026))) << label.toStdString();
        EXPECT_TRUE(name.startsWith(label.chopped(1))) << label.toStdString();
        EXPECT_GE(label.size(), 3) << label.toStdString();
    }
}
