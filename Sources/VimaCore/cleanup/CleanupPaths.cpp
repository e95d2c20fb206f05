/*
 * Turns the bundled cleanup-paths.json into CleanupPaths: lists of rules per category under
 * "ours", and under "macCleanupPy" a commit, rows per module and the rows adopted from them.
 * decode first runs PlainReader, a one-pass reader that accepts only a narrow form and throws
 * NotPlain at anything else; then the text is parsed with nlohmann::json and walked by checked
 * decoders that throw DecodeError carrying the faulty location built by Where. bundled keeps one
 * decoded copy per resource folder behind a mutex and ends the process when the file cannot be
 * read or decoded. homeRelative and Upstream::usable vet "~/" paths before use.
 */
#include "cleanup/CleanupPaths.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/FileIO.h"
#include "base/Text.h"
#include "platform/Bundle.h"

namespace {

using nlohmann::json;

constexpr std::string_view fileName = "cleanup-paths.json";
// Wildcard characters; homeRelative refuses any path containing one.
constexpr std::string_view forbiddenCharacters = "*?[]{}";

// Thrown inside this file only: decode() turns it into its error text.
struct DecodeError {
    std::string message;
};

// Where a value sits in the document ("ours.caches[3].path"), spelled out
// only when it is wrong: the shipped file decodes without building one.
struct Where {
    // Each node points to the one it was made from, so a chain must not outlive its parents: built
    // inside one call's arguments it lives to the end of that expression.
    const Where* parent = nullptr;
    std::string_view key;
    std::size_t index = 0;
    bool isIndex = false;

    Where operator/(std::string_view name) const { return Where{this, name}; }
    Where operator[](std::size_t i) const { return Where{this, {}, i, true}; }

