/*
 * Finds browser home pages, start-up pages and search engines that point at a known hijacker
 * domain, and repairs them. scan() reads Safari's property lists, each Chromium-family profile's
 * Preferences and each Firefox profile's prefs.js, passing every address through host() and
 * HijackDomains::match. fix() first copies the file into a fresh private folder and hands the copy
 * to the caller's keep step. Only when both succeed does it change anything: through defaults for
 * Safari, by dropping lines for Firefox, or by byte-level JSON edits with JsonSpans for Chromium.
 * The finding's field and value, recorded at scan time, choose and aim the repair.
 */
#include "protection/HomePage.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>

#include <nlohmann/json.hpp>

#include "base/CurlCalls.h"
#include "base/FileIO.h"
#include "base/Shell.h"
#include "base/Text.h"
#include "base/UniqueFd.h"
#include "foundation/JsonFile.h"
#include "foundation/PropertyList.h"
#include "platform/Trash.h"
#include "protection/ChromiumBrowsers.h"
#include "protection/HijackDomains.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr std::string_view safariBrowser = "Safari";
constexpr std::string_view safariBundle = "com.apple.Safari";
constexpr std::string_view firefoxBrowser = "Firefox";
constexpr std::string_view firefoxBundle = "org.mozilla.firefox";
// The quotes are part of the needle, so longer preference names that only begin with the same
// words do not match.
constexpr std::string_view firefoxPreference = "\"browser.startup.homepage\"";
// Appended to the backup's name after the browser and file names.
constexpr std::string_view backupSuffix = " before Kelvra Vima";
constexpr const char* defaultsTool = "/usr/bin/defaults";
// Passed to the runner as its time limit for the defaults call.
constexpr double defaultsTimeout = 15;
// Chromium's start-up choice "open the New Tab page".
constexpr int restoreNewTab = 5;

// Nothing when the file cannot be read or is not well-formed UTF-8; both the Firefox scan and the
// Firefox repair rely on this.
std::optional<std::string> utf8Text(const fs::path& file) {
    auto text = FileIO::read(file);
    if (!text || !Text::wellFormedUtf8(*text)) return std::nullopt;
    return text;
}

// Also nothing when the document parses but its top level is not an object.
std::optional<json> jsonObject(const fs::path& file) {
    auto text = FileIO::read(file);
    json document;
    if (!text || !JsonFile::parse(*text, document) || !document.is_object()) return std::nullopt;
    return document;
}

