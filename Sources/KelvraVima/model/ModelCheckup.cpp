// The Protection checkup and the startup items.
#include "model/AppModel.h"

QCoro::Task<> AppModel::runCheckup() { co_return; }

void AppModel::reapplyIgnores() {}

QCoro::Task<BackgroundScan> AppModel::startupItems(std::shared_ptr<StopFlag>) { co_return BackgroundScan{}; }

QCoro::Task<> AppModel::scanStartup() { co_return; }

QCoro::Task<std::set<Factor>> AppModel::factors() { co_return std::set<Factor>{}; }
