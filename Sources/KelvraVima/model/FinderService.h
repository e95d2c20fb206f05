#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>

class Analytics;
class AppModel;

// The file manager's "uninstall this app" request: hands the selected
// application to the model's uninstall flow. Holds its model weakly, so a
// request that arrives after the model is gone changes nothing.
class FinderService {
public:
    using Uninstall = std::function<void(AppModel& model, const std::string& path)>;

    FinderService(AppModel* model, Uninstall uninstall);

    // The selected paths, in order. Answers the refusal to show the user, or
    // nothing once the uninstall is started; it runs later on the main thread
    // and the request does not wait for it.
    std::optional<std::string> uninstallApp(const std::vector<std::string>& selection);
    // A second start of the program without anything to hand over: the
    // running one comes to the front instead.
    void showApp();

private:
    QPointer<AppModel> model_;
    Uninstall uninstall_;
};

// The settings box that lets other programs hand apps over, as this system
// names it, and what a hand-over answers while the box is off.
struct HandOverBox {
    std::string title;
    std::string off;
};
HandOverBox handOverBox();

// The diagnostics the system gathers about this program: each crash with its
// exception type when known, and the number of hangs.
struct DiagnosticPayload {
    std::vector<std::optional<std::int64_t>> crashes;
    int hangs = 0;
};

// Turns diagnostics into usage counts; nothing else of them is read or kept.
// Nothing delivers diagnostics where the system gathers none.
namespace CrashReports {
void didReceive(const std::vector<DiagnosticPayload>& payloads, Analytics& analytics);
}
