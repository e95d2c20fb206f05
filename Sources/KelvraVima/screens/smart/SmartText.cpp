/*
 * Works out the Smart Vima page's words and figures from the application model, card by card, and
 * picks the recommendations from the health report. `value` gives a card's figure and line,
 * `doneWord` and `ranHere` change them once a run is done, and `looking` and `phase` give the
 * running card's lines. `advice` maps each health factor to a sentence, a button and an action
 * through a fixed table, and `ranked` orders factors by penalty for `recommendations`. Every text
 * goes through `T` or `Tn`, so it follows the user's language.
 */
#include "screens/smart/SmartText.h"

#include <algorithm>
#include <chrono>

#include <QDateTime>

#include "design/DisplayText.h"
#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "model/Settings.h"
#include "screens/protection/CheckupText.h"

namespace SmartText {

namespace {

using std::to_string;

// Half a year without opening an application makes it unused.
constexpr std::chrono::seconds kUnusedAfter{15'552'000};

// One factor's advice: its English and Korean sentence and button, the action the button takes,
// and the place it goes to for a go action.
struct AdviceRow {
    Factor factor;
    const char* sentenceEn;
    const char* sentenceKo;
    const char* buttonEn;
    const char* buttonKo;
    AdviceAction action;
    std::optional<Place> place;
};

// The "not run recently" row starts the run rather than going to Smart
// Vima: its intro page is where the row is shown, so going there would do
// nothing.
const AdviceRow kAdvice[] = {
    {Factor::malwareDetected, "Remove the threats found on this Mac", "이 맥에서 찾은 위협을 제거하세요", "Review", "검토",
     AdviceAction::go, Place::checkup},
    {Factor::outOfDiskSpace, "Free up disk space: less than 100 GB is left",
     "디스크 공간을 비우세요: 100GB 미만 남았습니다", "Clean Up", "정리", AdviceAction::go, Place::cleanup},
    {Factor::appsToUpdate, "Update your apps", "앱을 업데이트하세요", "Update", "업데이트", AdviceAction::go,
     Place::apps},
    {Factor::unusedApps, "Remove apps you have not opened in 6 months", "6개월 동안 열지 않은 앱을 제거하세요", "Review",
     "검토", AdviceAction::go, Place::apps},
    {Factor::noFullDiskAccess, "Allow Full Disk Access to find more", "전체 디스크 접근을 허용해 더 찾으세요", "Allow",
     "허용", AdviceAction::openSettings, std::nullopt},
    {Factor::noSmartVimaRecently, "Run Smart Vima: it has been more than a week",
     "스마트 비마를 실행하세요: 일주일이 넘었습니다", "Run", "실행", AdviceAction::startSmartVima, std::nullopt},
    {Factor::trashOverfill, "Empty the Trash: it holds more than 2 GB", "휴지통을 비우세요: 2GB가 넘습니다", "Review",
     "검토", AdviceAction::go, Place::cleanup},
    {Factor::uptime, "Restart your Mac: it has been on for over a week", "맥을 다시 시작하세요: 일주일 넘게 켜져 있습니다",
     "How", "방법", AdviceAction::restartHowTo, std::nullopt},
};

// Takes the time from the model rather than the system clock, so the unused-app cutoff follows
// whatever time the model gives.
std::chrono::system_clock::time_point nowOf(const AppModel& model) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(model.now().toMSecsSinceEpoch()));
}

// Adds the bytes of every item in the model's Smart junk list; an empty list gives 0.
std::int64_t junkBytes(const AppModel& model) {
    std::int64_t total = 0;
    for (const CleanItem& item : model.smartJunk()) total += item.bytes;
    return total;
}

