#include "protection/CompiledRules.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/RunFolder.h"
#include "base/Shell.h"

namespace fs = std::filesystem;

namespace {

constexpr double kVersionTimeout = 10;
constexpr std::size_t kLongestVersion = 64;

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

}  // namespace

namespace CompiledRules {

std::optional<fs::path> compile(const Tools& tools, const std::vector<Source>& sources, double seconds,
                                const Environment::RunnerFor& runners, const std::shared_ptr<StopFlag>& stop,
                                const RunFolder& into) {
    // Compiled rules of another version fail to load in the matcher.
    const auto compilerVersion = toolVersion(runners, tools.compiler, stop);
    if (!compilerVersion || toolVersion(runners, tools.engine, stop) != compilerVersion) return std::nullopt;
    std::vector<std::string> args = {"-w"};
    for (const auto& source : sources) args.push_back(source.name + ":" + source.file.string());
    const fs::path output = into.path() / "compiled";
    args.push_back(output.string());
    const ShellResult made = runners(std::max(seconds, 1.0), stop)->run(tools.compiler.string(), args);
    struct stat st {};
    if (made.status != 0 || made.timedOut || ::lstat(output.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size == 0)
        return std::nullopt;
    return output;
}

}  // namespace CompiledRules
