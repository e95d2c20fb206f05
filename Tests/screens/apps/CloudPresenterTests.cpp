/*
 * Checks the provider cards, ticks, note and faces that CloudPresenter builds from a fixture
 * model. provider() gives each file 1000 bytes, so totals are easy to trace: 60 files give 60 KB.
 * Each case in the first test forces its language and builds a fresh model and presenter, and the
 * forced language is cleared at the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ModelFixture.h"
#include "foundation/Localization.h"
#include "screens/cloud/CloudPresenter.h"

namespace {

CloudProvider provider(const std::string& id, const std::string& name, int files) {
    CloudProvider p{id, name, "/cloud/" + id, {}};
    // Files are named f0, f1, … under /cloud/<id>, and the row name shows only the last part, e.g.
    // "f1".
    for (int i = 0; i < files; ++i) p.files.push_back(CloudFile{"/cloud/" + id + "/f" + std::to_string(i), 1000, {}});
    return p;
}

}  // namespace

TEST(CloudPresenter, ACardShowsFiftyRowsAndCountsEveryFileInItsTotal) {
    struct Case {
        const char* lang;
        int files;
        int rows;
        std::string total;
        bool hasFiles;
    };
    // A card lists at most 50 rows but totals every file, so 60 files give 50 rows and 60 × 1000
    // bytes = 60 KB. With no files the total is "0 bytes" and hasFiles is false.
    const Case cases[] = {
        {"en", 60, 50, "60 KB on this Mac", true},
        {"ko", 60, 50, "이 맥에 60 KB", true},
        {"en", 3, 3, "3 KB on this Mac", true},
        {"en", 0, 0, "0 bytes on this Mac", false},
    };
    for (const Case& c : cases) {
        Lang::setForced(c.lang);
        ModelFixture f;
        auto model = f.make();
        CloudPresenter presenter(model.get());
        // The face stays on intro until the model receives a cloud listing.
        EXPECT_EQ(presenter.face(), "intro");
        model->setCloud(std::vector<CloudProvider>{provider("dropbox", "Dropbox", c.files)});
        EXPECT_EQ(presenter.face(), "results");
        EXPECT_FALSE(presenter.empty());
        const QVariantMap card = presenter.providers()->get(0);
        EXPECT_EQ(card.value("rows").toList().size(), c.rows) << c.files;
        EXPECT_EQ(card.value("total").toString().toStdString(), c.total);
        EXPECT_EQ(card.value("hasFiles").toBool(), c.hasFiles);
    }
    Lang::setForced(std::nullopt);
}

TEST(CloudPresenter, TicksTheNoteAndTheEmptyState) {
    ModelFixture f;
    auto model = f.make();
    CloudPresenter presenter(model.get());
    // An empty provider list still counts as a listing: the face moves to results and reports
    // empty.
    model->setCloud(std::vector<CloudProvider>{});
    EXPECT_TRUE(presenter.empty());
    EXPECT_EQ(presenter.face(), "results");

    model->setCloud(std::vector<CloudProvider>{provider("icloud", "iCloud Drive", 2), provider("google", "Google Drive", 1)});
    // Ticks from different providers gather in the model's single set, and unticking removes only
    // the one path.
    presenter.tick("/cloud/icloud/f1", true);
    presenter.tick("/cloud/google/f0", true);
    EXPECT_EQ(model->cloudTicked(), (TextSet{"/cloud/icloud/f1", "/cloud/google/f0"}));
    // Row 1 of the first card is f1, which now carries its tick.
    EXPECT_TRUE(presenter.providers()->get(0).value("rows").toList()[1].toMap().value("ticked").toBool());
    EXPECT_EQ(presenter.providers()->get(0).value("rows").toList()[1].toMap().value("name").toString(), "f1");
    presenter.tick("/cloud/icloud/f1", false);
    EXPECT_EQ(model->cloudTicked(), (TextSet{"/cloud/google/f0"}));

    model->setCloudNote(std::string("2 files are now in the cloud only. They download again when you open them."));
    EXPECT_TRUE(presenter.hasNote());
    // Dismissing the note clears it in the model as well, not just in the presenter.
    presenter.dismissNote();
    EXPECT_FALSE(presenter.hasNote());
    EXPECT_FALSE(model->cloudNote());
}
