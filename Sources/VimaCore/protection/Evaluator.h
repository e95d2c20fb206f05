#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/Shell.h"
#include "protection/HealthReport.h"
#include "protection/RulePack.h"

class StopFlag;

// Runs the rule pack on this Mac: each rule's read-only command line through
// a runner as /bin/zsh -c, its output classified into a verdict. Never asks
// for an administrator.
namespace Evaluator {

// The bound of one check.
inline constexpr double kCheckTimeout = 15;

// The runner the checkup uses: each program within the check's bound, ended
// when `stop` is raised. A check's command line reaches it as /bin/zsh -c.
ShellRunner checkRunner(std::shared_ptr<StopFlag> stop);

// The first tool that a check's command line names by its full path (under
// /usr/, /bin/ or /sbin/) and that is no file under `root`; nothing when
// every such tool is there.
std::optional<std::string> absentTool(std::string_view line, const std::filesystem::path& root = "/");

// Runs the checks through `inner`, except a check whose line names a tool
// this system does not have: without it the shell would run the rest of the
// line and the setting would read as unsafe, so such a check ends as a
// command not found and the report says it could not run.
class ToolCheckingRunner final : public CommandRunner {
public:
    explicit ToolCheckingRunner(std::shared_ptr<const CommandRunner> inner, std::filesystem::path root = "/")
        : inner_(std::move(inner)), root_(std::move(root)) {}
    ShellResult run(const std::string& path, const std::vector<std::string>& args) const override;

private:
    std::shared_ptr<const CommandRunner> inner_;
    std::filesystem::path root_;
};

// Who runs the checkup and on which macOS; given by the caller
// (SystemIdentity supplies the real values).
struct Host {
    std::uint32_t effectiveUserId = 0;
    std::optional<std::string> macOSVersion;

    // This process on this system.
    static Host current();
};

// The number of rules evaluated so far; called on the evaluating thread.
using Progress = std::function<void(int)>;

// Every rule in the pack's order; nothing when `stop` was raised before a
// rule or after the last one (no partial report).
std::optional<HealthReport> run(const RulePack& pack, const CommandRunner& runner, const OSUpdateStatus& os,
                                std::chrono::system_clock::time_point now, const std::set<std::string>& ignored,
                                const std::shared_ptr<StopFlag>& stop, const Progress& progress, const Host& host);

// One rule's verdict; a rule that needs root is not run without it.
RuleResult evaluate(const Rule& rule, const CommandRunner& runner, bool isRoot);

// Nothing when no result passed or failed; else 100 less the failed rules'
// weights, an available macOS update and each factor once (malware found by
// `threats` included), not below 0.
std::optional<int> score(const std::vector<RuleResult>& results, const OSUpdateStatus& os,
                         const std::optional<ThreatScan>& threats, const std::set<Factor>& factors);
int settingsPenalty(const std::vector<RuleResult>& results, const OSUpdateStatus& os);

}  // namespace Evaluator
