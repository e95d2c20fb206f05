/*
 * Finds and removes two kinds of special cleanup items: older saved versions of recently changed
 * documents in Documents and Desktop, and simulator runtimes that xcrun simctl reports as
 * deletable. Each item's path is a marker prefix (SpecialItems::versions or runtime) followed by
 * the document path or the runtime identifier, and run picks the removal by that prefix. Versions
 * are found by a single-threaded TreeWalk that stops on the stop flag or a limit on documents
 * examined. Runtimes come from parsing simctl's JSON listing. Removal copies every version of a
 * document to the Trash before removing any, and each failure comes back with a reason.
 */
#include "cleanup/VersionsAndRuntimes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>

#include "cleanup/CacheCategory.h"
#include "foundation/JsonFile.h"
#include "cleanup/TreeWalk.h"
#include "base/FileIO.h"
#include "foundation/Iso8601.h"
#include "foundation/Localization.h"
#include "base/Shell.h"
#include "foundation/Sizer.h"
#include "base/StopFlag.h"
#include "platform/DocumentVersions.h"
#include "foundation/Environment.h"

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

namespace {

// Searched under home in this order; a name found in leaveOut is skipped.
constexpr std::string_view versionFolders[] = {"Documents", "Desktop"};
// 31,536,000 seconds is 365 days: only documents modified after now minus this are examined.
constexpr auto versionCutoff = std::chrono::seconds(31'536'000);
constexpr double listTimeout = 30;
// Passed to env.runner; deleting a runtime is given the longer allowance of the two.
constexpr double deleteTimeout = 300;
// Cap, in characters, on simctl's error text kept as a failure reason.
constexpr std::size_t reasonLength = 200;
constexpr const char* xcrun = "/usr/bin/xcrun";

// The walk of the document folders, in walk order. Ends once the stop flag
// or the limit does.
class DocumentWalk {
public:
    // One object walks both folders, so examined_ and the limit count across them together.
    DocumentWalk(Clock::time_point cutoff, std::int64_t limit, std::shared_ptr<StopFlag> stop,
                 const DocumentVersions::Store& store)
        : cutoff_(cutoff), limit_(limit), stop_(std::move(stop)), store_(store) {}

    std::vector<CleanItem> items;

    void walk(const std::string& top) {
        TreeWalk::Options options;
        // A document package may hold documents of its own.
        options.enterPackages = true;
        // One part at a time: the limit counts documents in walk order.
        options.most = 1;
        TreeWalk::walk(
            top,
            [&](const TreeWalk::Entry& entry) {
                // Checked before each entry, so no more than `limit` documents are examined; false
                // ends the walk.
                if ((stop_ && stop_->stopped()) || examined_ >= limit_) return false;
                consider(entry.path, entry.st);
                return true;
            },
            options);
    }

private:
    void consider(const std::string& path, const struct stat& st) {
        const fs::path file(path);
        const std::string extension = file.extension().string();
        // Entries that are not regular files count only with an extension beyond the dot: a
        // package "Report.pages" (extension size 6) passes, a folder "Old" does not.
        if (!S_ISREG(st.st_mode) && extension.size() < 2) return;
        const Clock::time_point modified = FileIO::date(st.st_mtim);
        if (modified <= cutoff_) return;
        // Every recent document counts toward the limit, whether or not it has versions.
        ++examined_;
        auto others = store_.others(file);
        if (others.empty()) return;
        std::int64_t bytes = 0;
        for (const auto& version : others) bytes += Sizer::size(version).bytes;
        const std::string count = std::to_string(others.size());
        // The versions prefix lets run and isSpecial recognise the item; it starts unticked.
        items.push_back(CleanItem{std::string(SpecialItems::versions) + path, file.filename().string(), bytes,
                                  LeftoverKind::other, false, T("Document versions", "문서 버전"),
                                  T(count + " older versions. A copy of each goes to the Trash first.",
                                    "이전 버전 " + count + "개. 지우기 전에 각 버전의 사본을 휴지통에 넣습니다."),
                                  std::nullopt});
    }

