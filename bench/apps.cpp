// Listing the applications with their sizes, and searching what twenty of
// them left behind, on a warm cache: the listing is timed against du over
// the same bundles and must agree with it to the byte, the search against a
// find over the same Library folders, which only lists what the search
// would have to look at.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Timing.h"
#include "apps/LeftoverFinder.h"
#include "base/FileIO.h"
#include "base/Shell.h"
#include "foundation/Sizer.h"

namespace fs = std::filesystem;

namespace {

// Three hundred bundles, fifteen of them (i = 0, 20, …, 280) with an 80 MB executable; only the
// first `searched` get leftovers in the Library.
constexpr int bundleCount = 300;
constexpr int searched = 20;
constexpr long libraryEntries = 100'000;
constexpr off_t megabyte = 1 << 20;

// prefix + n; spelled out because GCC 12 warns falsely on "text" + string.
std::string named(const char* prefix, long n) {
    std::string name = prefix;
    name += std::to_string(n);
    return name;
}

// Creates the parents, writes `content`, then extends the file with allocated blocks up to
// `bytes`, so a file can carry a real header and still have a chosen size; a file that cannot be
// opened is skipped without a word.
void file(const fs::path& path, off_t bytes, const std::string& content = {}) {
    fs::create_directories(path.parent_path());
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (!content.empty()) (void)!::write(fd, content.data(), content.size());
    // Allocated for real, so that du and the sizer count every block.
    if (bytes > off_t(content.size())) ::posix_fallocate(fd, 0, bytes);
    ::close(fd);
}

// The identifier com.vendorN.AppN and the name "Application N" are spelled the same way in
// buildLibrary and in the search in main, for the same N.
std::string infoPlist(int i) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        << "<key>CFBundleIdentifier</key><string>com.vendor" << i << ".App" << i << "</string>"
        << "<key>CFBundleName</key><string>Application " << i << "</string>"
        << "<key>CFBundleExecutable</key><string>App" << i << "</string>"
        << "<key>CFBundleShortVersionString</key><string>1." << i << "</string>"
        << "<key>LSMinimumSystemVersion</key><string>12.0</string>"
        << "<key>CFBundleDocumentTypes</key><array>";
    for (int t = 0; t < 8; ++t) out << "<dict><key>CFBundleTypeName</key><string>Type " << t << "</string></dict>";
    out << "</array></dict></plist>\n";
    return out.str();
}

// A fat header naming two slices that lie within the file.
std::string fatHeader(off_t size) {
    // Appends `w` big-endian, most significant byte first.
    auto big = [](std::string& s, std::uint32_t w) {
        for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char(w >> shift & 0xFF));
    };
    std::string h;
    const std::uint32_t half = std::uint32_t(size / 2);
    // Magic, a slice count of 2, then five words per slice: CPU type, subtype, offset, size, and
    // alignment as a power of two. For a 2 MB executable, half is 1048576: the first slice runs
    // from 4096 to 1048576, the second from 1048576 to 2097152, the end of the file.
    for (std::uint32_t w : {0xCAFEBABEu, 2u, 0x01000007u, 3u, 4096u, half - 4096u, 12u, 0x0100000Cu, 0u, half,
                            half, 14u})
        big(h, w);
    return h;
}

