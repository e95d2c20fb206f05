/*
 * Turns the model's cloud scan into what the Cloud Cleanup screen binds to. The constructor ties
 * refresh to the cloud result and tick signals, so a change to either rebuilds the provider cards;
 * busy and note changes only re-announce changed, because those properties read the model
 * directly. tick writes a whole new tick set back to the model rather than editing the cards.
 * Every accessor checks the model pointer first, so once the model is destroyed the screen shows
 * the intro face and empty values.
 */
#include "screens/cloud/CloudPresenter.h"

#include <filesystem>

#include "design/DisplayText.h"
#include "foundation/Localization.h"

namespace {
QString q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

// Formats the byte count once and places it where each language wants it: after the phrase in
// Korean, before it in English.
std::string CloudRules::onThisMac(std::int64_t bytes) {
    const std::string size = fileSize(bytes);
    return T(size + " on this Mac", "이 맥에 " + size);
}

CloudPresenter::CloudPresenter(AppModel* model, QObject* parent) : QObject(parent), model_(model) {
    revealer_.setModel(model);
    connect(model_, &AppModel::cloudChanged, this, &CloudPresenter::refresh);
    connect(model_, &AppModel::cloudTickedChanged, this, &CloudPresenter::refresh);
    connect(model_, &AppModel::cloudBusyChanged, this, &CloudPresenter::changed);
    connect(model_, &AppModel::cloudNoteChanged, this, &CloudPresenter::changed);
    refresh();
}

QString CloudPresenter::face() const {
    // Results as soon as a scan has published, even one that found nothing; empty() tells that
    // case apart.
    return model_ && model_->cloud() ? QStringLiteral("results") : QStringLiteral("intro");
}

bool CloudPresenter::busy() const { return model_ && model_->cloudBusy(); }

bool CloudPresenter::hasNote() const { return model_ && model_->cloudNote(); }

QString CloudPresenter::note() const { return hasNote() ? q(*model_->cloudNote()) : QString(); }

bool CloudPresenter::empty() const { return model_ && model_->cloud() && model_->cloud()->empty(); }

void CloudPresenter::refresh() {
    if (!model_) return;
    std::vector<QVariantMap> cards;
    if (model_->cloud()) {
        const TextSet& ticked = model_->cloudTicked();
        for (const CloudProvider& provider : *model_->cloud()) {
            QVariantList rows;
            // Rows stop at maxRows, but the card's total is taken from the provider itself, so
            // files past the limit still count in it.
            for (std::size_t i = 0; i < provider.files.size() && i < CloudRules::maxRows; ++i) {
                const CloudFile& file = provider.files[i];
                rows.push_back(QVariantMap{{QStringLiteral("path"), q(file.path)},
                                           {QStringLiteral("name"), q(std::filesystem::path(file.path).filename().string())},
                                           {QStringLiteral("sizeText"), q(fileSize(file.bytes))},
                                           {QStringLiteral("ticked"), ticked.contains(file.path)}});
            }
            cards.push_back({{QStringLiteral("id"), q(provider.id)},
                             {QStringLiteral("name"), q(provider.name)},
                             {QStringLiteral("total"), q(CloudRules::onThisMac(provider.downloaded()))},
                             {QStringLiteral("hasFiles"), !provider.files.empty()},
                             {QStringLiteral("rows"), rows}});
        }
    }
    // All cards go to providers_ in one update, then changed is announced so face and empty are
    // reread too.
    providers_.update(std::move(cards));
    emit changed();
}

void CloudPresenter::tick(const QString& path, bool on) {
    if (!model_) return;
    // Works on a copy and writes it back whole; ticking a path already ticked or unticking one
    // that is absent leaves the set as it was.
    TextSet ticked = model_->cloudTicked();
    if (on)
        ticked.insert(path.toStdString());
    else
        ticked.erase(path.toStdString());
    model_->setCloudTicked(ticked);
}

void CloudPresenter::dismissNote() {
    if (model_) model_->setCloudNote(std::nullopt);
}

void CloudPresenter::scanAgain() {
    // The returned task is discarded; nothing here waits for the scan to finish.
    if (model_) (void)model_->scanCloud();
}
