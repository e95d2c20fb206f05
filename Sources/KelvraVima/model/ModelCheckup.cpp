// The Protection checkup and the startup items.
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "system/BackgroundItems.h"

QCoro::Task<> AppModel::runCheckup() { co_return; }

void AppModel::reapplyIgnores() {}

QCoro::Task<BackgroundScan> AppModel::startupItems(std::shared_ptr<StopFlag> stop) {
    QFuture<BackgroundScan> work =
        QtConcurrent::run([env = env_, stop] { return BackgroundItems(env).scan(true, stop); });
    BackgroundScan scan = co_await work;
    co_return scan;
}

QCoro::Task<> AppModel::scanStartup() {
    if (startupScanning_) co_return;
    const auto stop = std::make_shared<StopFlag>();
    scanStop_ = stop;
    setStartupScanning(true);
    setStopNote(std::nullopt);
    QPointer<AppModel> self = this;

    QCoro::Task<BackgroundScan> listing = startupItems(stop);
    BackgroundScan scan = co_await listing;
    if (!self) co_return;
    // Another scan may have stored its own flag since; that one stays.
    if (scanStop_ == stop) scanStop_.reset();
    setStartupScanning(false);
    if (stop->stopped()) {
        setStopNote(T("The scan was stopped. Nothing was changed.", "검사를 멈췄습니다. 바뀐 것은 없습니다."));
        co_return;
    }
    // What the outside lister found during the last checkup stays, since
    // this scan does not run it.
    if (background_) {
        for (const BackgroundItem& item : background_->items)
            if (item.scope == BackgroundItem::Scope::other) scan.items.push_back(item);
        scan.otherPlaces = background_->otherPlaces;
    }
    setBackground(scan);
}

QCoro::Task<std::set<Factor>> AppModel::factors() { co_return std::set<Factor>{}; }
