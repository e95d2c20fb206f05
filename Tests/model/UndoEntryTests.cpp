/*
 * Checks which cleanup the model offers to take back: the id of the history entry whose Trash
 * batch is the most recent. The fixture builds an AppModel with a scripted runner and cleans one
 * Application Support folder per call, asserting that one item moved. One test runs two cleanups,
 * then an emptying of the bins, then a restart. The other undoes the only batch and expects no
 * entry.
 */
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "CleaningFixture.h"
#include "base/FileIO.h"
#include "foundation/Localization.h"

namespace fs = std::filesystem;

namespace {

struct UndoEntryFixture : CleaningFixture {
    ScriptedRunner runner;
    std::unique_ptr<AppModel> model() {
        ModelWiring w = cleaningWiring();
        w.env.runnerFor = runner.maker();
        return std::make_unique<AppModel>(std::move(w));
    }
    void clean(AppModel& model, const std::string& name) {
        const fs::path file = home.text("Users/me/Library/Application Support/" + name + "/a", name);
        QCoro::waitFor(model.requestTrash({CleanItem::file(file.parent_path())}));
        ASSERT_EQ(model.result()->moved, 1);
    }
};

}  // namespace

TEST(UndoEntry, BelongsToTheCleanupThatMadeTheLastBatch) {
    Lang::setForced(std::string("en"));
    UndoEntryFixture f;
    auto model = f.model();
    EXPECT_EQ(model->undoEntry(), std::nullopt);
    f.clean(*model, "First");
    const std::string first = model->activity().front().id;
    EXPECT_EQ(model->undoEntry(), first);
    f.clean(*model, "Second");
    const std::string second = model->activity().front().id;
    EXPECT_NE(second, first);
    EXPECT_EQ(model->undoEntry(), second);

    // Emptying the bins records a cleanup but makes no batch to take back.
    f.alerts->answers = {0};
    QCoro::waitFor(model->emptyTrashBins());
    ASSERT_EQ(model->activity().size(), 3u);
    EXPECT_NE(model->activity().front().id, second);
    EXPECT_EQ(model->undoEntry(), second);

    // Kept with the batch across a restart.
    model.reset();
    // The first model is destroyed before a second is built from the same fixture, so the id has
    // to come from state that outlives a model.
    EXPECT_EQ(f.model()->undoEntry(), second);
    Lang::setForced(std::nullopt);
}

TEST(UndoEntry, NoneOnceTheBatchIsTakenBack) {
    UndoEntryFixture f;
    auto model = f.model();
    f.clean(*model, "Only");
    QCoro::waitFor(model->undo());
    EXPECT_FALSE(model->canUndo());
    EXPECT_EQ(model->undoEntry(), std::nullopt);
}
