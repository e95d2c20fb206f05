/*
 * Shows one ignore category's stored paths as rows and edits the store through the AppModel it is
 * given. Every edit bumps the model's ignoredVersion counter, and the model's
 * ignoredVersionChanged signal, connected in setModel, then calls reload(), which reads the
 * selected category's paths into paths_ again. Changing the category reloads directly.
 */
#include "screens/settings/IgnorePresenter.h"

#include <filesystem>

#include "model/AppModel.h"
#include "screens/settings/SettingsRules.h"

namespace {

// Callers keep the index in range: setCategory accepts only indices inside allCases, and category_
// starts at 0.
IgnoreCategory categoryAt(int index) { return IgnoreCategories::allCases[std::size_t(index)]; }

}  // namespace

IgnorePresenter::IgnorePresenter(QObject* parent) : QObject(parent) {}

QObject* IgnorePresenter::model() const { return model_; }

void IgnorePresenter::setModel(QObject* model) {
    auto* app = qobject_cast<AppModel*>(model);
    // Setting the same model again does nothing, so no duplicate connection is made.
    if (app == model_) return;
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = app;
    // The store publishes nothing itself; the model's counter says when to
    // read it again.
    if (app) connect(app, &AppModel::ignoredVersionChanged, this, &IgnorePresenter::reload);
    emit modelChanged();
    reload();
}

QStringList IgnorePresenter::categories() {
    QStringList titles;
    for (IgnoreCategory category : IgnoreCategories::allCases)
        titles.append(QString::fromStdString(SettingsRules::ignoreTitle(category)));
    return titles;
}

void IgnorePresenter::setCategory(int index) {
    if (index < 0 || index >= int(IgnoreCategories::allCases.size()) || index == category_) return;
    category_ = index;
    emit categoryChanged();
    reload();
}

void IgnorePresenter::remove(int row) {
    if (!model_ || row < 0 || row >= paths_.count()) return;
    model_->pathIgnores().remove(paths_.rows()[std::size_t(row)]);
    stored();
}

void IgnorePresenter::reset() {
    if (!model_ || paths_.count() == 0) return;
    model_->pathIgnores().reset(categoryAt(category_));
    stored();
}

// Does not reload by itself; the counter's change signal reaches reload() through the connection
// made in setModel. Callers check model_ before calling.
void IgnorePresenter::stored() { model_->setIgnoredVersion(model_->ignoredVersion() + 1); }

void IgnorePresenter::reload() {
    paths_.reset(model_ ? model_->pathIgnores().paths(categoryAt(category_)) : std::vector<std::string>{});
    emit pathsChanged();
}

std::vector<Role<std::string>> IgnorePresenter::roles() {
    return {{"name",
             [](const std::string& path) {
                 std::filesystem::path p(path);
                 // A folder stored with its closing slash is still named by its last part.
                 if (!p.has_filename()) p = p.parent_path();
                 return p.filename().string();
             }},
            {"path", [](const std::string& path) { return path; }}};
}
