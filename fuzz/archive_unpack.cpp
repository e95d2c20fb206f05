// Zip archives in the scanned folders come from anywhere: unpacking one must
// stay within its bounds, make nothing but plain files and folders inside
// its own work folder, and leave nothing behind once closed.
#include <sys/stat.h>

#include <map>

#include "FuzzInput.h"
#include "protection/ThreatTargets.h"

namespace fs = std::filesystem;

namespace {

struct Walked {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    bool onlyFilesAndFolders = true;
};

// Everything below `folder`, links never followed.
void walk(const fs::path& folder, Walked& out) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::none, error), end; !error && it != end;
         it.increment(error)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        if (S_ISREG(st.st_mode)) {
            ++out.files;
            out.bytes += st.st_size;
        } else if (!S_ISDIR(st.st_mode)) {
            out.onlyFilesAndFolders = false;
        }
    }
}

bool leftInTemporaryFolder() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(error), error))
        if (entry.path().filename().string().starts_with("kelvra-vima-unpack-")) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput::clearScratch();
    FuzzInput::put("Downloads/input.zip", FuzzInput::text(data, size));
    // Unfolding is held to bounds that short inputs reach.
    const ThreatTargets::UnpackLimits limits{1 << 16, 64};
    const Environment env = FuzzInput::environment(FuzzInput::scratch(), FuzzInput::scratch(),
                                                   [](const std::string&, const std::vector<std::string>&) -> ShellResult {
                                                       // An archive unfolds in the process; no program runs.
                                                       std::abort();
                                                   });
    ThreatTargets::Unpacked unpacked = ThreatTargets::unpack({(FuzzInput::scratch() / "Downloads").string()}, true,
                                                             false, 1 << 20, env.runnerFor, nullptr, limits);
    FUZZ_EXPECT(unpacked.paths.size() <= 1 && unpacked.owners.size() == unpacked.paths.size());
    for (const auto& path : unpacked.paths) {
        Walked walked;
        walk(path, walked);
        FUZZ_EXPECT(walked.onlyFilesAndFolders);
        FUZZ_EXPECT(walked.files <= limits.entries && walked.bytes <= limits.bytes);
    }
    unpacked.close();
    FUZZ_EXPECT(!leftInTemporaryFolder());
    return 0;
}
