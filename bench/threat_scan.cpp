// The whole threat scan of a generated home (folder targets, the process
// list, unpacking the archives of Downloads, walking the folders, the lists,
// the pattern matchers and reading their matches) timed against the matcher
// alone walking the same folders with the same rules, as `yara -r` with its
// own threads. The aim is half the matcher's own time. With a large run
// (VIMA_BENCH_LARGE=1, or --cold) the quick scan of an Application Support
// folder of 200,000 entries is timed the same way. The run fails only when a
// planted file is missed or something else is reported.
//
// `--build HOME FILES` makes a home of FILES files in its Downloads folder,
// the test file among them, and keeps it: a headless report run over it
// (HOME=HOME kelvra-vima --headless-report) is timed and watched for its
// memory beside `yara -r` over that folder.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Timing.h"
#include "base/FileIO.h"
#include "base/Shell.h"
#include "platform/Bundle.h"
#include "platform/RunningPrograms.h"
#include "protection/ThreatScanner.h"
#include "protection/ThreatTargets.h"

namespace fs = std::filesystem;

namespace {

// The share of the matcher's own time the whole scan aims to stay within.
constexpr double kAim = 0.5;

// The standard anti-malware test file, which the shipped rules know.
const std::string testFile = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";

std::string named(const char* prefix, long n) {
    std::string name = prefix;
    name += std::to_string(n);
    return name;
}

void write(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    (void)!::write(fd, data.data(), data.size());
    ::close(fd);
}

// A zip archive of one stored entry.
std::string zipOf(const std::string& name, const std::string& data) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    auto put = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    const auto size = static_cast<std::uint32_t>(data.size());
    const auto nameSize = static_cast<std::uint32_t>(name.size());
    std::string out;
    put(out, 0x04034b50, 4);
    for (std::uint32_t v : {10u, 0u, 0u, 0u, 0u}) put(out, v, 2);
    put(out, crc, 4), put(out, size, 4), put(out, size, 4), put(out, nameSize, 2), put(out, 0, 2);
    out += name + data;
    const auto directoryAt = static_cast<std::uint32_t>(out.size());
    put(out, 0x02014b50, 4);
    for (std::uint32_t v : {0x030au, 10u, 0u, 0u, 0u, 0u}) put(out, v, 2);
    put(out, crc, 4), put(out, size, 4), put(out, size, 4), put(out, nameSize, 2);
    for (int i = 0; i < 4; ++i) put(out, 0, 2);
    put(out, 0100644u << 16, 4), put(out, 0, 4);
    out += name;
    const auto directorySize = static_cast<std::uint32_t>(out.size()) - directoryAt;
    put(out, 0x06054b50, 4), put(out, 0, 2), put(out, 0, 2), put(out, 1, 2), put(out, 1, 2);
    put(out, directorySize, 4), put(out, directoryAt, 4), put(out, 0, 2);
    return out;
}

// Text-like files of a few hundred bytes to a few kilobytes, from a fixed
// pseudo-random sequence so that every run scans the same tree.
class Builder {
public:
    long files = 0;

    void tree(const fs::path& root, long count) {
        for (long made = 0; made < count; ++made)
            file(root / named("d", made / 400) / named("s", (made / 40) % 10) / named("f", made % 40));
    }

    void file(const fs::path& path) {
        std::string data;
        const std::size_t size = 200 + next() % 6000;
        data.reserve(size);
        static const char words[] = "plist string key integer dict array bundle helper update agent ";
        while (data.size() < size) data += words[next() % (sizeof words - 1)];
        write(path, data);
        ++files;
    }

private:
    unsigned next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(state_ >> 33);
    }
    std::uint64_t state_ = 42;
};

struct Planted {
    std::vector<std::string> files;
    std::string zip;
};

