/*
 * Builds the wiring of this machine and resolves system paths under the chosen root. standard()
 * must set runnerFor before admin, because the admin task is built from env.runner() with the
 * prompt's time-out, and runner() calls runnerFor. under() passes root and the absolute path to
 * SystemPaths.
 */
#include "foundation/Environment.h"

#include "platform/AdminPrompt.h"
#include "platform/Bundle.h"
#include "platform/CodeSigner.h"
#include "platform/RunningPrograms.h"
#include "platform/SystemPaths.h"

std::filesystem::path Environment::under(std::string_view absolute) const {
    return SystemPaths::under(root, absolute);
}

Environment::RunnerFor Environment::shellRunners() {
    // Each call makes a new ShellRunner, so every operation gets its own time-out and stop flag.
    // The flag may be null, which is runner()'s default.
    return [](double timeout, std::shared_ptr<StopFlag> stop) -> std::shared_ptr<const CommandRunner> {
        return std::make_shared<ShellRunner>(timeout, std::move(stop));
    };
}

Environment Environment::standard(const std::filesystem::path& root) {
    Environment env;
    env.root = root;
    env.home = SystemPaths::home();
    env.darwinUserCache = SystemPaths::darwinUserCacheDir();
    env.resources = Bundle::resourceDirectory();
    env.runnerFor = shellRunners();
    env.admin = AdminTask::standard(env.runner(AdminPrompt::timeout), env.root);
    env.signer = [](const std::string& path) { return CodeSigner::signer(path); };
    env.running = [] { return RunningPrograms::executables(); };
    env.cloud = CloudFiles::system();
    env.versions = DocumentVersions::system();
    env.health = HealthSource::Roots{};
    return env;
}