// Every line, empty ones too, so that a file written back from them keeps
// its shape.
std::vector<std::string_view> allLines(std::string_view text) {
    // For text "a\n\nb\n" the result is a, an empty line, b and an empty line. Rejoining these
    // with newlines rebuilds the text exactly, trailing newline included.
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const auto end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

// The address of a `user_pref("browser.startup.homepage", "…");` line: the
// fourth of the pieces between double quotes.
std::optional<std::string> firefoxHomepage(std::string_view line) {
    // Splitting at the quotes gives the call's opening, the preference name, the separating comma,
    // the address and the closing, so index 3 holds the address.
    const auto pieces = Text::pieces(line, '"');
    if (pieces.size() < 4) return std::nullopt;
    return std::string(pieces[3]);
}

// All or nothing: a missing key, a value that is not an array, or any entry that is not a string
// gives an empty list.
std::vector<std::string> textList(const json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return {};
    std::vector<std::string> out;
    for (const json& entry : *it) {
        if (!entry.is_string()) return {};
        out.push_back(entry.get<std::string>());
    }
    return out;
}

// Points into `object`, so it stays valid only while that object is unchanged; null when the key
// is missing.
const json* member(const json& object, std::string_view key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Reads both the sandboxed container's plist and the older Preferences one. Each file with a
// hijacked HomePage yields its own finding, naming the file it came from.
void safari(std::vector<HomepageFinding>& out, const std::string& library) {
    for (const std::string& file : {library + "/Containers/com.apple.Safari/Data/Library/Preferences/com.apple.Safari.plist",
                                    library + "/Preferences/com.apple.Safari.plist"}) {
        const auto settings = PropertyList::readDictionary(file);
        if (!settings) continue;
        const auto page = settings->stringFor("HomePage");
        if (!page) continue;
        if (auto domain = Homepage::hijacker(*page))
            out.push_back({std::string(safariBrowser), std::string(safariBundle), "homepage", *page, *domain, file});
    }
}

// Only browsers marked as having a home page are read, and within them only folders named Default
// or starting with "Profile ". A profile can yield homepage, startup (one finding per listed URL)
// and search findings; fixChromium chooses its repair by these field names.
void chromium(std::vector<HomepageFinding>& out, const std::string& library) {
    for (const ChromiumBrowser& browser : chromiumBrowsers) {
        if (!browser.hasHomePage) continue;
        const std::string folder = library + "/Application Support/" + std::string(browser.folder);
        const auto names = FileIO::names(folder);
        if (!names) continue;
        for (const std::string& entry : *names) {
            if (entry != "Default" && !entry.starts_with("Profile ")) continue;
            const std::string file = folder + "/" + entry + "/Preferences";
            const auto settings = jsonObject(file);
            if (!settings) continue;
            auto add = [&](const char* field, const std::string& value) {
                if (auto domain = Homepage::hijacker(value))
                    out.push_back({std::string(browser.browser), std::string(browser.bundleID), field, value, *domain, file});
            };
            if (const json* page = member(*settings, "homepage"); page && page->is_string())
                add("homepage", page->get<std::string>());
            if (const json* session = member(*settings, "session"); session && session->is_object())
                for (const std::string& url : textList(*session, "startup_urls")) add("startup", url);
            if (const json* provider = member(*settings, "default_search_provider_data"); provider && provider->is_object())
                if (const json* data = member(*provider, "template_url_data"); data && data->is_object())
                    if (const json* url = member(*data, "url"); url && url->is_string())
                        add("search", url->get<std::string>());
        }
    }
}

// Every entry under Profiles is tried, and one without a readable UTF-8 prefs.js is skipped. Each
// line that names the home-page preference is a candidate.
void firefox(std::vector<HomepageFinding>& out, const std::string& library) {
    const std::string folder = library + "/Application Support/Firefox/Profiles";
    const auto names = FileIO::names(folder);
    if (!names) return;
    for (const std::string& entry : *names) {
        const std::string file = folder + "/" + entry + "/prefs.js";
        const auto text = utf8Text(file);
        if (!text) continue;
        for (std::string_view line : Text::pieces(*text, '\n')) {
            if (line.find(firefoxPreference) == std::string_view::npos) continue;
            const auto address = firefoxHomepage(line);
            if (!address) continue;
            if (auto domain = Homepage::hijacker(*address))
                out.push_back({std::string(firefoxBrowser), std::string(firefoxBundle), "homepage", *address, *domain, file});
        }
    }
}

// A folder only this user can enter, removed with what it holds when done:
// the copy must not sit under a name anyone could have placed first.
class PrivateFolder {
public:
    // mkdtemp creates the folder with owner-only permissions under a fresh name. On failure path_
    // stays empty, which callers test and the destructor skips.
    explicit PrivateFolder(const fs::path& parent) {
        std::string pattern = (parent / "vima-backup-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~PrivateFolder() {
        if (!path_.empty()) FileIO::removeItem(path_);
    }
    // Not copyable, so exactly one owner removes the folder.
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// O_EXCL with O_NOFOLLOW refuses an existing name or a symbolic link in its place, and mode 0600
// keeps the copy private. Short writes are resumed, while a write of zero or an error fails the
// copy.
bool copyNew(const std::string& from, const fs::path& to) {
    const auto bytes = FileIO::read(from);
    if (!bytes) return false;
    UniqueFd fd(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.fd < 0) return false;
    std::string_view rest = *bytes;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd.fd, rest.data(), rest.size());
        if (written <= 0) return false;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    // On the disk before the file it backs up is rewritten.
    return ::fsync(fd.fd) == 0;
}

// Drops every line that holds both the preference name and the address found by the scan, then
// rejoins the rest with newlines so the file keeps its shape.
bool fixFirefox(const HomepageFinding& finding) {
    const auto text = utf8Text(finding.file);
    if (!text) return false;
    std::string kept;
    bool dropped = false;
    bool first = true;
    for (std::string_view line : allLines(*text)) {
        if (line.find(firefoxPreference) != std::string_view::npos && line.find(finding.value) != std::string_view::npos) {
            dropped = true;
            continue;
        }
        if (!first) kept += '\n';
        kept += line;
        first = false;
    }
    // The user changed the line since the scan: there is nothing to repair.
    if (!dropped) return false;
    return FileIO::writeAtomically(finding.file, kept, false);
}

// A JSON text read only far enough to know where its members and elements
// lie, so that a repair replaces the bytes of what it means to change and
// keeps every other byte: numbers beyond a double's range, duplicate keys,
// spacing and key order stay as the browser wrote them. The text has been
// checked to be JSON before it is scanned.
class JsonSpans {
public:
    struct Member {
        std::size_t keyStart, valueStart, valueEnd;
        std::string key;
    };
    struct Element {
        std::size_t start, end;
    };

    // Offsets index into the caller's string and go stale after any edit. After each change, spans
    // must be read again through members() or elements(), as fixChromium does.
    explicit JsonSpans(std::string& text) : t_(text) {}

    // Where the top-level object opens.
    std::optional<std::size_t> root() const {
        // A leading UTF-8 byte-order mark is stepped over before looking for the opening brace.
        std::size_t at = t_.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        at = space(at);
        if (at >= t_.size() || t_[at] != '{') return std::nullopt;
        return at;
    }

    // Walks the members from just after the opening brace: key string, colon, value, then a comma
    // or the end. It stops at the first member that does not begin with a quote, such as the
    // closing brace. A key whose escapes cannot be read gets an empty name.
    std::vector<Member> members(std::size_t object) const {
        std::vector<Member> out;
        std::size_t at = space(object + 1);
        while (at < t_.size() && t_[at] == '"') {
            const std::size_t keyEnd = end(at);
            const std::size_t valueStart = space(space(keyEnd) + 1);
            const std::size_t valueEnd = end(valueStart);
            out.push_back({at, valueStart, valueEnd, text(at, keyEnd).value_or("")});
            at = space(valueEnd);
            if (at >= t_.size() || t_[at] != ',') break;
            at = space(at + 1);
        }
        return out;
    }

    // Stops at the closing bracket, or when no comma follows an element.
    std::vector<Element> elements(std::size_t array) const {
        std::vector<Element> out;
        std::size_t at = space(array + 1);
        while (at < t_.size() && t_[at] != ']') {
            const std::size_t valueEnd = end(at);
            out.push_back({at, valueEnd});
            at = space(valueEnd);
            if (at >= t_.size() || t_[at] != ',') break;
            at = space(at + 1);
        }
        return out;
    }

    // The value's first character gives its type: a quote for a string, a brace for an object, a
    // bracket for an array, and the null character past the end.
    char kind(std::size_t value) const { return value < t_.size() ? t_[value] : '\0'; }

    // The text of a string value, its escapes read.
    std::optional<std::string> text(std::size_t start, std::size_t stop) const {
        // Parses just that span without exceptions, so a key written with escapes compares equal
        // to its plain spelling. Anything that is not a string gives nothing.
        if (kind(start) != '"') return std::nullopt;
        const json value = json::parse(std::string_view(t_).substr(start, stop - start), nullptr, false);
        if (!value.is_string()) return std::nullopt;
        return value.get<std::string>();
    }

    // Takes out one of a list of spans together with one of its commas.
    template <class Span>
    void remove(const std::vector<Span>& spans, std::size_t i, std::size_t (*start)(const Span&),
                std::size_t (*stop)(const Span&)) {
        // For [a, b, c], removing b erases from b's start to c's start, leaving [a, c]. Removing c
        // erases from b's end to c's end, leaving [a, b]. Removing a lone element leaves [].
        if (spans.size() == 1) t_.erase(start(spans[i]), stop(spans[i]) - start(spans[i]));
        else if (i + 1 < spans.size()) t_.erase(start(spans[i]), start(spans[i + 1]) - start(spans[i]));
        else t_.erase(stop(spans[i - 1]), stop(spans[i]) - stop(spans[i - 1]));
    }

    void removeMember(std::size_t object, std::size_t i) {
        remove<Member>(members(object), i, [](const Member& m) { return m.keyStart; },
                       [](const Member& m) { return m.valueEnd; });
    }

    void removeElement(std::size_t array, std::size_t i) {
        remove<Element>(elements(array), i, [](const Element& e) { return e.start; },
                        [](const Element& e) { return e.end; });
    }

    // Gives every member named `key` the value `value`; adds one at the end,
    // spaced like the member before it, when there is none.
    void set(std::size_t object, const std::string& key, std::string_view value) {
        // Replacements run from the last member back, so each edit leaves the earlier offsets
        // valid.
        const auto all = members(object);
        bool found = false;
        for (auto m = all.rbegin(); m != all.rend(); ++m) {
            if (m->key != key) continue;
            found = true;
            t_.replace(m->valueStart, m->valueEnd - m->valueStart, value);
        }
        if (found) return;
        // dump() adds the quotes and escapes the key.
        const std::string name = json(key).dump();
        if (all.empty()) {
            // In an empty object the new member goes right after the brace, with no spacing.
            t_.insert(object + 1, name + ":" + std::string(value));
            return;
        }
        const Member& last = all.back();
        // With members a and b on indented lines, adding c copies the gap after the comma before b
        // and b's colon spacing, and inserts a comma, that gap, "c", the colon and the value after
        // b's value. With a single member, the gap is the space after the opening brace.
        const std::size_t before = all.size() > 1 ? space(all[all.size() - 2].valueEnd) + 1 : object + 1;
        const std::size_t keyEnd = end(last.keyStart);
        const std::string gap = t_.substr(before, last.keyStart - before);
        const std::string colon = t_.substr(keyEnd, last.valueStart - keyEnd);
        t_.insert(last.valueEnd, "," + gap + name + colon + std::string(value));
    }

private:
    // Only the four JSON whitespace characters count.
    std::size_t space(std::size_t at) const {
        while (at < t_.size() && (t_[at] == ' ' || t_[at] == '\t' || t_[at] == '\n' || t_[at] == '\r')) ++at;
        return at;
    }

    // Just past the value that starts at `at`.
    std::size_t end(std::size_t at) const {
        if (at >= t_.size()) return t_.size();
        if (t_[at] == '"') {
            for (++at; at < t_.size() && t_[at] != '"'; ++at)
                if (t_[at] == '\\') ++at;
            return std::min(at + 1, t_.size());
        }
        if (t_[at] == '{' || t_[at] == '[') {
            std::size_t depth = 0;
            for (; at < t_.size(); ++at) {
                const char c = t_[at];
                if (c == '"') at = end(at) - 1;
                else if (c == '{' || c == '[') ++depth;
                else if ((c == '}' || c == ']') && --depth == 0) return at + 1;
            }
            return t_.size();
        }
        while (at < t_.size() && std::string_view(",]} \t\n\r").find(t_[at]) == std::string_view::npos) ++at;
        return at;
    }

    std::string& t_;
};

// The file is parsed in full first because JsonSpans assumes well-formed JSON. The edits are then
// made on the original bytes, not on the parsed copy.
bool fixChromium(const HomepageFinding& finding) {
    const auto original = FileIO::read(finding.file);
    json checked;
    if (!original || !JsonFile::parse(*original, checked) || !checked.is_object()) return false;
    std::string text = *original;
    JsonSpans spans(text);
    const std::size_t root = *spans.root();
    // Every copy of a duplicated key goes: a browser reads one of them, and
    // any of them may be the hijacker's.
    auto removeAll = [&](const std::string& key) {
        // Each removal shifts offsets, so the members are read again after every one, until a pass
        // no longer finds the key.
        for (bool again = true; again;) {
            again = false;
            const auto members = spans.members(root);
            for (std::size_t i = 0; i < members.size() && !again; ++i)
                if (members[i].key == key) {
                    spans.removeMember(root, i);
                    again = true;
                }
        }
    };
    if (finding.field == "homepage") {
        removeAll("homepage");
        // With every homepage member gone, the browser is told to open the New Tab page instead.
        spans.set(root, "homepage_is_newtabpage", "true");
    } else if (finding.field == "startup") {
        bool dropped = false;
        // Visits every top-level session object, duplicates included, and every startup_urls array
        // in each. Members are read again each round because removals move the text.
        for (std::size_t m = 0;; ++m) {
            const auto top = spans.members(root);
            if (m >= top.size()) break;
            if (top[m].key != "session" || spans.kind(top[m].valueStart) != '{') continue;
            const std::size_t session = top[m].valueStart;
            bool here = false;
            for (std::size_t n = 0;; ++n) {
                const auto inner = spans.members(session);
                if (n >= inner.size()) break;
                if (inner[n].key != "startup_urls" || spans.kind(inner[n].valueStart) != '[') continue;
                const std::size_t urls = inner[n].valueStart;
                for (bool again = true; again;) {
                    again = false;
                    const auto all = spans.elements(urls);
                    for (std::size_t i = 0; i < all.size() && !again; ++i)
                        if (spans.text(all[i].start, all[i].end) == finding.value) {
                            spans.removeElement(urls, i);
                            here = again = true;
                        }
                }
            }
            // Only a session that lost an entry gets restore_on_startup set to the New Tab choice.
            if (here) spans.set(session, "restore_on_startup", std::to_string(restoreNewTab));
            dropped = dropped || here;
        }
        // The user changed the list since the scan: there is nothing to repair.
        if (!dropped) return false;
    } else {
        // The whole search-provider record is removed, every copy of it.
        removeAll("default_search_provider_data");
    }
    // If the homepage is already gone and homepage_is_newtabpage is already true, the bytes stay
    // the same, so nothing is written and the repair returns false.
    if (text == *original) return false;
    return FileIO::writeAtomically(finding.file, text, false);
}

}  // namespace

namespace Homepage {

std::optional<std::string> host(std::string_view address) {
    std::string url = address.find("://") != std::string_view::npos ? std::string(address) : "https://" + std::string(address);
    const CurlCalls* curl = curlCalls();
    if (!curl) return std::nullopt;
    const CurlUrl handle = parsedUrl(*curl, url, CURLU_NON_SUPPORT_SCHEME);
    if (!handle) return std::nullopt;
    const std::optional<std::string> part = urlPart(*curl, handle.get(), CURLUPART_HOST);
    if (!part) return std::nullopt;
    std::string name = Text::lowercased(*part);
    if (name.empty()) return std::nullopt;
    return name;
}

std::optional<std::string> hijacker(std::string_view address) {
    const auto name = host(address);
    if (!name) return std::nullopt;
    return HijackDomains::match(*name);
}

// Findings come in Safari, then Chromium, then Firefox order, and a file that cannot be read is
// passed over.
std::vector<HomepageFinding> scan(const fs::path& home) {
    const std::string library = (home / "Library").string();
    std::vector<HomepageFinding> out;
    safari(out, library);
    chromium(out, library);
    firefox(out, library);
    return out;
}

// Captures home by value. The backup counts as kept only when the move to the Trash reports
// success.
Keep trashKeeper(const fs::path& home) {
    return [home](const fs::path& backup) { return Trash::moveToTrash(backup, home).ok(); };
}

// Order matters: the backup is copied and kept before the file is touched, and any failure up to
// that point returns false with the file unchanged.
bool fix(const HomepageFinding& finding, const Keep& keep, const Environment::RunnerFor& runnerFor,
         const fs::path& scratch) {
    const std::string fileName = fs::path(finding.file).filename().string();
    // A path whose last part is empty, . or .. names no file to back up.
    if (fileName.empty() || fileName == "." || fileName == "..") return false;
    const PrivateFolder folder(scratch);
    if (folder.path().empty()) return false;
    // The name is built from the browser, the file's name and the suffix, inside the private
    // folder, so no other user can have put a file there first.
    const fs::path backup = folder.path() / (finding.browser + " " + fileName + std::string(backupSuffix));
    if (!copyNew(finding.file, backup) || !keep(backup)) return false;

    if (finding.browser == safariBrowser) {
        std::string domain = finding.file;
        // defaults takes the plist's path without .plist as its domain, and writing an empty
        // string to HomePage clears the hijacked page. Success is the tool's exit status 0.
        if (domain.ends_with(".plist")) domain.resize(domain.size() - 6);
        return runnerFor(defaultsTimeout, nullptr)->run(defaultsTool, {"write", domain, "HomePage", "-string", ""})
                   .status == 0;
    }
    if (finding.browser == firefoxBrowser) return fixFirefox(finding);
    return fixChromium(finding);
}

}  // namespace Homepage
