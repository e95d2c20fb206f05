#include "shell/MainButton.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>
#include <unordered_map>

#include <QPointer>

#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "model/Notifier.h"

namespace {

bool isClutter(const std::string& id) {
    return std::find(clutterCategoryIDs.begin(), clutterCategoryIDs.end(), id) != clutterCategoryIDs.end();
}

// Guards every action: a click that arrives after the model is gone does nothing.
template <typename Act>
std::function<void()> on(AppModel& model, Act act) {
    return [self = QPointer<AppModel>(&model), act] {
        if (self) act(*self);
    };
}

MainButton button(std::string title, std::function<void()> action) {
    return MainButton{std::move(title), std::nullopt, true, false, std::move(action), {}};
}

MainButton stopButton(AppModel& model, std::optional<double> progress, bool busy) {
    return MainButton{T("Stop", "중지"), progress, true, busy, on(model, [](AppModel& m) { m.stopAll(); }), {}};
}

// The clean under way, on the button of a place that cleans: items and bytes
// done of the whole around the ring. The count is written "done/total" in
// every language, its shortest form: it then shows whole in the disc, up to
// five digits a side, at the least size a title may shrink to. It takes no press, so that a click made
// during the clean never lands on the button that follows it.
MainButton cleaningButton(const CleanProgress& progress) {
    if (progress.total == 0) return MainButton{T("Running", "실행 중"), std::nullopt, false, true, [] {}, {}};
    const std::string done = std::to_string(progress.done);
    const std::string total = std::to_string(progress.total);
    const std::string bytesDone = Notifier::bytes(progress.bytesDone);
    const std::string bytesTotal = Notifier::bytes(progress.bytesTotal);
    const double share = progress.bytesTotal > 0
                             ? static_cast<double>(progress.bytesDone) / static_cast<double>(progress.bytesTotal)
                             : progress.done / static_cast<double>(progress.total);
    return MainButton{done + "/" + total, share, false, false, [] {},
                      T(bytesDone + " of " + bytesTotal, bytesTotal + " 중 " + bytesDone)};
}

// The clean under way, once its questions are answered: until then it has
// not begun, and the place's own button shows.
std::optional<MainButton> cleanUnderWay(const AppModel& model) {
    if (!model.cleaning() || model.asking()) return std::nullopt;
    return cleaningButton(*model.cleaning());
}

MainButton scanButton(AppModel& model, std::function<void(AppModel&)> start) {
    return button(T("Scan", "스캔"), on(model, std::move(start)));
}

std::optional<MainButton> smartVima(AppModel& model) {
    switch (model.smart().kind) {
        case SmartStage::Kind::scanning:
            return stopButton(model, model.smart().card / double(smartVimaCards.size()), false);
        case SmartStage::Kind::intro:
            return scanButton(model, [](AppModel& m) { (void)m.runSmartVima(); });
        case SmartStage::Kind::results:
            return button(T("Run", "실행"), on(model, [](AppModel& m) { (void)m.runSmartTasks(); }));
        case SmartStage::Kind::running: return cleanUnderWay(model);
        case SmartStage::Kind::done:
            return button(T("Done", "완료"), on(model, [](AppModel& m) { m.setSmart(SmartStage{}); }));
    }
    return std::nullopt;
}

std::optional<MainButton> cleanup(AppModel& model, Place place) {
    if (auto cleaning = cleanUnderWay(model)) return cleaning;
    if (model.scanning()) return stopButton(model, std::nullopt, true);
    if (!model.categories().empty()) {
        if (auto items = placeTicked(model, place); !items.empty()) {
            const std::string title = place == Place::clutter ? T("Remove", "제거") : T("Clean", "정리");
            return button(title, on(model, [items](AppModel& m) { (void)m.requestTrash(items); }));
        }
    }
    return scanButton(model, [](AppModel& m) { (void)m.scanCleanup(); });
}

std::optional<MainButton> checkup(AppModel& model) {
    if (model.checking()) {
        std::optional<double> progress;
        if (model.pack() && !model.pack()->rules.empty())
            progress = checkupProgress(model.checked(), model.pack()->rules.size(), model.checkStep());
        return stopButton(model, progress, false);
    }
    if (!model.smartThreats().empty()) {
        // A copy: each removal applies the report again, and with it the
        // list of threats.
        return button(T("Remove", "제거"), on(model, [](AppModel& m) { (void)m.trashThreats(m.smartThreats()); }));
    }
    return scanButton(model, [](AppModel& m) { (void)m.runCheckup(); });
}

std::optional<MainButton> performance(AppModel& model) {
    if (model.startupScanning()) return stopButton(model, std::nullopt, true);
    if (model.maintBusy()) return MainButton{T("Running", "실행 중"), std::nullopt, false, false, [] {}, {}};
    // Run only where a task it would run shows ticked: one greyed for want
    // of an administrator prompt shows unticked.
    if (model.background() && !model.maintRunnable().empty())
        return button(T("Run", "실행"), on(model, [](AppModel& m) { (void)m.runMaintenance(); }));
    return scanButton(model, [](AppModel& m) { (void)m.scanStartup(); });
}

std::optional<MainButton> applications(AppModel& model) {
    if (auto cleaning = cleanUnderWay(model)) return cleaning;
    if (!model.extraSelection().empty())
        return button(T("Remove", "제거"), on(model, [](AppModel& m) { (void)m.requestTrash(m.extraSelection()); }));
    if (!model.appSelection().empty() && model.selectedApp())
        return button(T("Uninstall", "제거"), on(model, [](AppModel& m) { (void)m.requestTrash(m.appSelection()); }));
    if (model.apps().empty()) {
        MainButton scan = scanButton(model, [](AppModel& m) { (void)m.loadApps(); });
        scan.enabled = !model.loadingApps();
        return scan;
    }
    return std::nullopt;
}

std::optional<MainButton> spaceMap(AppModel& model) {
    if (auto cleaning = cleanUnderWay(model)) return cleaning;
    if (model.lensBusy()) return stopButton(model, std::nullopt, true);
    if (!model.lensTicked().empty())
        return button(T("Remove", "제거"), on(model, [](AppModel& m) { (void)m.trashLens(); }));
    if (!model.lensFolder()) return scanButton(model, [](AppModel& m) { (void)m.lens(m.home()); });
    return std::nullopt;
}

std::optional<MainButton> cloud(AppModel& model) {
    if (model.cloudBusy()) return stopButton(model, std::nullopt, true);
    if (!model.cloudTicked().empty())
        return button(T("Unsync", "동기화 해제"), on(model, [](AppModel& m) { m.unsyncCloud(); }));
    return scanButton(model, [](AppModel& m) { (void)m.scanCloud(); });
}

std::optional<MainButton> placeButton(AppModel& model) {
    switch (model.place()) {
        case Place::overview: return smartVima(model);
        case Place::cleanup:
        case Place::clutter: return cleanup(model, model.place());
        case Place::checkup: return checkup(model);
        case Place::performance: return performance(model);
        case Place::apps: return applications(model);
        case Place::spaceLens: return spaceMap(model);
        case Place::cloud: return cloud(model);
        case Place::tools:
        case Place::activity:
        case Place::settings:
        case Place::count_: return std::nullopt;
    }
    return std::nullopt;
}

// Asks before results are thrown away; only the first button goes on.
std::function<void()> confirmed(AppModel& model, Alerts& alerts, std::function<void(AppModel&)> clear) {
    return [self = QPointer<AppModel>(&model), &alerts, clear = std::move(clear)] {
        const Alert question{
            T("Start over and clear these results?", "이 결과를 지우고 처음부터 할까요?"),
            T("These results are not kept, so you will need a new scan to find the items again.",
              "결과는 남지 않으므로 항목을 다시 찾으려면 새로 스캔해야 합니다."),
            {T("Start Over", "처음부터"), T("Cancel", "취소")},
        };
        if (alerts.ask(question) != 0 || !self) return;
        clear(*self);
    };
}

}  // namespace

