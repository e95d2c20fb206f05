#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Shell.h"
#include "foundation/AdminTask.h"
#include "platform/CloudFiles.h"
#include "platform/DocumentVersions.h"
#include "platform/HealthSource.h"

class StopFlag;

// What differs between this Mac, a test's fixture and two scans running at
// once. Operations take it (or the fields they need) as an argument; nothing
// of it is kept process-wide, so two environments can be in use together.
// Start from standard() (or a test's fixture) and change fields from there:
// the closures of a bare value are empty.
struct Environment {
    // Makes the runner of one operation, with the time-out that operation
    // states for its tool and the stop flag it was given.
    using RunnerFor =
        std::function<std::shared_ptr<const CommandRunner>(double timeout, std::shared_ptr<StopFlag> stop)>;
    using Signer = std::function<std::optional<std::string>(const std::string& path)>;
    // The executables of the running processes, each path whole.
    using Programs = std::function<std::vector<std::string>()>;

    // The folder under which system paths ("/Library", "/Volumes", ...) are found.
    std::filesystem::path root = "/";
    std::filesystem::path home;
    // The per-user Darwin cache folder; absent where the system has none.
    std::optional<std::filesystem::path> darwinUserCache;
    // The engine's resource folder: the rule file, "l10n/" and the rest.
    std::filesystem::path resources;
    RunnerFor runnerFor;
    // The administrator closure of the operations that take one.
    AdminRunner admin;
    // Who signed a program: "Apple", a team, or nothing.
    Signer signer;
    // What is running: RunningPrograms::executables() on this machine.
    Programs running;
    CloudFiles::Service cloud;
    DocumentVersions::Store versions;
    HealthSource::Roots health;

    // The runner for a tool run with `timeout` seconds and `stop`.
    std::shared_ptr<const CommandRunner> runner(double timeout, std::shared_ptr<StopFlag> stop = nullptr) const {
        return runnerFor(timeout, std::move(stop));
    }
    // An absolute system path as found under `root`.
    std::filesystem::path under(std::string_view absolute) const;

    // The wiring for this machine: the real home, tools and services, with
    // the system (its administrator prompt too) found under `root`.
    static Environment standard(const std::filesystem::path& root = "/");
    // The runners of this machine: Shell::exec with the time-out and stop flag.
    static RunnerFor shellRunners();
};
