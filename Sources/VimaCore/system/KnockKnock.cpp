/*
 * Finds an outside lister program, runs it and turns its JSON answer into background items of
 * scope `other`. bundled() looks for the executable beside the application bundle, then in the
 * build tree; run() starts it with fixed flags through the environment's runner and maps the
 * outcome to a State; parse() checks the whole answer's shape before building any item. Two tables
 * built once on first use, ours() and names(), decide which categories are skipped and what owner
 * text each item gets.
 */
#include "system/KnockKnock.h"

#include <unistd.h>

#include <system_error>

#include <nlohmann/json.hpp>

#include "base/Text.h"
#include "foundation/JsonFile.h"
#include "foundation/Localization.h"
#include "base/Shell.h"
#include "base/StopFlag.h"
#include "system/BackgroundItems.h"

namespace fs = std::filesystem;

namespace {

// Matched exactly against the keys of the program's answer; entries under these keys never become
// items.
constexpr std::string_view ownCategories[] = {
    "Browser Extensions", "Background Managed Tasks", "Cron Jobs", "Launch Items", "Login Items",
};

struct CategoryName {
    std::string_view category;
    std::string_view english;
    std::string_view korean;
};

// Turned into owner text by names(); a category missing here keeps its raw key as owner.
constexpr CategoryName categoryNames[] = {
    {"Authorization Plugins", "Sign-in plugins", "로그인 인증 플러그인"},
    {"Dir. Services Plugins", "Directory services plugins", "디렉터리 서비스 플러그인"},
    {"Dock Tiles Plugins", "Dock tile plugins", "Dock 타일 플러그인"},
    {"Event Rules", "Event rules", "이벤트 규칙"},
    {"Extensions and Widgets", "App extensions and widgets", "앱 확장 프로그램과 위젯"},
    {"Kernel Extensions", "Kernel extensions", "커널 확장"},
    {"Library Inserts", "Libraries inserted into apps", "앱에 끼워 넣는 라이브러리"},
    {"Library Proxies", "Library stand-ins", "대리 라이브러리"},
    {"Login/Logout Hooks", "Login and logout hooks", "로그인·로그아웃 훅"},
    {"Periodic Scripts", "Periodic scripts", "주기 실행 스크립트"},
    {"Quicklook Plugins", "Quick Look plugins", "훑어보기 플러그인"},
    {"Spotlight Importers", "Spotlight importers", "Spotlight 가져오기 플러그인"},
    {"Startup Scripts", "Startup scripts", "시동 스크립트"},
    {"Shell Configuration Files", "Shell start-up files", "셸 시작 파일"},
    {"System Extensions", "System extensions", "시스템 확장"},
};

constexpr std::string_view helperInBundle = "Contents/Helpers/KnockKnock.app/Contents/MacOS/KnockKnock";
// From this source file's folder to the top of the source tree.
constexpr std::string_view developmentLocation = "../../../.build/knockknock/KnockKnock.app/Contents/MacOS/KnockKnock";
// What the program writes for an entry without a registration file; parse treats it as no
// registration.
constexpr std::string_view noFile = "n/a";

// The error_code overload makes an unreadable path count as not executable instead of throwing;
// access() also rejects a file without execute permission.
bool isExecutableFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

// The file system ends a path at its first NUL, so a path holding one would
// be checked, signed and removed as another file: it counts as no path.
std::optional<std::string> pathAt(const nlohmann::json& object, const char* key) {
    auto text = JsonFile::text(object, key);
    if (text && text->find('\0') != std::string::npos) return std::nullopt;
    return text;
}

}  // namespace

