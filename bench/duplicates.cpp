// Times our duplicate finder against jdupes, rdfind, fdupes and rmlint on the
// same generated trees, with the same scope (minimum size, no hidden files, no
// links followed), and checks that every tool finds the same groups.
// The trees hold no hidden files, since rdfind has no switch to leave them
// out; the links in them test that none is followed.
// Warm cache: each finder runs once untimed, then the best of five counts,
// the finders taking turns. In the cold mode every finder is also timed (best
// of three) with the page cache dropped before each of its runs.
// Ours is shown as a share of each other's time and set against its target
// share of the fastest other's; the run exits non-zero only when the groups
// differ.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Timing.h"
#include "cleanup/ClutterScanner.h"
#include "fixtures/ScratchFolder.h"

namespace fs = std::filesystem;
using Groups = std::set<std::set<std::string>>;

namespace {

constexpr std::int64_t minBytes = 1000000;
constexpr std::int64_t MiB = 1048576;
constexpr int warmRuns = 5;
constexpr int coldRuns = 3;

// splitmix64: fast, reproducible filler bytes.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    void fill(std::string& bytes) {
        for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            std::uint64_t v = next();
            std::memcpy(bytes.data() + i, &v, 8);
        }
        for (std::size_t i = bytes.size() / 8 * 8; i < bytes.size(); ++i) bytes[i] = static_cast<char>(next());
    }
};

std::string randomBytes(std::size_t size, std::uint64_t seed) {
    std::string bytes(size, '\0');
    Random{seed}.fill(bytes);
    return bytes;
}

void write(const fs::path& file, std::string_view content) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::exit(2);
    }
}

// A file of `size` bytes that reads as zeros and takes no disk space.
void sparse(const fs::path& file, std::int64_t size) {
    fs::create_directories(file.parent_path());
    int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, size) != 0) {
        std::fprintf(stderr, "cannot create %s\n", file.c_str());
        std::exit(2);
    }
    ::close(fd);
}

struct Tree {
    std::string name;
    std::function<void(const fs::path& documents)> make;
};

// (a) Every size occurs once: nothing needs reading, the walk is all.
void uniqueSizes(const fs::path& documents) {
    std::string small = randomBytes(4096, 1);
    for (int d = 0; d < 200; ++d) {
        fs::path folder = documents / ("folder" + std::to_string(d));
        for (int f = 0; f < 100; ++f) sparse(folder / ("file" + std::to_string(f) + ".bin"), minBytes + (d * 100 + f) * 61);
        for (int f = 0; f < 50; ++f) write(folder / ("small" + std::to_string(f) + ".txt"), small);
    }
}

// (b) Many files of a few sizes that share their first MiB and differ after
// it, with some true copies among them.
void lateDifferences(const fs::path& documents) {
    for (int s = 0; s < 3; ++s) {
        const std::int64_t size = (2 + s) * MiB;
        const std::string head = randomBytes(MiB, 100 + s);
        for (int f = 0; f < 120; ++f) {
            std::string content = head + randomBytes(static_cast<std::size_t>(size - MiB), 1000 * (s + 1) + f);
            fs::path folder = documents / ("size" + std::to_string(s)) / ("part" + std::to_string(f % 10));
            write(folder / ("late" + std::to_string(f) + ".dat"), content);
            if (f % 12 == 0) write(documents / "copies" / ("late" + std::to_string(s) + "-" + std::to_string(f) + ".dat"), content);
        }
    }
}

// (c) Large files in groups of identical copies, all of one size.
void largeCopies(const fs::path& documents) {
    for (int g = 0; g < 6; ++g) {
        const std::string content = randomBytes(static_cast<std::size_t>(32 * MiB), 200 + g);
        for (int c = 0; c < 6; ++c) {
            write(documents / ("copy" + std::to_string(c)) / ("movie" + std::to_string(g) + ".mov"), content);
        }
        // A link is never followed, so it never joins a group.
        fs::create_symlink(documents / "copy0" / ("movie" + std::to_string(g) + ".mov"),
                           documents / ("link" + std::to_string(g) + ".mov"));
    }
}

