/*
 * Offers to move the running program into /Applications and supplies the placement this process
 * uses. offerIfNeeded asks through Alerts only for a bundle ending in ".app" that is outside any
 * "/Applications/" path and only while "moveDeclined" is unset. On Move it trashes an existing
 * copy at the destination, copies the bundle, trashes the original, launches the copy and
 * terminates. Any step that returns an error text ends the sequence with an alert. ThisProcess
 * reports the executable's path and refuses every moving step with one fixed message.
 */
#include "model/MoveToApplications.h"

#include <filesystem>

#include <QCoreApplication>

#include "foundation/Localization.h"
#include "model/Alerts.h"
#include "model/Settings.h"

namespace {

// The fixed advice comes first, the step's error text on the line below it, and the only button is
// OK.
void failed(Alerts& alerts, const std::string& error) {
    alerts.ask({T("Could not move Kelvra Vima", "Kelvra Vima를 옮기지 못했습니다"),
                T("Drag it to the Applications folder in Finder. Finder asks for an administrator password if one is "
                  "needed.",
                  "Finder에서 응용 프로그램 폴더로 끌어 놓으세요. 필요하면 Finder가 관리자 암호를 묻습니다.") +
                    "\n" + error,
                {T("OK", "확인")}});
}

class ThisProcess final : public AppPlacement {
public:
    std::string bundle() const override { return QCoreApplication::applicationFilePath().toStdString(); }
    // The error_code keeps exists from throwing, so a path that cannot be checked counts as
    // absent.
    bool exists(const std::string& path) const override {
        std::error_code error;
        return std::filesystem::exists(path, error);
    }
    std::optional<std::string> moveToTrash(const std::string&) override { return unavailable(); }
    std::optional<std::string> copy(const std::string&, const std::string&) override { return unavailable(); }
    std::optional<std::string> launch(const std::string&) override { return unavailable(); }
    void terminate() override {}

private:
    static std::string unavailable() { return "Moving the application is not available on this system."; }
};

}  // namespace

std::shared_ptr<AppPlacement> AppPlacement::running() { return std::make_shared<ThisProcess>(); }

void MoveToApplications::offerIfNeeded(Settings& settings, Alerts& alerts, AppPlacement& placement) {
    const std::filesystem::path bundle = placement.bundle();
    // "/Users/x/Downloads/Kelvra Vima.app" passes these checks, while
    // "/Users/x/Applications/Kelvra Vima.app" returns early because it contains "/Applications/".
    if (bundle.extension() != ".app") return;
    if (bundle.string().find("/Applications/") != std::string::npos) return;
    if (settings.flag(QStringLiteral("moveDeclined"))) return;

    const std::string folder = bundle.parent_path().string();
    const std::size_t answer = alerts.ask(
        {T("Move to the Applications folder?", "응용 프로그램 폴더로 옮길까요?"),
         T("Kelvra Vima is running from " + folder +
               ". In the Applications folder it can update itself and opens like your other apps.",
           "Kelvra Vima가 " + folder +
               "에서 실행 중입니다. 응용 프로그램 폴더에 있어야 스스로 업데이트하고 다른 앱처럼 열립니다."),
         {T("Move to Applications Folder", "응용 프로그램 폴더로 이동"), T("Do Not Move", "이동 안 함")}});
    // Any answer other than the first button is stored as declining, so the question is not asked
    // again.
    if (answer != 0) {
        settings.set(QStringLiteral("moveDeclined"), true);
        return;
    }

    const std::string destination = (std::filesystem::path("/Applications") / bundle.filename()).string();
    if (placement.exists(destination)) {
        // If the existing copy cannot be trashed, nothing has been copied or moved yet.
        if (auto error = placement.moveToTrash(destination)) return failed(alerts, *error);
    }
    if (auto error = placement.copy(bundle.string(), destination)) return failed(alerts, *error);
    // A disk image is read-only and goes away on its own.
    if (!bundle.string().starts_with("/Volumes/")) (void)placement.moveToTrash(bundle.string());
    if (auto error = placement.launch(destination)) return failed(alerts, *error);
    // terminate is reached only after launch reports no error, so a failed launch leaves this
    // process running.
    placement.terminate();
}
