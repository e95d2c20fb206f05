/*
 * Compiles a scan's rule files into one file inside the scan's folder, but only when the compiler
 * and the matcher report the same version text. Both version queries and the compile share one
 * deadline, and each asks the time left first, so the step gives up rather than run past it.
 */
#include "protection/CompiledRules.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/RunFolder.h"
#include "base/Shell.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kVersionTimeout = 10;
// Version text longer than this, once trimmed of surrounding blanks, counts as no version.
constexpr std::size_t kLongestVersion = 64;

double secondsUntil(Clock::time_point deadline) {
    return std::chrono::duration<double>(deadline - Clock::now()).count();
}

std::optional<std::string> toolVersion(const Environment::RunnerFor& runners, const fs::path& program,
                                       Clock::time_point deadline, const std::shared_ptr<StopFlag>& stop) {
    const double left = secondsUntil(deadline);
    if (left <= 0) return std::nullopt;
    // Each query gets the smaller of its own limit and the time left: with 4 seconds left it gets
    // 4, with 30 left it gets 10.
    const ShellResult result = runners(std::min(kVersionTimeout, left), stop)->run(program.string(), {"--version"});
    if (result.status != 0 || result.timedOut) return std::nullopt;
    const std::string& text = result.stdoutText;
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return std::nullopt;
    const auto end = text.find_last_not_of(" \t\r\n");
    if (end - begin + 1 > kLongestVersion) return std::nullopt;
    return text.substr(begin, end - begin + 1);
}

}  // namespace

namespace CompiledRules {

std::optional<fs::path> compile(const Tools& tools, const std::vector<Source>& sources,
                                std::chrono::steady_clock::time_point deadline, const Environment::RunnerFor& runners,
                                const std::shared_ptr<StopFlag>& stop, const RunFolder& into) {
    // Compiled rules of another version fail to load in the matcher.
    const auto compilerVersion = toolVersion(runners, tools.compiler, deadline, stop);
    // A missing engine version compares unequal to the compiler's, so either query failing ends
    // the compile.
    if (!compilerVersion || toolVersion(runners, tools.engine, deadline, stop) != compilerVersion) return std::nullopt;
    std::vector<std::string> args = {"-w"};
    for (const auto& source : sources) args.push_back(source.name + ":" + source.file.string());
    const fs::path output = into.path() / "compiled";
    args.push_back(output.string());
    const double left = secondsUntil(deadline);
    if (left <= 0) return std::nullopt;
    const ShellResult made = runners(left, stop)->run(tools.compiler.string(), args);
    struct stat st {};
    // lstat does not follow links, so a link in place of the output is refused, as are a non-file,
    // an empty file and any failing or timed-out compile.
    if (made.status != 0 || made.timedOut || ::lstat(output.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size == 0)
        return std::nullopt;
    return output;
}

}  // namespace CompiledRules