// (d) Pairs with the same size, head and tail whose middles differ by one
// byte, and a few true pairs built the same way.
void traps(const fs::path& documents) {
    for (int p = 0; p < 105; ++p) {
        const std::int64_t size = 4 * MiB + p * 4099;
        std::string content = randomBytes(static_cast<std::size_t>(size), 300 + p);
        fs::path folder = documents / ("pair" + std::to_string(p));
        write(folder / "one.bin", content);
        if (p < 100) content[static_cast<std::size_t>(size / 2)] ^= 0x20;
        write(folder / "two.bin", content);
    }
}

struct Finder {
    std::string name;
    // Runs once over `documents` and returns the groups it found.
    std::function<std::optional<Groups>(const fs::path& home, const fs::path& documents, const fs::path& scratch)> run;
};


std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// fdupes-style output: one path per line, groups apart by blank lines.
Groups blankLineGroups(const std::string& text, const fs::path& base) {
    Groups groups;
    std::set<std::string> current;
    std::istringstream lines(text);
    std::string line;
    auto flush = [&] {
        if (current.size() > 1) groups.insert(current);
        current.clear();
    };
    while (std::getline(lines, line)) {
        if (line.empty()) {
            flush();
            continue;
        }
        fs::path p(line);
        current.insert((p.is_absolute() ? p : base / p).lexically_normal().string());
    }
    flush();
    return groups;
}

// rdfind's results file: "duptype id depth size device inode priority name".
Groups rdfindGroups(const std::string& text) {
    std::map<long long, std::set<std::string>> byId;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string type;
        long long id = 0, depth = 0, size = 0, device = 0, inode = 0, priority = 0;
        fields >> type >> id >> depth >> size >> device >> inode >> priority;
        std::string name;
        std::getline(fields >> std::ws, name);
        byId[id < 0 ? -id : id].insert(fs::path(name).lexically_normal().string());
    }
    Groups groups;
    for (auto& [id, members] : byId) {
        if (members.size() > 1) groups.insert(members);
    }
    return groups;
}

std::string self() { return fs::read_symlink("/proc/self/exe").string(); }

// The groups of our finder under `home`, printed as fdupes prints them.
int find(const fs::path& home) {
    CacheCategory category = ClutterScanner(home).duplicates(minBytes);
    std::optional<std::string> group;
    for (const CleanItem& item : category.items) {
        if (group && item.group != group) std::fputc('\n', stdout);
        group = item.group;
        std::printf("%s\n", item.path.c_str());
    }
    return 0;
}

std::vector<Finder> finders() {
    const std::string min = std::to_string(minBytes);
    return {
        // Ours runs as a program too, so that every finder pays for its start.
        {"ours",
         [](const fs::path& home, const fs::path&, const fs::path& scratch) -> std::optional<Groups> {
             fs::path out = scratch / "ours.txt";
             if (!bench::runInto({self(), "--find", home.string()}, out, scratch)) return std::nullopt;
             return blankLineGroups(readAll(out), scratch);
         }},
        {"jdupes",
         [min](const fs::path&, const fs::path& documents, const fs::path& scratch) -> std::optional<Groups> {
             fs::path out = scratch / "jdupes.txt";
             if (!bench::runInto({"jdupes", "-q", "-r", "-A", "-X", "size+=:" + min, documents.string()}, out, scratch)) {
                 return std::nullopt;
             }
             return blankLineGroups(readAll(out), scratch);
         }},
        {"rdfind",
         [min](const fs::path&, const fs::path& documents, const fs::path& scratch) -> std::optional<Groups> {
             fs::path results = scratch / "rdfind.txt";
             if (!bench::runInto({"rdfind", "-minsize", min, "-followsymlinks", "false", "-makeresultsfile", "true",
                              "-outputname", results.string(), documents.string()},
                             scratch / "rdfind.out", scratch)) {
                 return std::nullopt;
             }
             return rdfindGroups(readAll(results));
         }},
        {"fdupes",
         [min](const fs::path&, const fs::path& documents, const fs::path& scratch) -> std::optional<Groups> {
             fs::path out = scratch / "fdupes.txt";
             if (!bench::runInto({"fdupes", "-q", "-r", "-A", "-G", min, documents.string()}, out, scratch)) {
                 return std::nullopt;
             }
             return blankLineGroups(readAll(out), scratch);
         }},
        {"rmlint",
         [min](const fs::path&, const fs::path& documents, const fs::path& scratch) -> std::optional<Groups> {
             fs::path out = scratch / "rmlint.txt";
             if (!bench::runInto({"rmlint", "-T", "df", "-s", min, "-F", "-R", "-o", "fdupes:" + out.string(),
                              documents.string()},
                             scratch / "rmlint.out", scratch)) {
                 return std::nullopt;
             }
             return blankLineGroups(readAll(out), scratch);
         }},
    };
}