// A report whose threat comparison never ran found nothing because it did
// not look: saying "No threats" then would be a promise nobody checked.
std::string threatFigure(const HealthReport& report) {
    // The checks run in order: no comparison at all, then malware, then test files, then a part
    // failure, and only a comparison that ran reads "No threats".
    if (!report.threats) return T("Not checked", "확인하지 않음");
    const std::size_t malware = report.threats->malware().size();
    if (malware > 0) {
        const std::string n = to_string(malware);
        return Tn(static_cast<std::int64_t>(malware), "1 threat", n + " threats", "위협 " + n + "개");
    }
    // The test file is what a scan that works finds: saying "No threats"
    // beside the checkup that lists it would read as if it were missed.
    if (const std::size_t tests = report.threats->testFiles().size(); tests > 0) {
        const std::string n = to_string(tests);
        return Tn(static_cast<std::int64_t>(tests), "1 test file", n + " test files", "테스트 파일 " + n + "개");
    }
    if (report.threats->failedInPart()) return T("Partly checked", "일부만 확인함");
    return report.threats->ran() ? T("No threats", "위협 없음") : T("Not checked", "확인하지 않음");
}

// A count of settings to fix means nothing where none could be read, nor
// where every check is ignored: the line then says what the grade says.
std::string settingsLine(const HealthReport& report) {
    // With nothing run, an all-ignored report shows the report's own no-score word, and one held
    // back by admin needs or errors shows why none could run; otherwise it counts failed checks,
    // which may be 0.
    if (report.ran() == 0 && report.onlyIgnored()) return report.noScoreWord();
    if (report.ran() == 0 && report.needsAdmin + report.errors > 0) return CheckupText::noneCouldRun(report);
    const std::string failed = to_string(report.failed);
    return Tn(report.failed, "1 security setting to fix", failed + " security settings to fix",
              "고칠 보안 설정 " + failed + "개");
}

}  // namespace

// Any card without its own case, such as the large-files card, shows the sorting line.
std::string looking(Place card) {
    switch (card) {
        case Place::cleanup: return T("Looking for junk...", "정크 파일 찾는 중...");
        case Place::checkup: return T("Checking for threats...", "위협 확인 중...");
        case Place::performance: return T("Looking at startup...", "시작 항목 살피는 중...");
        case Place::apps: return T("Going through apps...", "앱 살피는 중...");
        default: return T("Sorting your files...", "파일 분류 중...");
    }
}

std::string measuring() {
    return T("Measuring caches, logs and developer folders on this Mac", "이 맥의 캐시, 로그, 개발 도구 폴더 크기를 재는 중");
}

// The cleanup card shows the model's scan note while there is one, else the measuring line. The
// checkup counts against the pack's rule count, 0 when no pack is loaded, and other cards without
// their own case show the home folder path.
std::string phase(const AppModel& model, Place card) {
    switch (card) {
        case Place::cleanup: return model.scanNote().value_or(measuring());
        case Place::checkup: {
            const int total = model.pack() ? static_cast<int>(model.pack()->rules.size()) : 0;
            return CheckupText::progress(model.checked(), total, model.checkStage());
        }
        case Place::apps: return T("Applications folders", "응용 프로그램 폴더");
        default: return model.home().string();
    }
}

// 15,552,000 seconds is 180 days. An app counts only when it is not protected, has a last-used
// time and that time is before the cutoff; apps never recorded as opened are left out.
int unusedApps(const AppModel& model) {
    const auto before = nowOf(model) - kUnusedAfter;
    return static_cast<int>(std::count_if(model.apps().begin(), model.apps().end(), [&](const AppInfo& app) {
        return !app.isProtected && app.lastUsed && *app.lastUsed < before;
    }));
}