    Clock::time_point cutoff_;
    std::int64_t limit_;
    std::shared_ptr<StopFlag> stop_;
    const DocumentVersions::Store& store_;
    std::int64_t examined_ = 0;
};

// The first `count` characters of a UTF-8 text, never splitting one.
std::string prefixCharacters(const std::string& text, std::size_t count) {
    // Counts lead bytes and skips the continuation bytes (10xxxxxx) after each: for "é!" (C3 A9
    // 21) and count 1, i stops at 2 and "é" is returned whole.
    std::size_t i = 0;
    for (std::size_t seen = 0; i < text.size() && seen < count; ++seen) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(0, i);
}

std::optional<std::string> deleteRuntime(const std::string& identifier, const CommandRunner& tool) {
    ShellResult result = tool.run(xcrun, {"simctl", "runtime", "delete", identifier});
    if (result.status == 0) return std::nullopt;
    // Empty stderr falls back to a fixed reason.
    if (!result.stderrText.empty()) return prefixCharacters(result.stderrText, reasonLength);
    return T("simctl refused", "simctl이 거부했습니다");
}

// Every version is copied into the Trash before any is removed from the
// store, so nothing is lost without a copy to bring back.
std::optional<std::string> removeVersions(const fs::path& document, const fs::path& home,
                                          const DocumentVersions::Store& store) {
    const fs::path trash = home / ".Trash";
    const std::string stem = document.stem().string();
    const std::string extension = document.extension().string();
    bool copied = true;
    std::size_t n = 0;
    for (const auto& version : store.others(document)) {
        // Names run "stem version n extension", e.g. "Report version 1.pages"; n also advances for
        // a version that was skipped.
        const fs::path destination = trash / (stem + " version " + std::to_string(++n) + extension);
        std::error_code ec;
        // symlink_status also sees a link at the destination; nothing already there is
        // overwritten, and that version counts as not copied.
        if (fs::symlink_status(destination, ec).type() != fs::file_type::not_found) {
            copied = false;
            continue;
        }
        // recursive copies package versions whole; copy_symlinks copies links inside as links
        // rather than their targets.
        fs::copy(version, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        if (ec) copied = false;
    }
    // Copies already made stay in the Trash, but no version leaves the store.
    if (!copied) {
        return T("A version could not be copied to the Trash, so none were removed.",
                 "버전 사본을 휴지통에 넣지 못해 아무것도 지우지 않았습니다.");
    }
    // The store's own result is the reason, or nullopt on success.
    return store.removeOthers(document);
}

}  // namespace

namespace SpecialItems {

bool isSpecial(std::string_view path) { return path.starts_with(versions) || path.starts_with(runtime); }

std::vector<CleanItem> documentVersions(const fs::path& home, const std::set<std::string>& leaveOut,
                                        std::int64_t limit, const std::shared_ptr<StopFlag>& stop,
                                        const DocumentVersions::Store& store) {
    // The cutoff is fixed once, so both folders share it.
    DocumentWalk walk(Clock::now() - versionCutoff, limit, stop, store);
    for (auto name : versionFolders) {
        if (leaveOut.contains(std::string(name))) continue;
        walk.walk((home / name).string());
    }
    sortLargestFirst(walk.items);
    return walk.items;
}

std::vector<CleanItem> listRuntimes(const Environment& env) {
    // A failed listing yields no runtimes rather than an error.
    ShellResult result = env.runner(listTimeout)->run(xcrun, {"simctl", "runtime", "list", "-j"});
    if (result.status != 0) return {};
    return runtimes(result.stdoutText);
}

std::vector<CleanItem> runtimes(std::string_view text) {
    using nlohmann::json;
    json top;
    // The top level must be an object whose members are all objects; one other member rejects the
    // whole listing.
    if (!JsonFile::parse(text, top) || !top.is_object()) return {};
    for (const auto& value : top) {
        if (!value.is_object()) return {};
    }
    std::vector<CleanItem> items;
    for (const auto& value : top) {
        auto deletable = value.find("deletable");
        auto identifier = value.find("identifier");
        // deletable must be the JSON value true; a string or number is not enough.
        if (deletable == value.end() || *deletable != true) continue;
        if (identifier == value.end() || !identifier->is_string()) continue;

        auto textOf = [&](const char* key) {
            auto it = value.find(key);
            return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        std::string platform = textOf("platformIdentifier");
        for (std::string_view drop : {std::string_view("com.apple.platform."), std::string_view("simulator")}) {
            // Every occurrence is removed, searching again from the same spot:
            // "com.apple.platform.iphonesimulator" becomes "iphone".
            for (auto at = platform.find(drop); at != std::string::npos; at = platform.find(drop, at)) {
                platform.erase(at, drop.size());
            }
        }
        if (platform.empty()) platform = "Simulator";

        std::int64_t bytes = 0;
        // An unsigned size is clamped to INT64_MAX, a signed one taken as is, and a float only
        // when roughly within the int64 range; anything else leaves 0.
        if (auto size = value.find("sizeBytes"); size != value.end()) {
            if (size->is_number_unsigned()) {
                bytes = static_cast<std::int64_t>(std::min<std::uint64_t>(size->get<std::uint64_t>(), INT64_MAX));
            } else if (size->is_number_integer()) {
                bytes = size->get<std::int64_t>();
            } else if (size->is_number_float()) {
                double value = size->get<double>();
                // Out of range would be undefined as an integer.
                if (value > -9.2e18 && value < 9.2e18) bytes = static_cast<std::int64_t>(value);
            }
        }
        std::optional<Clock::time_point> lastUsed;
        if (auto used = value.find("lastUsedAt"); used != value.end() && used->is_string()) {
            lastUsed = parseIso8601(used->get<std::string>());
        }
        items.push_back(CleanItem{
            std::string(runtime) + identifier->get<std::string>(), platform + " " + textOf("version") + " runtime",
            bytes, LeftoverKind::other, false, T("Simulator runtimes", "시뮬레이터 런타임"),
            T("Xcode downloads it again when a project needs it.", "프로젝트에 필요하면 Xcode가 다시 받습니다."),
            lastUsed});
    }
    sortLargestFirst(items);
    return items;
}

std::vector<Failure> run(const std::vector<CleanItem>& items, const Environment& env) {
    // One runner serves every runtime deletion in the batch.
    const auto simulatorTool = env.runner(deleteTimeout);
    std::vector<Failure> failures;
    for (const auto& item : items) {
        std::optional<std::string> reason;
        // An item carrying neither prefix is passed over and reports no failure.
        if (item.path.starts_with(runtime)) {
            reason = deleteRuntime(item.path.substr(runtime.size()), *simulatorTool);
        } else if (item.path.starts_with(versions)) {
            reason = removeVersions(fs::path(item.path.substr(versions.size())), env.home, env.versions);
        }
        if (reason) failures.push_back(Failure{item.path, *reason});
    }
    return failures;
}

}  // namespace SpecialItems