Planted build(const fs::path& home, Builder& b) {
    b.tree(home / "Library/Application Support/Vendor", 6000);
    b.tree(home / "Library/Caches/com.example", 5000);
    b.tree(home / "Library/Preferences", 1000);
    b.tree(home / "Applications/Editor.app/Contents/Resources", 5000);
    b.tree(home / "Documents/Projects", 2500);
    b.tree(home / "Downloads/old", 600);
    Planted planted;
    planted.files = {(home / "Library/Application Support/Vendor/d3/update.com").string(),
                     (home / "Downloads/test.txt").string()};
    for (const auto& file : planted.files) write(file, testFile);
    planted.zip = (home / "Downloads/Archive.zip").string();
    write(planted.zip, zipOf("inside/test.com", testFile));
    return planted;
}

struct Ours {
    ThreatScan scan;
    std::size_t targets = 0;
    std::size_t processes = 0;
};

Ours wholeScan(const ThreatScanner& scanner, const fs::path& home) {
    Ours out;
    const ThreatTargets::Options options{ScanMode::deep, true, false, false, false, false, true};
    std::vector<std::string> targets;
    // The system's own folders of the mode are not part of the fixture.
    for (auto& folder : ThreatTargets::folders(options, home))
        if (folder.rfind(home.string(), 0) == 0) targets.push_back(std::move(folder));
    // Listed for its cost; the programs lie outside the fixture and the
    // matcher alone could not be given the same set.
    out.processes = ThreatTargets::processes(RunningPrograms::executables()).size();
    auto unpacked = ThreatTargets::unpack({(home / "Downloads").string()}, true, false, 64 << 20);
    targets.insert(targets.end(), unpacked.paths.begin(), unpacked.paths.end());
    out.targets = targets.size();
    out.scan = scanner.scan(targets, unpacked.owners, true, nullptr, std::chrono::system_clock::now());
    return out;
}

// A long-used Mac's Application Support: 40 vendors' folders, about
// 200,000 entries in all, one planted file among them. The quick scan reads
// each vendor's folder; the matcher alone walks the whole folder.
bool largeSupport(const ThreatScanner& scanner, const fs::path& home) {
    const fs::path support = home / "Library/Application Support";
    Builder builder;
    for (long vendor = 0; vendor < 40; ++vendor) builder.tree(support / named("Vendor", vendor), 4870);
    const std::string planted = (support / "Vendor7/d3/agent").string();
    write(planted, testFile);
    std::vector<std::string> targets;
    const ThreatTargets::Options quick{ScanMode::quick, false, false, false, false, true, false};
    for (auto& folder : ThreatTargets::folders(quick, home))
        if (folder.rfind(home.string(), 0) == 0) targets.push_back(std::move(folder));

    const std::vector<std::string> peerArgs = {"-r", "-N", "-w", scanner.rulesFile.string(), support.string()};
    ShellResult theirs;
    ThreatScan ours;
    const auto best = bench::bestInTurns(
        {[&] { theirs = Shell::exec(scanner.engine->string(), peerArgs, 1800, nullptr); },
         [&] { ours = scanner.scan(targets, {}, false, nullptr, std::chrono::system_clock::now()); }},
        3);
    std::printf("%-44s %10ld files, %zu targets\n", "large Application Support", builder.files + 1, targets.size());
    bench::share("quick scan, 200k-entry Application Support", best[1], best[0], "yara -r over that folder", "ms",
                 kAim);
    bool ok = bench::expect(ours.state == ThreatScan::State::ran, "the large scan did not run to its end");
    ok &= bench::expect(ours.matches.size() == 1 && ours.matches[0].path == planted,
                        "the large scan reported " + std::to_string(ours.matches.size()) + " matches, not the one planted");
    ok &= bench::expect(theirs.stdoutText == "EICAR_Test_File " + planted + "\n", "yara alone did not find the planted file");
    return ok;
}