namespace KnockKnock {

const std::set<std::string, std::less<>>& ours() {
    static const std::set<std::string, std::less<>> table(std::begin(ownCategories), std::end(ownCategories));
    return table;
}

const std::map<std::string, std::string, std::less<>>& names() {
    static const std::map<std::string, std::string, std::less<>> table = [] {
        std::map<std::string, std::string, std::less<>> t;
        // T() runs once here, so the language chosen at the first call holds for the rest of the
        // process.
        for (const auto& row : categoryNames) t.emplace(row.category, T(row.english, row.korean));
        return t;
    }();
    return table;
}

std::optional<fs::path> bundled(const fs::path& resourceFolder) {
    // The resources of an application bundle sit in its Contents/Resources.
    fs::path resources = resourceFolder.lexically_normal();
    // Turns a trailing-slash form into the folder itself: "/A/X.app/Contents/Resources/" becomes
    // "/A/X.app/Contents/Resources".
    if (!resources.has_filename()) resources = resources.parent_path();
    if (resources.filename() == "Resources" && resources.parent_path().filename() == "Contents") {
        // Two levels up from Resources is the bundle: "/A/X.app" joined with helperInBundle.
        fs::path candidate = resources.parent_path().parent_path() / helperInBundle;
        if (isExecutableFile(candidate)) return candidate;
    }
    // Resolved from the compiled-in source path, so it finds the build output only while that path
    // still leads to the source tree.
    fs::path development = (fs::path(__FILE__).parent_path() / developmentLocation).lexically_normal();
    if (isExecutableFile(development)) return development;
    return std::nullopt;
}

std::pair<std::vector<BackgroundItem>, State> run(const std::optional<fs::path>& program, double timeout,
                                                  const std::shared_ptr<StopFlag>& stop, const Environment& env) {
    if (!program) return {{}, State::missing};
    ShellResult result = env.runner(timeout, stop)->run(program->string(), {"-whosthere", "-skipVT"});
    // A stop wins over every other outcome, a time-out over a failure.
    if (stop && stop->stopped()) return {{}, State::stopped};
    if (result.timedOut) return {{}, State::timedOut};
    if (result.status != 0) return {{}, State::failed};
    // Output that does not parse counts as a failure even after a zero exit status.
    auto items = parse(result.stdoutText, env.signer);
    if (!items) return {{}, State::failed};
    return {std::move(*items), State::ran};
}

std::optional<std::vector<BackgroundItem>> parse(std::string_view bytes, const Environment::Signer& signer) {
    nlohmann::json answer;
    // A first pass over the whole answer: one non-array category or non-object entry rejects
    // everything, so no partial list is returned.
    if (!JsonFile::parse(bytes, answer) || !answer.is_object()) return std::nullopt;
    for (const auto& [category, list] : answer.items()) {
        if (!list.is_array()) return std::nullopt;
        for (const auto& entry : list)
            if (!entry.is_object()) return std::nullopt;
    }
    // The object's keys come sorted.
    std::vector<BackgroundItem> items;
    for (const auto& [category, list] : answer.items()) {
        if (ours().contains(category)) continue;
        auto named = names().find(category);
        // An unknown category is shown under its raw key.
        const std::string owner = named != names().end() ? named->second : category;
        for (const auto& entry : list) {
            // "path" wins over "file"; an entry with neither, or with a NUL in both, is dropped
            // without notice.
            auto path = pathAt(entry, "path");
            if (!path) path = pathAt(entry, "file");
            if (!path) continue;
            auto registration = pathAt(entry, "plist");
            // An absent "plist" compares unequal and stays absent; the text noFile is cleared the
            // same way.
            if (registration == noFile) registration.reset();
            std::error_code ec;
            // An error while checking leaves `present` false, so an unreadable location is
            // reported as a missing program.
            const bool present = fs::exists(*path, ec);

            BackgroundItem item;
            // The registration file stands for the item when there is one, otherwise the program
            // itself.
            item.path = registration.value_or(*path);
            item.label = JsonFile::text(entry, "name").value_or(std::string(Text::lastComponent(*path)));
            item.program = *path;
            item.scope = BackgroundItem::Scope::other;
            item.programMissing = !present;
            // The signer is asked only about files that exist; a missing program keeps no signer
            // and no targets.
            if (present) item.signer = signer(*path);
            item.owner = owner;
            item.targets = present ? std::vector<std::string>{*path} : std::vector<std::string>{};
            items.push_back(std::move(item));
        }
    }
    return items;
}

}  // namespace KnockKnock
