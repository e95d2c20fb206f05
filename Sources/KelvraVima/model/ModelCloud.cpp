// Cloud Cleanup and the Durer Oded space map.
#include "model/AppModel.h"

QCoro::Task<> AppModel::scanCloud() { co_return; }

std::vector<CloudFile> AppModel::cloudSelection() const { return {}; }

void AppModel::unsyncCloud() {}

QCoro::Task<> AppModel::lens(std::filesystem::path) { co_return; }

std::vector<CleanItem> AppModel::lensSelection() const { return {}; }

void AppModel::trashLens() {}
