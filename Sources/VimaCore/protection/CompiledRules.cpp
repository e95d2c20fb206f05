#include "protection/CompiledRules.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <system_error>

#include "base/FileIO.h"
#include "base/RunFolder.h"
#include "base/Shell.h"
#include "base/Text.h"
#include "base/UniqueFd.h"
#include "protection/ThreatRuleUpdate.h"

namespace fs = std::filesystem;

namespace {

constexpr double kVersionTimeout = 10;
constexpr double kCompileTimeout = 120;
// The check of a kept set reads a sample of the rules' own size; a set that
// cannot within this time is compiled again.
constexpr double kCheckSeconds = 10;
constexpr double kCheckMargin = 10;
// Far above any rule set's compiled size: a kept file larger than this is
// not ours to load.
constexpr off_t kLargestCompiled = 256 << 20;
constexpr std::size_t kLongestVersion = 64;

// A file of this user's, read without following a link; nothing for
// anything else.
std::optional<std::string> readOwn(const fs::path& file) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_size > kLargestCompiled)
        return std::nullopt;
    std::string out(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::read(fd.fd, out.data() + done, out.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return out;
}

// The folder, made for this user alone when missing; nothing when it is
// not a folder of this user's that only this user may write in.
bool ownFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 022) == 0;
}

std::optional<std::string> toolVersion(const Environment::RunnerFor& runners, const fs::path& program,
                                   const std::shared_ptr<StopFlag>& stop) {
    const ShellResult result = runners(kVersionTimeout, stop)->run(program.string(), {"--version"});
    if (result.status != 0 || result.timedOut) return std::nullopt;
    const std::string& text = result.stdoutText;
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return std::nullopt;
    const auto end = text.find_last_not_of(" \t\r\n");
    if (end - begin + 1 > kLongestVersion) return std::nullopt;
    return text.substr(begin, end - begin + 1);
}

std::string recordOf(const std::string& key, std::string_view compiled) {
    return key + "\n" + ThreatRuleUpdate::sha256(compiled) + "\n";
}

// Whether the compiled set at `compiled` finds in a sample what the rule
// files find there. The sample is the rule texts: they hold the strings of
// most rules, so a set that lost rules, or had them changed to find
// nothing, finds less in it. Both runs go at once.
bool agrees(const fs::path& engine, const fs::path& compiled, const std::vector<std::string>& ruleFiles,
            const std::vector<std::string>& texts, const RunFolder& into, const Environment::RunnerFor& runners,
            const std::shared_ptr<StopFlag>& stop) {
    std::string joined;
    for (const auto& text : texts) joined += text + "\n";
    const auto written = into.put("sample", joined);
    if (!written) return false;
    const fs::path& sample = *written;
    const std::string seconds = std::to_string(static_cast<long long>(kCheckSeconds));
    std::vector<std::string> fromText = {"-w", "-a", seconds};
    fromText.insert(fromText.end(), ruleFiles.begin(), ruleFiles.end());
    fromText.push_back(sample.string());
    const double timeout = kCheckSeconds + kCheckMargin;
    auto expected =
        std::async(std::launch::async, [&] { return runners(timeout, stop)->run(engine.string(), fromText); });
    const ShellResult found =
        runners(timeout, stop)->run(engine.string(), {"-w", "-a", seconds, "-C", compiled.string(), sample.string()});
    const ShellResult wanted = expected.get();
    // A run that gave up on the sample tells nothing.
    const auto whole = [](const ShellResult& result) {
        return result.status == 0 && !result.timedOut && result.stderrText.find("error scanning") == std::string::npos;
    };
    const auto lines = [](const ShellResult& result) {
        auto pieces = Text::pieces(result.stdoutText, '\n');
        std::sort(pieces.begin(), pieces.end());
        return pieces;
    };
    return whole(found) && whole(wanted) && lines(found) == lines(wanted);
}

}  // namespace

namespace CompiledRules {

std::optional<fs::path> prepare(const fs::path& folder, const Tools& tools, const std::vector<Source>& sources,
                                const Environment::RunnerFor& runners, const std::shared_ptr<StopFlag>& stop,
                                const RunFolder& into) {
    std::vector<std::string> texts;
    for (const auto& source : sources) {
        auto text = FileIO::read(source.file);
        if (!text) return std::nullopt;
        texts.push_back(std::move(*text));
    }
    const auto engineVersion = toolVersion(runners, tools.engine, stop);
    if (!engineVersion || !ownFolder(folder)) return std::nullopt;
    std::string named = *engineVersion + "\n";
    for (std::size_t i = 0; i < sources.size(); ++i)
        named += sources[i].name + "\n" + ThreatRuleUpdate::sha256(texts[i]) + "\n";
    const std::string key = ThreatRuleUpdate::sha256(named);

    // The matcher is given copies of the very texts the key was made of, so
    // that a rule file replaced meanwhile cannot be kept under the old key,
    // and loads a copy of the compiled set it was checked with.
    std::vector<std::string> ruleFiles;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto copy = into.put("rules-" + std::to_string(i) + ".yar", texts[i]);
        if (!copy) return std::nullopt;
        ruleFiles.push_back(sources[i].name + ":" + copy->string());
    }

    const fs::path kept = folder / fileName;
    const fs::path keptRecord = folder / recordName;
    if (const auto compiled = readOwn(kept); compiled && readOwn(keptRecord) == recordOf(key, *compiled)) {
        if (const auto loaded = into.put(fileName, *compiled);
            loaded && agrees(tools.engine, *loaded, ruleFiles, texts, into, runners, stop))
            return loaded;
        forget(folder);
    }

    // Compiled rules of another version fail to load in the matcher.
    if (toolVersion(runners, tools.compiler, stop) != engineVersion) return std::nullopt;
    std::vector<std::string> args = {"-w"};
    args.insert(args.end(), ruleFiles.begin(), ruleFiles.end());
    const fs::path output = into.path() / "compiled";
    args.push_back(output.string());
    if (runners(kCompileTimeout, stop)->run(tools.compiler.string(), args).status != 0) return std::nullopt;
    const auto compiled = readOwn(output);
    if (!compiled || compiled->empty()) return std::nullopt;
    // Kept for the next scans; a set that cannot be kept still serves this one.
    if (FileIO::writeAtomically(kept, *compiled, false))
        FileIO::writeAtomically(keptRecord, recordOf(key, *compiled), false);
    return output;
}

void forget(const fs::path& folder) {
    // The record first: a scan that reads between the two removals finds no
    // record and compiles again.
    ::unlink((folder / recordName).c_str());
    ::unlink((folder / fileName).c_str());
}

}  // namespace CompiledRules