    std::string text() const {
        // The top node has no parent and an empty key, so a path starts without a leading dot: top
        // / "ours" / "caches" [3] / "path" reads "ours.caches[3].path".
        if (!parent) return std::string(key);
        std::string above = parent->text();
        if (isIndex) return above + "[" + std::to_string(index) + "]";
        return above.empty() ? std::string(key) : above + "." + std::string(key);
    }
};

[[noreturn]] void fail(const Where& where, const std::string& what) {
    const std::string at = where.text();
    // A fault at the top itself, such as a document that is not an object, reads "document:
    // expected an object".
    throw DecodeError{(at.empty() ? std::string("document") : at) + ": " + what};
}

const json& field(const json& object, const char* key, const Where& where) {
    auto it = object.find(key);
    // A key written as null counts as missing here, so a required key cannot be nulled out.
    if (it == object.end() || it->is_null()) fail(where, std::string("missing key \"") + key + "\"");
    return *it;
}

// An optional key written as null counts as absent.
const json* optionalField(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

const json& object(const json& value, const Where& where) {
    if (!value.is_object()) fail(where, "expected an object");
    return value;
}

const json& array(const json& value, const Where& where) {
    if (!value.is_array()) fail(where, "expected a list");
    return value;
}

std::string text(const json& value, const Where& where) {
    if (!value.is_string()) fail(where, "expected a text");
    return value.get<std::string>();
}

template <typename T, typename Decode>
std::vector<T> listOf(const json& value, const Where& where, Decode decode) {
    std::vector<T> result;
    const json& list = array(value, where);
    result.reserve(list.size());
    // Each element carries its index, so a fault names e.g. "ours.caches[2]" rather than just the
    // list.
    for (std::size_t i = 0; i < list.size(); ++i) result.push_back(decode(list[i], where[i]));
    return result;
}

std::vector<std::string> texts(const json* value, const Where& where) {
    if (!value) return {};
    // An absent list decodes as empty.
    return listOf<std::string>(*value, where, text);
}

CleanupPaths::Rule rule(const json& value, const Where& where) {
    object(value, where);
    CleanupPaths::Rule r;
    r.path = text(field(value, "path", where), where / "path");
    if (const json* rows = optionalField(value, "rows")) r.rows = text(*rows, where / "rows");
    if (const json* kind = optionalField(value, "kind")) {
        std::string raw = text(*kind, where / "kind");
        // A kind text that names no LeftoverKind is an error, not an empty kind.
        r.kind = leftoverKind(raw);
        if (!r.kind) fail(where / "kind", "\"" + raw + "\" is not a kind of item");
    }
    if (const json* tick = optionalField(value, "tick")) {
        if (!tick->is_boolean()) fail(where / "tick", "expected true or false");
        r.tick = tick->get<bool>();
    }
    r.label = texts(optionalField(value, "label"), where / "label");
    // group, unlike label and note, is required: field fails when it is missing or null.
    r.group = texts(&field(value, "group", where), where / "group");
    r.note = texts(optionalField(value, "note"), where / "note");
    return r;
}

CleanupPaths::Upstream::Adopted adopted(const json& value, const Where& where) {
    object(value, where);
    CleanupPaths::Upstream::Adopted a;
    a.module = text(field(value, "module", where), where / "module");
    a.path = text(field(value, "path", where), where / "path");
    a.group = text(field(value, "group", where), where / "group");
    a.category = text(field(value, "category", where), where / "category");
    return a;
}

CleanupPaths::Upstream upstream(const json& value, const Where& where) {
    object(value, where);
    CleanupPaths::Upstream u;
    u.commit = text(field(value, "commit", where), where / "commit");
    const Where atModules = where / "modules";
    const json& modules = object(field(value, "modules", where), atModules);
    for (const auto& [name, rows] : modules.items()) {
        // Each module name maps to its rows, each of which must be an object with a text path.
        u.modules[name] = listOf<CleanupPaths::Upstream::Row>(
            rows, atModules / name, [](const json& row, const Where& at) {
                object(row, at);
                return CleanupPaths::Upstream::Row{text(field(row, "path", at), at / "path")};
            });
    }
    u.adopted = listOf<CleanupPaths::Upstream::Adopted>(field(value, "adopted", where), where / "adopted", adopted);
    return u;
}

CleanupPaths document(const json& value) {
    const Where top;
    object(value, top);
    CleanupPaths paths;
    const Where atOurs = top / "ours";
    const json& ours = object(field(value, "ours", top), atOurs);
    for (const auto& [category, rules] : ours.items()) {
        paths.ours[category] = listOf<CleanupPaths::Rule>(rules, atOurs / category, rule);
    }
    // Both "ours" and "macCleanupPy" are required; other top-level keys are ignored here, while
    // PlainReader refuses them.
    paths.macCleanupPy = upstream(field(value, "macCleanupPy", top), top / "macCleanupPy");
    return paths;
}

// The rule file in the plain form it ships in: objects, lists, texts without
// escapes, true and false, and no keys but the format's, each once. Read in
// one pass straight into the rules, without the whole document built first,
// which took most of a short run's start. Anything else, any error above all,
// is left to the full decoding, which gives the same rules or the error.
class PlainReader {
public:
    explicit PlainReader(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

    CleanupPaths document() {
        CleanupPaths paths;
        // Each top-level key is taken once; a second "ours" or any other key gives up on the plain
        // reading.
        bool ours = false, upstream = false;
        members([&](std::string_view key) {
            if (key == "ours" && !ours) {
                ours = true;
                members([&](std::string_view category) {
                    // A repeated category throws instead of merging or replacing, leaving
                    // duplicates to the full decoding.
                    const auto added = paths.ours.try_emplace(std::string(category));
                    if (!added.second) throw NotPlain{};
                    std::vector<CleanupPaths::Rule>& rules = added.first->second;
                    items([&] { rules.push_back(rule()); });
                });
            } else if (key == "macCleanupPy" && !upstream) {
                upstream = true;
                paths.macCleanupPy = this->upstream();
            } else {
                throw NotPlain{};
            }
        });
        skipSpace();
        // Both keys must have appeared, and only white space may follow the closing brace.
        if (!ours || !upstream || at_ != end_) throw NotPlain{};
        return paths;
    }

    // Thrown when the text is not in the plain form.
    struct NotPlain {};

private:
    const char* at_;
    const char* end_;

    // Which of `names` a key is, each allowed once as `seen` records.
    template <std::size_t N>
    static std::size_t once(std::string_view key, const std::array<std::string_view, N>& names, unsigned& seen) {
        for (std::size_t i = 0; i < N; ++i) {
            if (key != names[i]) continue;
            if (seen & (1u << i)) break;
            seen |= 1u << i;
            return i;
        }
        throw NotPlain{};
    }

    CleanupPaths::Rule rule() {
        static constexpr std::array<std::string_view, 7> names = {"path", "rows",  "kind", "tick",
                                                                   "label", "group", "note"};
        CleanupPaths::Rule r;
        unsigned seen = 0;
        members([&](std::string_view key) {
            switch (once(key, names, seen)) {
            case 0: r.path = text(); break;
            case 1: r.rows = text(); break;
            case 2:
                r.kind = leftoverKind(textView());
                if (!r.kind) throw NotPlain{};
                break;
            case 3: r.tick = boolean(); break;
            case 4: r.label = texts(); break;
            case 5: r.group = texts(); break;
            default: r.note = texts(); break;
            }
        });
        // path is bit 0 and group bit 5: both required, as in the full decoding.
        if ((seen & 1u) == 0 || (seen & (1u << 5)) == 0) throw NotPlain{};
        return r;
    }

    CleanupPaths::Upstream upstream() {
        static constexpr std::array<std::string_view, 3> names = {"commit", "modules", "adopted"};
        CleanupPaths::Upstream u;
        unsigned seen = 0;
        members([&](std::string_view key) {
            switch (once(key, names, seen)) {
            case 0: u.commit = text(); break;
            case 1:
                members([&](std::string_view name) {
                    const auto added = u.modules.try_emplace(std::string(name));
                    if (!added.second) throw NotPlain{};
                    std::vector<CleanupPaths::Upstream::Row>& rows = added.first->second;
                    items([&] {
                        static constexpr std::array<std::string_view, 1> rowNames = {"path"};
                        unsigned rowSeen = 0;
                        CleanupPaths::Upstream::Row row;
                        members([&](std::string_view rowKey) {
                            // Called for its check only: any key but "path", or "path" twice,
                            // throws.
                            once(rowKey, rowNames, rowSeen);
                            row.path = text();
                        });
                        if (rowSeen != 1u) throw NotPlain{};
                        rows.push_back(std::move(row));
                    });
                });
                break;
            default:
                items([&] { u.adopted.push_back(adopted()); });
                break;
            }
        });
        // 7 is bits 0 to 2: commit, modules and adopted all present.
        if (seen != 7u) throw NotPlain{};
        return u;
    }

    CleanupPaths::Upstream::Adopted adopted() {
        static constexpr std::array<std::string_view, 4> names = {"module", "path", "group", "category"};
        CleanupPaths::Upstream::Adopted a;
        std::string* fields[] = {&a.module, &a.path, &a.group, &a.category};
        unsigned seen = 0;
        // The index once returns picks the field the text goes into, in the order of names.
        members([&](std::string_view key) { *fields[once(key, names, seen)] = text(); });
        // 15 is bits 0 to 3: all four keys present.
        if (seen != 15u) throw NotPlain{};
        return a;
    }

    // Only the four JSON white space characters are skipped.
    void skipSpace() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
    }

    // The next character after white space, which must be `c`.
    void expect(char c) {
        skipSpace();
        if (at_ == end_ || *at_ != c) throw NotPlain{};
        ++at_;
    }

    // Whether the next character after white space is `c`; taken when it is.
    bool take(char c) {
        skipSpace();
        if (at_ == end_ || *at_ != c) return false;
        ++at_;
        return true;
    }

    // Calls each(key) at every member's value.
    template <typename Each>
    void members(Each each) {
        expect('{');
        // An empty object calls nothing; after a comma textView demands a key, so a trailing comma
        // as in {"a":"b",} throws.
        if (take('}')) return;
        do {
            const std::string_view key = textView();
            expect(':');
            each(key);
        } while (take(','));
        expect('}');
    }

    // Calls each() at every element.
    template <typename Each>
    void items(Each each) {
        expect('[');
        if (take(']')) return;
        // As with members, "[]" is allowed and a trailing comma throws, since each() then meets
        // ']'.
        do each();
        while (take(','));
        expect(']');
    }

    // A text as it stands in the file: no escapes, no control characters,
    // and well-formed UTF-8, as the full decoding requires.
    std::string_view textView() {
        expect('"');
        // The first quote closes the text: a backslash is refused below, so no escaped quote can
        // stand inside it.
        const auto* close = static_cast<const char*>(std::memchr(at_, '"', static_cast<std::size_t>(end_ - at_)));
        if (!close) throw NotPlain{};
        const std::string_view text(at_, static_cast<std::size_t>(close - at_));
        at_ = close + 1;
        // One pass without branches, which the compiler makes vector code of.
        unsigned char odd = 0, bits = 0;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            // odd gathers control bytes and backslashes; bits ORs all bytes, so its high bit shows
            // whether any byte is non-ASCII.
            odd |= static_cast<unsigned char>((byte < 0x20) | (byte == '\\'));
            bits |= byte;
        }
        // The UTF-8 check runs only for texts with a non-ASCII byte; "Caches" skips it.
        if (odd != 0 || ((bits & 0x80) != 0 && !Text::wellFormedUtf8(text))) throw NotPlain{};
        return text;
    }

    std::string text() { return std::string(textView()); }

    std::vector<std::string> texts() {
        std::vector<std::string> list;
        items([&] { list.push_back(text()); });
        return list;
    }

    bool boolean() {
        skipSpace();
        for (const std::string_view word : {std::string_view("true"), std::string_view("false")}) {
            // Only the word itself is taken; "truex" leaves "x", which the next expect or take
            // rejects.
            if (static_cast<std::size_t>(end_ - at_) >= word.size() && std::string_view(at_, word.size()) == word) {
                at_ += word.size();
                return word == "true";
            }
        }
        throw NotPlain{};
    }
};

[[noreturn]] void fatal(const std::string& message) {
    // Prints the file name and message to standard error, then aborts; it does not return.
    std::fprintf(stderr, "Fatal error: %s: %s\n", std::string(fileName).c_str(), message.c_str());
    std::abort();
}

CleanupPaths load(const std::filesystem::path& resources) {
    const auto file = resources / fileName;
    auto contents = FileIO::read(file);
    // A missing or unreadable file and an undecodable one both end the process.
    if (!contents) fatal("cannot read " + file.string());
    std::string error;
    auto paths = CleanupPaths::decode(*contents, error);
    if (!paths) fatal(error);
    return std::move(*paths);
}

}  // namespace

