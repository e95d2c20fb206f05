// The Applications place: inventory, leftovers, extras and updates.
#include "model/AppModel.h"

QCoro::Task<> AppModel::loadApps() { co_return; }

QCoro::Task<> AppModel::select(AppInfo) { co_return; }

QCoro::Task<> AppModel::uninstall(std::string) { co_return; }

QCoro::Task<> AppModel::checkUpdates() { co_return; }

std::vector<CleanItem> AppModel::extraItems() const { return {}; }

std::vector<CleanItem> AppModel::extraSelection() const { return {}; }

std::vector<CleanItem> AppModel::appSelection() const { return {}; }
