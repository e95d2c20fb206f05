/*
 * Turns the model's space-map state into properties and row lists for the view, and sends the
 * view's clicks and ticks back to the model. Model signals drive two rebuilds: refresh() rebuilds
 * the list rows and the total and then calls layout(), which places the bubbles for the current
 * map size; a size change runs layout() alone and emits mapChanged. The purgeable figure is read
 * from the volume when a folder is opened and kept in purgeable_. ownResult_ records whether a
 * removal outcome arrived after the presenter was built, so a result that was already there is not
 * shown here.
 */
#include "screens/spacelens/SpaceLensPresenter.h"

#include "design/DesignRules.h"
#include <algorithm>
#include <cmath>

#include <QFontMetricsF>

#include "design/DisplayText.h"
#include "design/Fonts.h"
#include "foundation/Localization.h"

namespace {
QString q(const std::string& text) { return QString::fromStdString(text); }

// The whole pixels the name of a bubble is written at.
int namePixels(const SpaceLensRules::Bubble& bubble) { return std::max(1, static_cast<int>(std::lround(bubble.nameSize))); }

// The name as its bubble writes it: whole where it fits the label's line,
// else cut at its end, so that what shows still begins the name; a cut in
// the middle leaves a short word unreadable.
QString bubbleLabel(const SpaceLensRules::Bubble& bubble) {
    // The font matches the drawn label's weight and whole-pixel size so that the measured width is
    // the drawn one; e.g. a bubble of d = 100 has nameSize 100 / 7 = 14.29, written at 14 pixels,
    // in a line of 100 * 0.8 - 12 = 68 points.
    const QFontMetricsF metrics(uiFont(namePixels(bubble), QFont::DemiBold));
    return metrics.elidedText(q(bubble.name), Qt::ElideRight, SpaceLensRules::labelWidth(bubble.d));
}
}  // namespace

// An empty reader is replaced by noPurgeableSpace, so volume_ can always be called.
SpaceLensPresenter::SpaceLensPresenter(AppModel* model, SpaceLensRules::VolumeReader volume, QObject* parent)
    : QObject(parent),
      model_(model),
      volume_(volume ? std::move(volume) : SpaceLensRules::VolumeReader(&SpaceLensRules::noPurgeableSpace)) {
    // Each change of folder reads the volume once more, and with no folder open the figure is
    // dropped, before the rows are rebuilt.
    connect(model_, &AppModel::lensFolderChanged, this, [this] {
        purgeable_ = model_->lensFolder() ? SpaceLensRules::purgeable(volume_(model_->home())) : std::nullopt;
        refresh();
    });
    // A change of items or ticks alters both the rows and the bubbles, so both rebuild; busy only
    // alters a property, so it only notifies.
    connect(model_, &AppModel::lensItemsChanged, this, &SpaceLensPresenter::refresh);
    connect(model_, &AppModel::lensTickedChanged, this, &SpaceLensPresenter::refresh);
    connect(model_, &AppModel::lensBusyChanged, this, &SpaceLensPresenter::changed);
    // Only an outcome that arrives while the page is shown is this page's:
    // an earlier clean elsewhere is for its own place to tell.
    connect(model_, &AppModel::resultChanged, this, [this] {
        // Recomputed on every change: a result already present at construction stays hidden until
        // a new one arrives, and a cleared result sets this back to false.
        ownResult_ = model_->result().has_value();
        emit changed();
    });
    connect(model_, &AppModel::canUndoChanged, this, &SpaceLensPresenter::changed);
    // The signal above has not fired for a folder already open, so its figure is read here once.
    if (model_->lensFolder()) purgeable_ = SpaceLensRules::purgeable(volume_(model_->home()));
    // The map size is still 0 by 0, so every bubble gets scale 0 and diameter 0 until the view
    // sets its width and height.
    refresh();
}

QString SpaceLensPresenter::face() const {
    // model_ is a QPointer, so this and each reader below checks for a model already destroyed.
    return model_ && model_->lensFolder() ? QStringLiteral("folder") : QStringLiteral("intro");
}

QString SpaceLensPresenter::title() const {
    if (!model_ || !model_->lensFolder()) return {};
    return q(SpaceLensRules::folderTitle(*model_->lensFolder(), model_->home()));
}

bool SpaceLensPresenter::showsBack() const {
    return model_ && model_->lensFolder() && SpaceLensRules::showsBack(*model_->lensFolder(), model_->home());
}

bool SpaceLensPresenter::busy() const { return model_ && model_->lensBusy(); }

QString SpaceLensPresenter::purgeable() const {
    // An empty string lets the view hide the line when there is no figure above the threshold.
    if (!purgeable_) return {};
    const std::string size = fileSize(*purgeable_);
    return q(T("Purgeable: " + size, "퍼지 가능 공간: " + size));
}

// Needs both the flag, which only a change seen by this presenter sets, and a result still held by
// the model.
bool SpaceLensPresenter::hasResult() const { return model_ && ownResult_ && model_->result().has_value(); }

QVariantMap SpaceLensPresenter::result() const { return hasResult() ? resultRecord(*model_->result()) : QVariantMap(); }

bool SpaceLensPresenter::canUndo() const { return model_ && model_->canUndo(); }