std::optional<CleanupPaths> CleanupPaths::decode(std::string_view text, std::string& error) {
    try {
        // The plain reading gives the rules directly; any NotPlain falls through to the full
        // decoding below.
        return PlainReader(text).document();
    } catch (const PlainReader::NotPlain&) {
    }
    // With exceptions off, invalid JSON comes back as a discarded value instead of throwing.
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        error = "document: not valid JSON";
        return std::nullopt;
    }
    try {
        return document(value);
    } catch (const DecodeError& e) {
        // error is written only on failure; on success it is left as the caller passed it.
        error = e.message;
        return std::nullopt;
    }
}

const CleanupPaths& CleanupPaths::bundled() { return bundled(Bundle::resourceDirectory()); }

const CleanupPaths& CleanupPaths::bundled(const std::filesystem::path& resources) {
    // The first readers of a folder wait for its one load; a loaded file
    // stays where it is for the run.
    static std::mutex lock;
    static std::map<std::filesystem::path, CleanupPaths> loaded;
    std::lock_guard guard(lock);
    auto it = loaded.find(resources);
    // std::map does not move elements on later inserts, which is what lets each caller keep the
    // returned reference.
    if (it == loaded.end()) it = loaded.emplace(resources, load(resources)).first;
    return it->second;
}

