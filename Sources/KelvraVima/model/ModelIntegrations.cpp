// The model's operations that reach outside the application.
#include <unistd.h>

#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "model/EngineFuture.h"
#include "model/Settings.h"

namespace {
// xdg-mime reads a few small files.
constexpr double kFolderHandlerTimeout = 10;
}  // namespace

void AppModel::offerMove() { MoveToApplications::offerIfNeeded(*settings_, *alerts_, *placement_); }

void AppModel::applyDock() { ::applyDock(*settings_, *dock_); }

bool AppModel::hasDock() const { return dock_->exists(); }

bool AppModel::ejectWork(const std::string& volume, bool clean, DriveEjector& ejector, const Volumes& volumes) {
    if (clean) (void)cleanVolume(volume, getuid(), volumes);
    return ejector.eject(volume);
}

QCoro::Task<> AppModel::eject(std::string volume) {
    const bool clean = settings_->flag(QStringLiteral("ejectClean"));
    QPointer<AppModel> self = this;
    // Made before the wait: a temporary inside the awaited expression is
    // destroyed twice by this compiler's coroutines.
    QFuture<bool> work = runGated(workGate_, [volume, clean, ejector = ejector_, volumes = volumes_] {
        return ejectWork(volume, clean, *ejector, volumes());
    });
    const bool ejected = co_await work;
    if (!self || ejected) co_return;
    notifier_.post("eject", T("The drive could not be ejected", "드라이브를 추출하지 못했습니다"),
                   T("An app is using it. Quit apps that have files open on it and try again.",
                     "앱이 사용 중입니다. 그 드라이브의 파일을 연 앱을 끝내고 다시 시도하세요."));
}

bool AppModel::open(const std::string& address) { return openAddress(address, *opener_); }

bool AppModel::canOpen(const std::string& address) const { return opener_->canOpen(address); }

QCoro::Task<bool> AppModel::reveal(std::string path) {
    enum class Way { shown, folder, none };
    QPointer<AppModel> self = this;
    // Off the main thread: both ask other programs, which may be slow to answer.
    QFuture<Way> finding = runGated(workGate_, [opener = opener_, path, runner = env_.runner(kFolderHandlerTimeout),
                                                tool = env_.under("/usr/bin/xdg-mime").string()] {
        if (opener->showItem(path)) return Way::shown;
        // The desktop's handler for folders, asked for by name: opening a
        // folder where there is none fails without a word.
        const ShellResult answer = runner->run(tool, {"query", "default", "inode/directory"});
        const bool handled = answer.status == 0 && answer.stdoutText.find_first_not_of(" \t\r\n") != std::string::npos;
        return handled ? Way::folder : Way::none;
    });
    const Way way = co_await finding;
    if (!self || way == Way::none) co_return false;
    if (way == Way::shown) co_return true;
    const QString folder = QString::fromStdString(std::filesystem::path(path).parent_path().string());
    co_return open(QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded).toStdString());
}

QString AppModel::openTitle(const QString& address, const QString& title) const {
    return opens(address) ? title : QString::fromStdString(noSettingsPanes());
}

void AppModel::restartHowTo() { ::restartHowTo(*alerts_); }

void AppModel::smartDriveHowTo() { ::smartDriveHowTo(*alerts_); }