// Executables of 1 to 5 MB, one in twenty of 80 MB; resources, a framework
// with its version links, and a code signature, as bundles have them.
void buildApplications(const fs::path& folder) {
    for (int i = 0; i < bundleCount; ++i) {
        const fs::path contents = folder / named("Application", i).append(".app") / "Contents";
        file(contents / "Info.plist", 0, infoPlist(i));
        // By precedence this is 1 + (i * 37) % 5 megabytes: i = 1 gives 3 MB, i = 2 gives 5 MB.
        const off_t exe = i % 20 == 0 ? 80 * megabyte : (1 + i * 37 % 5) * megabyte;
        file(contents / "MacOS" / named("App", i), exe, fatHeader(exe));
        // Resources from 512 to 27812 bytes, 700 apart.
        for (int r = 0; r < 40; ++r) file(contents / "Resources" / named("resource", r), 512 + r * 700);
        const fs::path framework = contents / "Frameworks" / "Kit.framework";
        file(framework / "Versions" / "A" / "Kit", megabyte / 2);
        // Neither link is followed by du -P, so the byte check in main passes only if the sizer
        // leaves them unfollowed too.
        fs::create_directory_symlink("A", framework / "Versions" / "Current");
        fs::create_symlink("Versions/Current/Kit", framework / "Kit");
        file(contents / "_CodeSignature" / "CodeResources", 20'000);
    }
}

// The Library folders of a long-used Mac: many applications' folders in each
// place, most of them small trees, and the places of the searched
// applications among them.
void buildLibrary(const fs::path& library) {
    // Counts what is made only to decide when each place is full; nothing outside reads it.
    long entries = 0;
    const char* places[] = {"Application Support", "Caches", "Containers", "Logs"};
    const long perPlace = libraryEntries / 5;
    // The bound is cumulative, so each place stops at 20,000 more entries: 800 folders of 25
    // entries (the folder and its 24 items), every third item 2048 bytes and the rest empty.
    for (long p = 0; p < 4; ++p) {
        for (long n = 0; entries < perPlace * (p + 1); ++n) {
            const fs::path dir = library / places[p] / named("com.other", n).append(".Tool");
            for (int f = 0; f < 24; ++f) file(dir / named("item", f), f % 3 ? 0 : 2048);
            entries += 25;
        }
    }
    // Preferences files take the count from 80,000 up to libraryEntries, 20,000 more.
    for (long n = 0; entries < libraryEntries; ++n, ++entries)
        file(library / "Preferences" / named("com.other", n).append(".Tool.plist"), 900);
    for (int i = 0; i < searched; ++i) {
        const std::string id = "com.vendor" + std::to_string(i) + ".App" + std::to_string(i);
        // Six leftovers per searched application, 8192 bytes each; the Logs folder goes by the
        // application's name, the others by its bundle identifier.
        for (const std::string& rel : {"Application Support/" + id + "/data", "Caches/" + id + "/Cache.db",
                                      "Preferences/" + id + ".plist", "Containers/" + id + "/Data/x",
                                      "LaunchAgents/" + id + ".agent.plist", "Logs/Application " +
                                      std::to_string(i) + "/log.txt"}) {
            file(library / rel, 8192);
            ++entries;
        }
    }
    // Eight more folders of 100 unrelated entries each, so the search also walks places with
    // nothing of the searched applications.
    for (const char* folder : {"LaunchAgents", "Preferences/ByHost", "Group Containers", "Logs/DiagnosticReports",
                               "Internet Plug-Ins", "QuickLook", "Spotlight", "PreferencePanes"})
        for (int n = 0; n < 100; ++n, ++entries)
            file(library / folder / named("com.other", n).append(".entry"), 100);
}

// -s gives one total per path, -B1 in bytes, -P follows no links and -l counts every hard link
// again. Each output line is a number then the path; getline takes the rest of the line so the
// next read starts on a fresh one.
std::vector<std::int64_t> duBytes(const std::vector<std::string>& paths) {
    std::vector<std::string> args = {"-s", "-B1", "-P", "-l"};
    args.insert(args.end(), paths.begin(), paths.end());
    std::istringstream out(Shell::exec("/usr/bin/du", args, 600, nullptr).stdoutText);
    std::vector<std::int64_t> sizes;
    std::int64_t bytes = 0;
    std::string path;
    while (out >> bytes && std::getline(out, path)) sizes.push_back(bytes);
    return sizes;
}

// find prints one line per entry, roots included, so counting newlines gives how many entries it
// walked.
std::size_t findCount(const std::vector<std::string>& roots) {
    const auto out = Shell::exec("/usr/bin/find", roots, 600, nullptr, std::size_t(1) << 30).stdoutText;
    return std::size_t(std::count(out.begin(), out.end(), '\n'));
}

}  // namespace