std::optional<CleanupPaths::HomeRelative> CleanupPaths::homeRelative(std::string_view path) {
    if (!path.starts_with("~/")) return std::nullopt;
    std::string rel(path.substr(2));
    bool children = false;
    // Before the slashes go: "~/a/*/" keeps its "*" and so fails below.
    if (rel.ends_with("/*")) {
        rel.resize(rel.size() - 2);
        children = true;
    }
    while (rel.ends_with('/')) rel.pop_back();
    if (rel.empty()) return std::nullopt;
    if (rel.find_first_of(forbiddenCharacters) != std::string::npos) return std::nullopt;
    std::size_t start = 0;
    // Splits at each slash; the `<=` lets the last piece after the final slash be checked, and an
    // empty piece from "a//b" passes.
    while (start <= rel.size()) {
        std::size_t end = rel.find('/', start);
        if (end == std::string::npos) end = rel.size();
        std::string_view piece(rel.data() + start, end - start);
        if (piece == ".." || piece == ".") return std::nullopt;
        start = end + 1;
    }
    return HomeRelative{rel, children};
}

std::vector<CleanupPaths::Upstream::Adopted> CleanupPaths::Upstream::usable() const {
    std::vector<Adopted> result;
    for (const auto& entry : adopted) {
        auto module = modules.find(entry.module);
        if (module == modules.end()) continue;
        bool listed = false;
        // An adopted entry counts only when its path is one of its module's rows, word for word.
        for (const auto& row : module->second) listed = listed || row.path == entry.path;
        // Also dropped when homeRelative rejects its path, e.g. one outside "~/" or with a
        // wildcard.
        if (listed && homeRelative(entry.path)) result.push_back(entry);
    }
    return result;
}
