// The clean pipeline, undo and the Trash bins.
#include "model/AppModel.h"

void AppModel::requestTrash(const std::vector<CleanItem>&) {}

void AppModel::trashNow(const std::vector<CleanItem>&) {}

bool AppModel::askAboutRunningApps(const std::vector<CleanItem>&, const std::set<std::string>&) { return true; }

void AppModel::undo() {}

void AppModel::emptyTrashBins() {}
