// Protection and Performance actions.
#include "model/AppModel.h"

void AppModel::trashThreat(const ThreatMatch&) {}

void AppModel::trashStartupItem(const BackgroundItem&) {}

void AppModel::fixHomepage(const HomepageFinding&) {}

void AppModel::removePrivacy() {}

QCoro::Task<> AppModel::forgetWifi(std::string) { co_return; }

QCoro::Task<> AppModel::revoke(AppPermission) { co_return; }

QCoro::Task<> AppModel::runMaintenance() { co_return; }

QCoro::Task<> AppModel::switchStartup(BackgroundItem, bool) { co_return; }

QCoro::Task<> AppModel::removeStartup(BackgroundItem) { co_return; }
