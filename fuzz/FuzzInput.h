#pragma once

// What the fuzz targets share: the input as text, the input cut into the
// several files or tool answers a reader needs, a private scratch folder, and
// a check that turns a broken promise into a finding.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/FileIO.h"
#include "base/Shell.h"
#include "fixtures/ScratchFolder.h"
#include "foundation/Environment.h"

namespace FuzzInput {

// Between the parts of an input that feeds several readers at once.
inline constexpr std::string_view separator = "\n@@\n";

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input cut at each separator into exactly `count` parts: the last part
// keeps whatever follows, missing parts are empty.
inline std::vector<std::string_view> parts(std::string_view input, std::size_t count) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < count) {
        std::size_t at = input.find(separator);
        if (at == std::string_view::npos) break;
        out.push_back(input.substr(0, at));
        input.remove_prefix(at + separator.size());
    }
    out.push_back(input);
    out.resize(count);
    return out;
}

// A folder of this process's own under TMPDIR (fuzz/run points TMPDIR at a
// scratch folder it removes afterwards); removed again when the process ends
// normally.
inline const ScratchFolder& scratchFolder() {
    static const ScratchFolder folder("vima-fuzz");
    return folder;
}

inline const std::filesystem::path& scratch() { return scratchFolder().path(); }

// Empties the scratch folder, so that one input never sees another's files.
inline void clearScratch() { scratchFolder().clear(); }

// A file under the scratch folder holding exactly `bytes`, folders made first.
inline std::filesystem::path put(const std::filesystem::path& relative, std::string_view bytes) {
    std::filesystem::path file = scratch() / relative;
    if (!FileIO::writeAtomically(file, bytes, true)) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::abort();
    }
    return file;
}

// A command runner whose answers come from a function of the program and
// its arguments.
struct Answers final : CommandRunner {
    using Answer = std::function<ShellResult(const std::string& path, const std::vector<std::string>& args)>;
    Answer answer;
    explicit Answers(Answer answer) : answer(std::move(answer)) {}
    ShellResult run(const std::string& path, const std::vector<std::string>& args) const override {
        return answer(path, args);
    }
};

// An environment of `home` and `root` whose every program is answered by
// `answer`, where nothing is signed.
inline Environment environment(const std::filesystem::path& home, const std::filesystem::path& root,
                               Answers::Answer answer) {
    Environment env;
    env.home = home;
    env.root = root;
    auto runner = std::make_shared<const Answers>(std::move(answer));
    env.runnerFor = [runner](double, std::shared_ptr<StopFlag>) -> std::shared_ptr<const CommandRunner> { return runner; };
    env.signer = [](const std::string&) { return std::optional<std::string>(); };
    return env;
}

}  // namespace FuzzInput

// A promise of the code under test that the input broke: reported, then the
// process stops so that libFuzzer keeps the input.
#define FUZZ_EXPECT(condition)                                                           \
    do {                                                                                 \
        if (!(condition)) {                                                              \
            std::fprintf(stderr, "%s:%d: expectation failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                \
        }                                                                                \
    } while (0)
