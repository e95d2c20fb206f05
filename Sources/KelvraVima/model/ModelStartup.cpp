// The start-up sequence: what the model does each time the main window
// appears. Every step is safe to repeat and to overlap with another start-up.
#include "model/AppModel.h"

void AppModel::adoptStartWiring(const ModelWiring& wiring) {
    clock_ = wiring.clock ? wiring.clock : Clock([] { return QDateTime::currentDateTime(); });
    noEngine_ = wiring.arguments.contains(QStringLiteral("--no-engine"));
    if (wiring.serviceBase) client_ = ServiceClient(*wiring.serviceBase);
    rulesKey_ = wiring.rulesKey;
    serviceSocketPath_ = wiring.serviceSocket;
    repeat_ = wiring.repeat ? wiring.repeat : Watchers::mainTimer();
    folderWatch_ = wiring.folderWatch ? wiring.folderWatch : Watchers::folderWatches();
    observeMounts_ = wiring.mountObserver ? wiring.mountObserver : Watchers::mountTable(volumes_);
}
