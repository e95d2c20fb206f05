// The cleanup and My Clutter scan.
#include "model/AppModel.h"

QCoro::Task<> AppModel::scanCleanup(std::optional<bool>) { co_return; }

std::vector<CleanItem> AppModel::cleanupSelection() const { return {}; }

void AppModel::includeUserFolders() {}

std::string AppModel::folderName(const std::string& name) { return name; }

std::string AppModel::folderNames(const std::vector<std::string>&) { return {}; }

AdminRunner AppModel::admin() const { return env_.admin; }
