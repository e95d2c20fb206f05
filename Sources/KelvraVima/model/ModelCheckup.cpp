// The Protection checkup and the startup items.
#include <QDateTime>
#include <QVariant>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "foundation/Localization.h"
#include "foundation/Sizer.h"
#include "model/AppModel.h"
#include "model/HealthFactors.h"
#include "model/Settings.h"
#include "system/BackgroundItems.h"

using TimePoint = std::chrono::system_clock::time_point;

namespace {

TimePoint fromQt(const QDateTime& date) { return TimePoint(std::chrono::milliseconds(date.toMSecsSinceEpoch())); }

// A date as the settings keep it, or nothing when there is none.
std::optional<TimePoint> storedDate(const QVariant& stored) {
    QDateTime date;
    if (stored.typeId() == QMetaType::QDateTime)
        date = stored.toDateTime();
    else if (stored.typeId() == QMetaType::QString)
        date = QDateTime::fromString(stored.toString(), Qt::ISODateWithMs);
    if (!date.isValid()) return std::nullopt;
    return fromQt(date);
}

}  // namespace

void AppModel::wireCheckup(const ModelWiring& wiring) {
    checkupClock_ = wiring.clock ? wiring.clock : Clock([] { return QDateTime::currentDateTime(); });
    checkupCapacity_ = wiring.capacity ? wiring.capacity : &HealthSource::volumeCapacity;
}

TimePoint AppModel::checkupNow() const { return fromQt(checkupClock_()); }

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

QCoro::Task<std::set<Factor>> AppModel::factors() {
    QPointer<AppModel> self = this;
    QFuture<std::int64_t> sizing = QtConcurrent::run([trash = home_ / ".Trash"] { return Sizer::size(trash).bytes; });
    const std::int64_t trashBytes = co_await sizing;
    if (!self) co_return std::set<Factor>{};

    FactorFacts facts;
    facts.fullDiskAccess = fda_.granted;
    facts.trashBytes = trashBytes;
    facts.uptime = HealthSource::uptime(env_.health);
    facts.available = checkupCapacity_(home_).available;
    facts.apps = apps_;
    facts.updates = !updates_.empty();
    facts.lastSmartVima = storedDate(settings_->value(QStringLiteral("lastSmartVima")));
    co_return healthFactors(facts, checkupNow());
}