int main() {
    // mkdtemp rewrites the XXXXXX inside the buffer, which is why it gets the string's data.
    std::string pattern = (fs::temp_directory_path() / "vima-apps-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 2;
    const fs::path root = pattern;
    const fs::path applications = root / "Applications";
    const fs::path home = root / "home";
    buildApplications(applications);
    buildLibrary(home / "Library");
    // A helper of application 3 in the system Library, outside home.
    file(root / "Library" / "LaunchDaemons" / "com.vendor3.App3.helper.plist", 4096);

    LeftoverFinder finder(home);
    finder.systemLibrary = root / "Library";
    std::vector<AppInfo> apps;
    // Listing and sizing together are what is timed against du, so each call rebuilds `apps` from
    // scratch.
    auto inventory = [&] {
        apps = finder.apps({applications, home / "Applications"});
        for (AppInfo& app : apps) app.bytes = Sizer::size(app.path).bytes;
    };
    std::vector<std::string> bundles;
    for (int i = 0; i < bundleCount; ++i) bundles.push_back((applications / named("Application", i).append(".app")).string());
    std::vector<std::int64_t> du;
    // Both du and the inventory run once untimed before their timed best of three.
    du = duBytes(bundles);  // warms the cache
    inventory();
    const double duMs = bench::bestOf3([&] { du = duBytes(bundles); });
    const double ourMs = bench::bestOf3(inventory);

    std::vector<std::vector<CleanItem>> found(searched);
    // Each AppInfo is filled by hand with the values written to Info.plist, so the timed search
    // leaves listing out.
    auto search = [&] {
        for (int i = 0; i < searched; ++i) {
            AppInfo app;
            app.name = "Application " + std::to_string(i);
            app.bundleID = "com.vendor" + std::to_string(i) + ".App" + std::to_string(i);
            app.path = bundles[std::size_t(i)];
            found[std::size_t(i)] = finder.leftovers(app);
        }
    };
    const std::vector<std::string> libraries = {(home / "Library").string(), (root / "Library").string()};
    // An untimed find first, warming the folders the search will read.
    std::size_t listed = findCount(libraries);
    search();
    const double findMs = bench::bestOf3([&] { listed = findCount(libraries); });
    const double searchMs = bench::bestOf3(search);

    std::printf("%d bundles (%.2f GB), Library of %zu entries\n", bundleCount,
                double(Sizer::size(applications).bytes) / 1e9, listed);
    bench::share("Inventory with sizes", ourMs, duMs, "du -s -B1 -P -l");
    bench::share("Leftovers of 20 applications", searchMs, findMs, "find");
    // The larger of the two ratios is printed beside its aim, not checked.
    std::printf("%-44s %10.2f x   (aim < 1.5)\n", "  worse of the two", std::max(ourMs / duMs, searchMs / findMs));

    bool ok = bench::expect(apps.size() == std::size_t(bundleCount), "listed " + std::to_string(apps.size()));
    ok = bench::expect(du.size() == bundles.size(), "du answered " + std::to_string(du.size())) && ok;
    std::map<std::string, std::int64_t> theirs;
    // du's totals are paired with the bundles by position; a path missing from the map reads as 0,
    // since operator[] inserts it.
    for (std::size_t i = 0; i < du.size() && i < bundles.size(); ++i) theirs[bundles[i]] = du[i];
    for (const AppInfo& app : apps) {
        ok = bench::expect(app.bytes == theirs[app.path], app.path + ": " + std::to_string(app.bytes) + " against du's " +
                                                              std::to_string(theirs[app.path])) && ok;
        // The two architectures are the two slices each fat header names.
        ok = bench::expect(app.archs.size() == 2, app.path + " architectures") && ok;
    }
    for (int i = 0; i < searched; ++i) {
        // Seven leftovers each, and one more for application 3 from its helper in the system
        // Library.
        const std::size_t expected = 7 + (i == 3 ? 1 : 0);
        ok = bench::expect(found[std::size_t(i)].size() == expected,
                           "leftovers of application " + std::to_string(i) + ": " +
                               std::to_string(found[std::size_t(i)].size())) && ok;
    }
    // find lists every folder and file the builder counted, plus the places themselves, so at
    // least libraryEntries lines must come back.
    ok = bench::expect(listed >= std::size_t(libraryEntries), "a Library of " + std::to_string(listed)) && ok;
    FileIO::removeItem(root);
    return ok ? 0 : 1;
}