QString SpaceLensPresenter::resultBatch() const {
    // An absent entry reads as an empty string.
    return model_ ? q(model_->resultEntry().value_or("")) : QString();
}

QString SpaceLensPresenter::lastBatch() const { return model_ ? q(model_->undoEntry().value_or("")) : QString(); }

void SpaceLensPresenter::undo() {
    if (model_) (void)model_->undo();
}

void SpaceLensPresenter::dismissResult() {
    if (model_) model_->setResult(std::nullopt);
}

void SpaceLensPresenter::setBubbles(bool on) {
    // A repeated assignment returns early and sends no signal.
    if (on == bubbles_) return;
    bubbles_ = on;
    emit changed();
}

void SpaceLensPresenter::setMapWidth(double width) {
    // A repeated width neither re-packs the bubbles nor notifies; any other width places them
    // again at once.
    if (width == width_) return;
    width_ = width;
    layout();
    emit mapChanged();
}

void SpaceLensPresenter::setMapHeight(double height) {
    if (height == height_) return;
    height_ = height;
    layout();
    emit mapChanged();
}

void SpaceLensPresenter::refresh() {
    if (!model_) return;
    // A row is ticked when its full path string is in the set, the same form tick() stores.
    const TextSet& ticked = model_->lensTicked();
    // At least 1, so bars computed against it never divide by zero.
    total_ = SpaceLensRules::pageTotal(model_->lensItems());
    std::vector<QVariantMap> rows;
    for (const LensItem& item : model_->lensItems())
        rows.push_back({{QStringLiteral("path"), q(item.url.string())},
                        {QStringLiteral("name"), q(item.url.filename().string())},
                        {QStringLiteral("folder"), item.folder},
                        {QStringLiteral("sizeText"), q(SpaceLensRules::sizeText(item))},
                        {QStringLiteral("ticked"), ticked.contains(item.url.string())},
                        {QStringLiteral("bytes"), double(item.bytes)}});
    items_.update(std::move(rows));
    // The bubbles are placed from the same items before changed is sent, so both lists agree when
    // the view reads them.
    layout();
    emit changed();
}

// Sends no signal of its own; refresh() sends changed and the size setters send mapChanged after
// it.
void SpaceLensPresenter::layout() {
    if (!model_) return;
    const TextSet& ticked = model_->lensTicked();
    // Kept so that bubbleAt() tests against the same bubbles, in the same order, as the circles
    // rows.
    placed_ = SpaceLensRules::bubbles(model_->lensItems(), width_, height_);
    std::vector<QVariantMap> rows;
    for (const SpaceLensRules::Bubble& b : placed_)
        rows.push_back({{QStringLiteral("path"), q(b.path)},
                        {QStringLiteral("name"), q(b.name)},
                        {QStringLiteral("label"), b.labelled ? bubbleLabel(b) : QString()},
                        {QStringLiteral("folder"), b.folder},
                        {QStringLiteral("sizeText"), q(fileSize(b.bytes))},
                        {QStringLiteral("ticked"), ticked.contains(b.path)},
                        {QStringLiteral("x"), b.x},
                        {QStringLiteral("y"), b.y},
                        {QStringLiteral("d"), b.d},
                        {QStringLiteral("labelled"), b.labelled},
                        {QStringLiteral("nameSize"), b.nameSize},
                        {QStringLiteral("namePixels"), namePixels(b)},
                        {QStringLiteral("sizeSize"), b.sizeSize},
                        {QStringLiteral("tip"), q(b.name + " · " + fileSize(b.bytes))}});
    circles_.update(std::move(rows));
}

void SpaceLensPresenter::back() {
    // showsBack() also checks for a model and an open folder, so the dereference below cannot meet
    // either missing.
    if (!showsBack()) return;
    (void)model_->lens(SpaceLensRules::backTarget(*model_->lensFolder()));
}

void SpaceLensPresenter::open(const QString& path) {
    if (!model_) return;
    // The path must match a current item exactly; an unknown path or a file does nothing.
    for (const LensItem& item : model_->lensItems())
        if (item.url.string() == path.toStdString()) {
            if (item.folder) (void)model_->lens(item.url);
            return;
        }
}

void SpaceLensPresenter::tick(const QString& path, bool on) {
    if (!model_) return;
    // A copy is edited and handed back whole, so the model's set is only changed through
    // setLensTicked.
    TextSet ticked = model_->lensTicked();
    if (on)
        ticked.insert(path.toStdString());
    else
        ticked.erase(path.toStdString());
    model_->setLensTicked(ticked);
}

int SpaceLensPresenter::bubbleAt(double x, double y) const {
    // The index counts into placed_, the same order as the circles rows.
    const auto found = SpaceLensRules::hit(placed_, x, y);
    return found ? int(*found) : -1;
}

double SpaceLensPresenter::barWidth(double bytes, double total, double available) const {
    // The view passes numbers as doubles; they are cut to whole bytes for the rule.
    return SpaceLensRules::barWidth(std::int64_t(bytes), std::int64_t(total), available);
}

QString SpaceLensPresenter::menuEntry(const QString& path) const {
    // Without a model nothing counts as ticked, so the entry offers to tick.
    const bool ticked = model_ && model_->lensTicked().contains(path.toStdString());
    return q(ticked ? T("Untick", "선택 해제") : T("Tick for removal", "제거할 항목으로 선택"));
}
