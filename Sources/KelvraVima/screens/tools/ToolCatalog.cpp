/*
 * Builds the tools page from a fixed table: each entry gets its translated name and line, a button
 * word and its new flag, and shown() filters these by the query and moves favourites ahead.
 * Favourites are kept as one comma-separated string of tool ids, which favourites(), isFavourite()
 * and toggled() read and rewrite. launch() finds what a tool starts by looking up its icon in a
 * second table, so the icon is the key that joins the two tables.
 */
#include "screens/tools/ToolCatalog.h"

#include <algorithm>
#include <set>

#include <QString>

#include "foundation/Localization.h"

namespace {

// Each pair holds the English and then the Korean text for T(); a null line takes settingsLine()
// instead.
struct Entry {
    Place place;
    const char* icon;
    const char* name[2];
    const char* line[2];
    // Picks the button word Open rather than Scan, except in the tools place, which always says
    // Start.
    bool open;
    bool isNew;
};

// The page lists tools in this order, apart from favourites moved to the front.
const Entry entries[] = {
    {Place::cleanup, "disc-3", {"System Junk", "시스템 정크"},
     {"Caches, logs and build files apps make again.", "앱이 다시 만드는 캐시, 로그, 빌드 파일."}, false, false},
    {Place::cleanup, "bot", {"AI Clutter", "AI 잔존 파일"},
     {"Caches and old versions of AI coding tools.", "AI 코딩 도구의 캐시와 이전 버전."}, false, false},
    {Place::checkup, "bug", {"Malware Removal", "악성 코드 제거"},
     {"Startup programs compared with known Mac threats.", "시작 프로그램을 알려진 맥 위협과 비교."}, false, false},
    {Place::checkup, "lock-open", {"Application Permissions", "응용 프로그램 권한"},
     {"Which apps may use the camera, screen and files.", "카메라, 화면, 파일을 쓸 수 있는 앱."}, true, false},
    // Its line counts the rules of the pack in use (settingsLine).
    {Place::checkup, "shield-check", {"Security Settings", "보안 설정"}, {nullptr, nullptr}, false, false},
    {Place::performance, "log-in", {"Login Items", "로그인 항목"},
     {"Apps and helpers that open at login.", "로그인할 때 열리는 앱과 도우미."}, true, false},
    {Place::performance, "layers", {"Background Items", "백그라운드 항목"},
     {"Agents and daemons that run by themselves.", "스스로 실행되는 에이전트와 데몬."}, true, false},
    {Place::apps, "app-window", {"Uninstaller", "제거 프로그램"},
     {"Remove apps with the files they leave.", "앱을 남은 파일까지 제거."}, true, false},
    {Place::clutter, "file", {"Large Files", "대용량 파일"},
     {"Files of 100 MB or more in your home folder.", "홈 폴더의 100MB 이상 파일."}, false, false},
    {Place::spaceLens, "scan-search", {"Durer Oded", "Durer Oded"},
     {"Folder sizes, largest first.", "폴더 크기를 큰 순서로."}, true, false},
    {Place::checkup, "eye-off", {"Privacy", "프라이버시"},
     {"Browser history, cookies and saved Wi-Fi.", "브라우저 기록, 쿠키, 저장된 와이파이."}, false, true},
    {Place::performance, "wrench", {"Maintenance Tasks", "유지보수 작업"},
     {"Free RAM, flush DNS, reindex Spotlight.", "RAM 비우기, DNS 비우기, Spotlight 재색인."}, true, true},
    {Place::apps, "refresh-cw", {"Updater", "업데이터"}, {"Newer versions of your apps.", "내 앱의 새 버전."}, true,
     true},
    {Place::clutter, "copy", {"Duplicates", "중복 파일"}, {"Identical files, one copy kept.", "같은 파일, 하나는 남김."},
     false, true},
    {Place::clutter, "images", {"Similar Images", "유사 이미지"},
     {"Look-alike photos, best one marked.", "비슷한 사진, 좋은 것 표시."}, false, true},
    {Place::cloud, "cloud", {"Cloud Cleanup", "클라우드 정리"},
     {"Keep files in the cloud, free this Mac.", "파일은 클라우드에, 이 맥은 가볍게."}, true, true},
    {Place::tools, "monitor", {"Screen Cleaning", "화면 청소"},
     {"A black screen that ignores keys while you wipe.", "닦는 동안 키를 무시하는 검은 화면."}, false, true},
};

using Tools::Launch;
using Tools::Operation;

struct Start {
    const char* icon;
    Launch launch;
};

// Looked up by icon, first match; the screen cleaning tool has no row, as launch() decides it by
// place.
const Start starts[] = {
    {"disc-3", {.operation = Operation::cleanupScan}},
    {"bot", {.operation = Operation::cleanupScan}},
    {"bug", {.operation = Operation::checkup}},
    {"shield-check", {.operation = Operation::checkup}},
    {"eye-off", {.operation = Operation::checkup}},
    {"lock-open", {.operation = Operation::checkup, .scrollTo = "permissions"}},
    {"log-in", {.operation = Operation::startupScan, .perfOpen = "items"}},
    {"layers", {.operation = Operation::startupScan, .perfOpen = "items"}},
    {"wrench", {.operation = Operation::startupScan, .perfOpen = "maint"}},
    {"app-window", {.operation = Operation::apps, .appSection = AppSection::uninstaller}},
    {"refresh-cw", {.operation = Operation::apps, .appSection = AppSection::updates}},
    {"file", {.operation = Operation::clutterScan}},
    {"copy", {.operation = Operation::clutterScan}},
    {"images", {.operation = Operation::clutterScan}},
    {"scan-search", {.operation = Operation::lens}},
    {"cloud", {.operation = Operation::cloudScan}},
};

}  // namespace