// The cleanup card has no value until some category has been scanned, and the checkup and
// performance cards none until their report or background list exists. The apps card always has a
// value, even 0.
std::optional<Value> value(const AppModel& model, Place card) {
    switch (card) {
        case Place::cleanup:
            if (model.categories().empty()) return std::nullopt;
            return Value{fileSize(junkBytes(model)), T("of junk to clean", "청소할 정크")};
        case Place::checkup: {
            if (!model.report()) return std::nullopt;
            return Value{threatFigure(*model.report()), settingsLine(*model.report())};
        }
        case Place::performance: {
            if (!model.background()) return std::nullopt;
            const auto items = static_cast<std::int64_t>(model.background()->items.size());
            return Value{to_string(items),
                         Tn(items, "startup item to review", "startup items to review", "살펴볼 시작 항목")};
        }
        case Place::apps: {
            // Once its scan has run, a card that found no application counts
            // none, rather than look as if it still waited.
            const int unused = unusedApps(model);
            return Value{to_string(unused),
                         Tn(unused, "app not opened in 6 months", "apps not opened in 6 months", "6개월간 안 연 앱")};
        }
        default: {
            // The fifth card reads only the category with id "large"; without one it has no value.
            const auto& categories = model.categories();
            const auto large = std::find_if(categories.begin(), categories.end(),
                                            [](const CacheCategory& category) { return category.id == "large"; });
            if (large == categories.end()) return std::nullopt;
            std::int64_t bytes = 0;
            for (const CleanItem& item : large->items) bytes += item.bytes;
            return Value{fileSize(bytes), T("in large files to sort", "정리할 큰 파일")};
        }
    }
}

// The checkup reads "Removed: N" only when the run removed at least one threat. Other cards keep
// their normal line, or an empty one when they have no value.
std::string doneWord(const AppModel& model, Place card) {
    if (card == Place::cleanup) return T("Cleaned", "청소함");
    if (card == Place::checkup) {
        const int removed = model.smartRan() ? model.smartRan()->threats : 0;
        if (removed >= 1) return T("Removed: " + to_string(removed), "제거함: " + to_string(removed) + "개");
        return T("Done", "완료");
    }
    const auto shown = value(model, card);
    return shown ? shown->line : std::string();
}

// Cleanup counts as done on this page every time. The checkup counts only when the run removed
// threats and none are left; other cards never do.
bool ranHere(const AppModel& model, Place card) {
    if (card == Place::cleanup) return true;
    if (card != Place::checkup) return false;
    return model.smartRan() && model.smartRan()->threats >= 1 && model.smartThreats().empty();
}

// The setting key is "smart." followed by the card's name.
bool switchedOn(const AppModel& model, Place card) {
    return model.settings().flag(QStringLiteral("smart.") + QString::fromUtf8(name(card)));
}

// Looks up the factor's row in the fixed table and turns its sentence and button into the user's
// language.
Advice advice(Factor factor) {
    const auto row = std::find_if(std::begin(kAdvice), std::end(kAdvice),
                                  [&](const AdviceRow& each) { return each.factor == factor; });
    return {T(row->sentenceEn, row->sentenceKo), T(row->buttonEn, row->buttonKo), row->action, row->place};
}

// Starts with the Unicode minus sign, so a penalty of 10 reads "−10".
std::string pointsLine(Factor factor) { return "\u2212" + to_string(penalty(factor)); }

// The highest penalty comes first, and equal penalties sort by name so the order stays the same
// between rebuilds. A negative limit counts as 0: limit -1 gives an empty list, and limit 3 keeps
// the first three.
std::vector<Factor> ranked(const std::set<Factor>& factors, int limit) {
    std::vector<Factor> order(factors.begin(), factors.end());
    std::sort(order.begin(), order.end(), [](Factor a, Factor b) {
        if (penalty(a) != penalty(b)) return penalty(a) > penalty(b);
        return name(a) < name(b);
    });
    if (static_cast<int>(order.size()) > std::max(limit, 0)) order.resize(std::max(limit, 0));
    return order;
}

// Empty when the recommendations setting is off or the report or its factor set is missing.
std::vector<Factor> recommendations(const AppModel& model, int limit) {
    if (!model.settings().flag(QStringLiteral("recommendations"))) return {};
    if (!model.report() || !model.report()->factors) return {};
    return ranked(*model.report()->factors, limit);
}

}  // namespace SmartText
