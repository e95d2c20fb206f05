// Smart Vima: the five scans in one run and their combined result.
#include "model/AppModel.h"

QCoro::Task<> AppModel::runSmartVima() { co_return; }

std::vector<CleanItem> AppModel::smartJunk() const { return {}; }

std::vector<ThreatMatch> AppModel::smartThreats() const { return {}; }

void AppModel::runSmartTasks() {}

void AppModel::finishSmart(const std::vector<ThreatMatch>&) {}