// Every icon in the table differs, so the ids differ too.
std::string Tool::id() const { return icon + std::string(::name(place)); }

namespace Tools {

std::string settingsLine(std::optional<std::size_t> settings) {
    // Without a count from the rule pack, a line with no number.
    if (!settings) return T("Security settings read and explained.", "보안 설정을 읽고 설명.");
    const std::string n = std::to_string(*settings);
    return Tn(static_cast<std::int64_t>(*settings), "1 setting read and explained.", n + " settings read and explained.",
              "설정 " + n + "개를 읽고 설명.");
}

std::vector<Tool> catalogue(std::optional<std::size_t> settings) {
    std::vector<Tool> tools;
    for (const Entry& e : entries)
        tools.push_back({e.place, e.icon, T(e.name[0], e.name[1]), e.line[0] ? T(e.line[0], e.line[1]) : settingsLine(settings),
                         e.place == Place::tools ? T("Start", "시작") : e.open ? T("Open", "열기") : T("Scan", "스캔"),
                         e.isNew});
    return tools;
}

std::vector<std::string> favourites(const std::string& stored) {
    std::vector<std::string> items;
    std::size_t from = 0;
    // The <= reads a last item that has no comma after it; e.g. "a,,b," gives "a" and "b", and an
    // empty string gives nothing.
    while (from <= stored.size()) {
        // A missing comma becomes the string's end, so the last piece runs to it.
        const std::size_t comma = std::min(stored.find(',', from), stored.size());
        if (comma > from) items.push_back(stored.substr(from, comma - from));
        from = comma + 1;
    }
    return items;
}

bool isFavourite(const std::string& stored, const std::string& id) {
    const std::vector<std::string> items = favourites(stored);
    return std::find(items.begin(), items.end(), id) != items.end();
}

std::string toggled(const std::string& stored, const std::string& id) {
    const std::vector<std::string> items = favourites(stored);
    // The set drops duplicates and sorts the ids, so e.g. "b,a,b" toggled with "c" is stored as
    // "a,b,c".
    std::set<std::string> set(items.begin(), items.end());
    // Erasing nothing means the id was absent, so it is added.
    if (!set.erase(id)) set.insert(id);
    std::string joined;
    for (const std::string& item : set) {
        if (!joined.empty()) joined += ',';
        joined += item;
    }
    return joined;
}

std::vector<Tool> shown(const std::string& query, const std::string& stored, std::optional<std::size_t> settings) {
    // Matching is case-insensitive on the translated name only, and an empty query keeps every
    // tool.
    const QString wanted = QString::fromStdString(query);
    std::vector<Tool> tools;
    for (Tool& tool : catalogue(settings))
        if (wanted.isEmpty() || QString::fromStdString(tool.name).contains(wanted, Qt::CaseInsensitive))
            tools.push_back(std::move(tool));
    // True only when a is a favourite and b is not; the stable sort keeps catalogue order within
    // each group.
    std::stable_sort(tools.begin(), tools.end(), [&](const Tool& a, const Tool& b) {
        return isFavourite(stored, a.id()) && !isFavourite(stored, b.id());
    });
    return tools;
}

Launch launch(const Tool& tool) {
    // The tools place has no row in starts, so it is decided before the lookup.
    if (tool.place == Place::tools) return {.operation = Operation::screenCleaning};
    for (const Start& start : starts)
        if (tool.icon == start.icon) return start.launch;
    // An icon with no row gives a default Launch.
    return {};
}

}  // namespace Tools