std::vector<CleanItem> placeTicked(const AppModel& model, Place place) {
    // An item counts where a category of this place holds it, so that on
    // each place the other place's ticks are left out. Looked up by path:
    // the selection and the categories each hold thousands of items.
    std::unordered_multimap<std::string_view, const CleanItem*> here;
    for (const CacheCategory& category : model.categories())
        if (isClutter(category.id) == (place == Place::clutter))
            for (const CleanItem& item : category.items) here.emplace(item.path, &item);
    auto ofPlace = [&](const CleanItem& item) {
        const auto [first, last] = here.equal_range(item.path);
        return std::any_of(first, last, [&](const auto& entry) { return *entry.second == item; });
    };
    std::vector<CleanItem> items = model.cleanupSelection();
    std::erase_if(items, [&](const CleanItem& item) { return !ofPlace(item); });
    return items;
}

double checkupProgress(int checked, std::size_t rules, int step) {
    // Where each step after the rules starts; the threat comparison, the
    // longest of them, takes the widest share.
    constexpr std::array<double, 4> stepStarts = {0.55, 0.6, 0.65, 0.9};
    if (step > 0) return stepStarts[static_cast<std::size_t>(std::min(step, 4)) - 1];
    if (rules == 0) return 0;
    return 0.5 * std::clamp(checked, 0, static_cast<int>(rules)) / static_cast<double>(rules);
}

bool rail(const AppModel& model) {
    return model.place() == Place::overview && model.smart().kind != SmartStage::Kind::intro;
}

std::optional<MainButton> mainButton(AppModel& model) {
    std::optional<MainButton> button = placeButton(model);
    // The question is the one thing to answer now.
    if (button && model.asking()) button->enabled = false;
    return button;
}

std::optional<std::function<void()>> backAction(AppModel& model, Alerts& alerts) {
    // A place's ticks go with its results: left behind, they would let the
    // main button act on items no longer shown.
    switch (model.place()) {
        case Place::overview: {
            const auto stage = model.smart().kind;
            if (stage != SmartStage::Kind::results && stage != SmartStage::Kind::done) return std::nullopt;
            return confirmed(model, alerts, [](AppModel& m) { m.setSmart(SmartStage{}); });
        }
        case Place::cleanup:
            if (model.reviewing()) return on(model, [](AppModel& m) { m.setReviewing(false); });
            if (model.categories().empty() || model.scanning()) return std::nullopt;
            return confirmed(model, alerts, [](AppModel& m) {
                m.setCategories({});
                m.setResult(std::nullopt);
                m.setTicked({});
            });
        case Place::spaceLens:
            if (!model.lensFolder() || model.lensBusy()) return std::nullopt;
            return confirmed(model, alerts, [](AppModel& m) {
                m.setLensFolder(std::nullopt);
                m.setLensItems({});
                m.setLensTicked({});
            });
        case Place::cloud:
            if (!model.cloud() || model.cloudBusy()) return std::nullopt;
            return confirmed(model, alerts, [](AppModel& m) {
                m.setCloud(std::nullopt);
                m.setCloudTicked({});
            });
        default: return std::nullopt;
    }
}
