#include "screens/settings/IgnorePresenter.h"

#include <filesystem>

#include "model/AppModel.h"
#include "screens/settings/SettingsRules.h"

namespace {

IgnoreCategory categoryAt(int index) { return IgnoreCategories::allCases[std::size_t(index)]; }

}  // namespace

IgnorePresenter::IgnorePresenter(QObject* parent) : QAbstractListModel(parent) {}

QObject* IgnorePresenter::model() const { return model_; }

void IgnorePresenter::setModel(QObject* model) {
    auto* app = qobject_cast<AppModel*>(model);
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
    if (!model_ || row < 0 || row >= int(paths_.size())) return;
    model_->pathIgnores().remove(paths_[std::size_t(row)]);
    stored();
}

void IgnorePresenter::reset() {
    if (!model_ || paths_.empty()) return;
    model_->pathIgnores().reset(categoryAt(category_));
    stored();
}

void IgnorePresenter::stored() { model_->setIgnoredVersion(model_->ignoredVersion() + 1); }

void IgnorePresenter::reload() {
    beginResetModel();
    paths_ = model_ ? model_->pathIgnores().paths(categoryAt(category_)) : std::vector<std::string>{};
    endResetModel();
    emit pathsChanged();
}

int IgnorePresenter::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(paths_.size());
}

QVariant IgnorePresenter::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(paths_.size())) return {};
    const std::string& path = paths_[std::size_t(index.row())];
    if (role == PathRole) return QString::fromStdString(path);
    if (role == NameRole || role == Qt::DisplayRole) {
        std::filesystem::path p(path);
        // A folder stored with its closing slash is still named by its last part.
        if (!p.has_filename()) p = p.parent_path();
        return QString::fromStdString(p.filename().string());
    }
    return {};
}

QHash<int, QByteArray> IgnorePresenter::roleNames() const { return {{NameRole, "name"}, {PathRole, "path"}}; }