// A Downloads folder of `count` files in folders of 400, most of them empty
// and one in a hundred a few hundred bytes of text, the test file among them.
long downloads(const fs::path& home, long count) {
    const fs::path top = home / "Downloads";
    std::string text;
    for (int i = 0; i < 40; ++i) text += "plist string key integer dict ";
    for (long made = 0; made + 1 < count; ++made) {
        const fs::path folder = top / named("d", made / 400) / named("s", (made / 40) % 10);
        if (made % 40 == 0) fs::create_directories(folder);
        const fs::path file = folder / named("f", made % 40);
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        if (made % 100 == 0) (void)!::write(fd, text.data(), text.size());
        ::close(fd);
    }
    write(top / named("d", count / 800) / "test.com", testFile);
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--build") {
        const long files = std::atol(argv[3]);
        if (files < 1) return 2;
        std::printf("%ld files in %s\n", downloads(argv[2], files), (fs::path(argv[2]) / "Downloads").c_str());
        return 0;
    }
    std::string pattern = (fs::temp_directory_path() / "vima-threats-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 2;
    const auto scanner = ThreatScanner::bundled(std::nullopt, Bundle::resourceDirectory(), ThreatScanner::xprotect);
    if (!scanner || !scanner->engine) {
        std::printf("WRONG: no shipped rules or no pattern matcher\n");
        return 1;
    }
    const fs::path home = fs::path(pattern) / "home";
    Builder builder;
    const Planted planted = build(home, builder);

    // No links to follow and no warnings to print: the same work as plain "yara -r".
    const std::vector<std::string> peerArgs = {"-r", "-N", "-w", scanner->rulesFile.string(), home.string()};
    auto peer = [&] { return Shell::exec(scanner->engine->string(), peerArgs, 600, nullptr); };
    // Warms the cache.
    ShellResult theirs = peer();
    Ours ours = wholeScan(*scanner, home);

    const auto best = bench::bestInTurns({[&] { theirs = peer(); }, [&] { ours = wholeScan(*scanner, home); }}, 3);
    const double peerMs = best[0], ourMs = best[1];

    const long files = builder.files + 3;
    std::printf("%-44s %10ld files, %zu targets, %zu programs listed, %lld rules, %zu cores\n", "fixture home", files,
                ours.targets, ours.processes, static_cast<long long>(ours.scan.rules), RunningPrograms::cores());
    bench::share("whole threat scan", ourMs, peerMs, "yara -r over the same folders", "ms", kAim);
    std::printf("%-44s %10.0f files/s (yara alone %.0f files/s)\n", "whole threat scan", files / (ourMs / 1000),
                files / (peerMs / 1000));

    bool ok = bench::expect(ours.scan.state == ThreatScan::State::ran, "the scan did not run to its end");
    std::vector<std::string> found;
    for (const auto& match : ours.scan.matches) found.push_back(match.path);
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = planted.files;
    const auto inZip = std::find_if(ours.scan.matches.begin(), ours.scan.matches.end(),
                                    [&](const ThreatMatch& m) { return m.item == planted.zip; });
    ok &= bench::expect(inZip != ours.scan.matches.end() && fs::path(inZip->path).filename() == "test.com",
                        "the file inside the archive was not found");
    if (inZip != ours.scan.matches.end()) expected.push_back(inZip->path);
    std::sort(expected.begin(), expected.end());
    ok &= bench::expect(found == expected, "the scan reported " + std::to_string(found.size()) + " files, not the " +
                                               std::to_string(expected.size()) + " planted");
    std::size_t peerLines = 0;
    for (char c : theirs.stdoutText) peerLines += c == '\n';
    ok &= bench::expect(peerLines == planted.files.size(), "yara alone reported " + std::to_string(peerLines) +
                                                               " files, not the " +
                                                               std::to_string(planted.files.size()) + " planted");
    if (bench::largeWanted()) ok &= largeSupport(*scanner, fs::path(pattern) / "large");
    FileIO::removeItem(pattern);
    return ok ? 0 : 1;
}
