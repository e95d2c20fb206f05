/*
 * Carries file-manager requests and system diagnostics into the model. An uninstall request is
 * checked against the setting and the selection, then queued to the main thread. A second start
 * only queues an activation request.
 */
#include "model/FinderService.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include <QMetaObject>

#include "foundation/Analytics.h"
#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "model/Settings.h"
#include "platform/ServicesMenu.h"

FinderService::FinderService(AppModel* model, Uninstall uninstall)
    : model_(model), uninstall_(std::move(uninstall)) {}

std::optional<std::string> FinderService::uninstallApp(const std::vector<std::string>& selection) {
    if (!model_) return std::nullopt;
    // With the setting off, the answer is the refusal text, whose wording handOverBox chooses by
    // whether the Services menu is available.
    if (!model_->settings().flag(QStringLiteral("finder"))) return handOverBox().off;
    // Only the first path ending in .app is used; the rest of the selection is ignored.
    const auto app = std::find_if(selection.begin(), selection.end(), [](const std::string& path) {
        return std::filesystem::path(path).extension() == ".app";
    });
    if (app == selection.end()) return "No app was given.";
    // The queued call checks this weak pointer again, since the model may go between queuing and
    // running.
    QPointer<AppModel> model = model_;
    QMetaObject::invokeMethod(
        model_.data(),
        [model, uninstall = uninstall_, path = *app] {
            if (model && uninstall) uninstall(*model, path);
        },
        Qt::QueuedConnection);
    return std::nullopt;
}

HandOverBox handOverBox() {
    if (ServicesMenu::available())
        return {T("Finder integration", "Finder 통합"),
                T("Finder integration is off in Kelvra Vima's Settings.", "Kelvra Vima 설정에서 ‘Finder 통합’이 꺼져 있습니다.")};
    return {T("Uninstall apps handed over by other programs", "다른 프로그램이 넘긴 앱 제거"),
            T("Uninstalling apps handed over by other programs is off in Kelvra Vima's Settings.",
              "Kelvra Vima 설정에서 ‘다른 프로그램이 넘긴 앱 제거’가 꺼져 있습니다.")};
}

void FinderService::showApp() {
    if (model_) QMetaObject::invokeMethod(model_.data(), &AppModel::activationRequested, Qt::QueuedConnection);
}

void CrashReports::didReceive(const std::vector<DiagnosticPayload>& payloads, Analytics& analytics) {
    for (const auto& payload : payloads) {
        // For example, crash types 11 and none count "crash.11" and "crash.unknown", and hangs = 3
        // counts "hang" three times.
        for (const auto& type : payload.crashes)
            analytics.count("crash." + (type ? std::to_string(*type) : std::string("unknown")));
        for (int i = 0; i < payload.hangs; ++i) analytics.count("hang");
    }
}