struct Timing {
    double bestMs = 0;
    std::optional<Groups> groups;
};

// Each finder once untimed (which also warms the cache) for its groups, then
// the best of its timed runs, taken in turns with the others'.
std::vector<Timing> measure(const std::vector<Finder>& finders, const fs::path& home, const fs::path& documents,
                            const fs::path& scratch, bool cold) {
    std::vector<Timing> timings(finders.size());
    std::vector<std::function<void()>> runs;
    for (std::size_t i = 0; i < finders.size(); ++i) {
        timings[i].groups = finders[i].run(home, documents, scratch);
        runs.push_back([&, i] { finders[i].run(home, documents, scratch); });
    }
    const std::vector<double> best = bench::bestInTurns(runs, cold ? coldRuns : warmRuns, cold);
    for (std::size_t i = 0; i < finders.size(); ++i) timings[i].bestMs = timings[i].groups ? best[i] : 0;
    return timings;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--find") return find(argv[2]);
    const ScratchFolder folder("vima-bench-dups");
    const fs::path& root = folder.path();

    const std::vector<Tree> trees = {
        {"(a) unique sizes", uniqueSizes},
        {"(b) differ after 1 MiB", lateDifferences},
        {"(c) large copies", largeCopies},
        {"(d) head/tail traps", traps},
    };
    const std::vector<Finder> all = finders();

    std::vector<bool> modes{false};
    if (bench::coldWanted() && bench::coldPossible()) modes.push_back(true);

    bool ok = true;
    for (bool cold : modes) {
    std::printf("%s cache\n%-24s", cold ? "cold" : "warm", "tree");
    for (const Finder& f : all) std::printf("%10s", (f.name + " ms").c_str());
    std::printf("%8s   ours / each other\n", "groups");

    for (std::size_t t = 0; t < trees.size(); ++t) {
        const fs::path home = root / ("tree" + std::to_string(t)) / "home";
        const fs::path documents = home / "Documents";
        const fs::path scratch = root / ("scratch" + std::to_string(t));
        fs::create_directories(documents);
        fs::create_directories(scratch);
        trees[t].make(documents);
        ::sync();

        const std::vector<Timing> timings = measure(all, home, documents, scratch, cold);

        std::printf("%-24s", trees[t].name.c_str());
        double fastest = 1e300;
        std::string fastestName;
        std::vector<std::string> disagree;
        std::string ratios;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (!timings[i].groups) {
                std::printf("%10s", "failed");
                disagree.push_back(all[i].name + " failed");
                continue;
            }
            std::printf("%10.1f", timings[i].bestMs);
            if (i == 0) continue;
            char ratio[64];
            std::snprintf(ratio, sizeof ratio, "  %s %.2f", all[i].name.c_str(), timings[0].bestMs / timings[i].bestMs);
            ratios += ratio;
            if (timings[i].bestMs < fastest) {
                fastest = timings[i].bestMs;
                fastestName = all[i].name;
            }
            if (timings[i].groups != timings[0].groups) disagree.push_back(all[i].name + " differs");
        }
        std::printf("%8zu %s\n", timings[0].groups ? timings[0].groups->size() : 0, ratios.c_str());
        // Whole processes each: ours pays for its start as the others do.
        bench::versus(std::string("Duplicates, ") + (cold ? "cold, " : "warm, ") + trees[t].name, timings[0].bestMs,
                      fastestName + " (fastest)", fastest, cold ? 0.7 : 0.5);
        for (const std::string& d : disagree) std::printf("    groups: %s\n", d.c_str());
        ok = ok && disagree.empty();

        std::error_code error;
        fs::remove_all(root / ("tree" + std::to_string(t)), error);
        fs::remove_all(scratch, error);
    }
    }
    return ok ? 0 : 1;
}
