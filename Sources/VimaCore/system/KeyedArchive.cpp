/*
 * Reads NSKeyedArchiver property lists. parse checks the archiver marker, keeps $top and moves
 * $objects in; the accessors then follow UID references into the objects, recognising arrays,
 * sets, dictionaries, strings and NSURL by their $class name. Callers bracket each step into a
 * referenced object with enter and leave: enter tracks the current chain of references to refuse
 * cycles and caps depth and total entries, while counted caps the total text handed out. Any
 * refusal sets broken, which sticks and makes later enters and string reads fail. ArchivedUrl
 * resolves a relative URL against its base with a small splitter and dot-segment removal, then
 * percent-decodes the path.
 */
#include "system/KeyedArchive.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/Text.h"

namespace {

using Kind = PlistValue::Kind;

// Sets are read like arrays, in the order stored in NS.objects.
constexpr std::array<std::string_view, 6> arrayClasses = {
    "NSArray", "NSMutableArray", "NSSet", "NSMutableSet", "NSOrderedSet", "NSMutableOrderedSet",
};
constexpr std::array<std::string_view, 2> dictionaryClasses = {"NSDictionary", "NSMutableDictionary"};
constexpr std::array<std::string_view, 2> stringClasses = {"NSString", "NSMutableString"};

// An absent class name never matches.
template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, const std::optional<std::string>& name) {
    return name && std::find(names.begin(), names.end(), *name) != names.end();
}

// The parts of a URL text that resolution and paths need.
struct UrlParts {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::string rest;  // query and fragment, as written

    std::string text() const {
        std::string out;
        if (scheme) out += *scheme + ":";
        if (authority) out += "//" + *authority;
        return out + path + rest;
    }
};

UrlParts split(std::string_view text) {
    UrlParts parts;
    std::size_t colon = text.find(':');
    std::size_t stop = text.find_first_of("/?#");
    if (colon != std::string_view::npos && colon > 0 && (stop == std::string_view::npos || colon < stop) &&
        std::isalpha(static_cast<unsigned char>(text[0]))) {
        bool valid = std::all_of(text.begin(), text.begin() + colon, [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
        if (valid) {
            parts.scheme = std::string(text.substr(0, colon));
            text.remove_prefix(colon + 1);
        }
    }
    if (text.substr(0, 2) == "//") {
        text.remove_prefix(2);
        std::size_t end = text.find_first_of("/?#");
        parts.authority = std::string(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    }
    std::size_t end = text.find_first_of("?#");
    parts.path = std::string(text.substr(0, end));
    if (end != std::string_view::npos) parts.rest = std::string(text.substr(end));
    return parts;
}

// "/a/b/.." gives "/a/": the ".." drops "b" and, being last, leaves a trailing slash.
std::string removeDotSegments(const std::string& path) {
    std::vector<std::string> out;
    bool absolute = !path.empty() && path[0] == '/';
    bool trailing = false;
    std::size_t start = absolute ? 1 : 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        trailing = segment == "." || segment == "..";
        if (segment == "..") {
            // A ".." above the root is dropped: "/../x" gives "/x".
            if (!out.empty()) out.pop_back();
        } else if (segment != ".") {
            out.push_back(segment);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string joined = absolute ? "/" : "";
    for (std::size_t i = 0; i < out.size(); ++i) joined += (i ? "/" : "") + out[i];
    if (trailing && !joined.empty() && joined.back() != '/') joined += '/';
    return joined;
}

std::string resolve(const std::string& relative, const std::string& base) {
    UrlParts r = split(relative);
    if (r.scheme) {
        r.path = removeDotSegments(r.path);
        return r.text();
    }
    UrlParts b = split(base);
    UrlParts t;
    t.scheme = b.scheme;
    t.rest = r.rest;
    if (r.authority) {
        t.authority = r.authority;
        t.path = removeDotSegments(r.path);
    } else {
        t.authority = b.authority;
        // An empty relative path keeps the base's path and, unless it has its own query or
        // fragment, the base's as well.
        if (r.path.empty()) {
            t.path = b.path;
            if (r.rest.empty()) t.rest = b.rest;
        } else if (r.path[0] == '/') {
            t.path = removeDotSegments(r.path);
        } else {
            std::string merged;
            if (b.authority && b.path.empty()) merged = "/" + r.path;
            else merged = b.path.substr(0, b.path.rfind('/') + 1) + r.path;
            t.path = removeDotSegments(merged);
        }
    }
    return t.text();
}

// -1 marks a character that is not a hex digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%20" becomes a blank and "%G1" stays as written; "%00" yields a NUL byte, which callers then
// see in the path. Trailing slashes are removed last.
std::string filePath(const std::string& urlText) {
    const std::string& raw = split(urlText).path;
    std::string decoded;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 && hexValue(raw[i + 2]) >= 0) {
            decoded.push_back(static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2])));
            i += 2;
        } else {
            decoded.push_back(raw[i]);
        }
    }
    return std::string(Text::withoutTrailingSlashes(decoded));
}

}  // namespace

// The base is held already resolved, as url() stores the base's own absolute string.
std::string ArchivedUrl::absoluteString() const {
    return base ? resolve(relative, *base) : relative;
}

std::string ArchivedUrl::path() const {
    return filePath(absoluteString());
}

// The path of the relative part alone, without the base.
std::string ArchivedUrl::relativePath() const {
    return filePath(relative);
}

std::optional<KeyedArchive> KeyedArchive::parse(std::string_view bytes) {
    auto root = PropertyList::parse(bytes, nullptr, listLimits);
    // The root must be a dictionary whose "$archiver" is NSKeyedArchiver, with a dictionary $top
    // and an array $objects.
    if (!root || root->stringFor("$archiver") != "NSKeyedArchiver") return std::nullopt;
    // Root keys and items are parallel lists, so the key's position gives the item.
    auto entry = [&](std::string_view key) -> PlistValue* {
        auto at = std::find(root->keys.begin(), root->keys.end(), key);
        return at == root->keys.end() ? nullptr : &root->items[at - root->keys.begin()];
    };
    PlistValue* top = entry("$top");
    PlistValue* objects = entry("$objects");
    if (!top || !top->is(Kind::dictionary) || !objects || !objects->is(Kind::array)) return std::nullopt;
    // Moved, not copied: a large store's objects take hundreds of megabytes.
    return KeyedArchive(std::move(*top), std::move(objects->items));
}

// A reference out of range gives null.
const PlistValue* KeyedArchive::object(Ref ref) const {
    return ref < objects_.size() ? &objects_[ref] : nullptr;
}

// Only a UID that is not negative and lies within the objects counts as a reference.
std::optional<KeyedArchive::Ref> KeyedArchive::reference(const PlistValue& value) const {
    if (!value.is(Kind::uid) || value.integer < 0) return std::nullopt;
    auto ref = static_cast<Ref>(value.integer);
    if (ref >= objects_.size()) return std::nullopt;
    return ref;
}

std::optional<KeyedArchive::Ref> KeyedArchive::top(std::string_view key) const {
    const PlistValue* value = top_.get(key);
    return value ? reference(*value) : std::nullopt;
}

std::optional<std::string> KeyedArchive::className(Ref ref) const {
    const PlistValue* obj = object(ref);
    // A reference that isNull reports, or a non-dictionary object, has no class.
    if (isNull(ref) || !obj || !obj->is(Kind::dictionary)) return std::nullopt;
    const PlistValue* cls = obj->get("$class");
    auto clsRef = cls ? reference(*cls) : std::nullopt;
    const PlistValue* description = clsRef ? object(*clsRef) : nullptr;
    return description ? description->stringFor("$classname") : std::nullopt;
}

const PlistValue* KeyedArchive::field(Ref ref, std::string_view key) const {
    // "$class" is never handed out as a field, so callers cannot follow the class reference as
    // data.
    if (isNull(ref) || key == "$class") return nullptr;
    const PlistValue* obj = object(ref);
    return obj ? obj->get(key) : nullptr;
}

std::optional<KeyedArchive::Ref> KeyedArchive::fieldReference(Ref ref, std::string_view key) const {
    const PlistValue* value = field(ref, key);
    return value ? reference(*value) : std::nullopt;
}

// A plain string object is taken directly; an NSString-class object yields its NS.string by
// reference (entered) or inline, else its NS.bytes. Every text passes through counted.
std::optional<std::string> KeyedArchive::string(Ref ref) {
    const PlistValue* obj = object(ref);
    if (isNull(ref) || !obj) return std::nullopt;
    if (obj->is(Kind::string)) return counted(obj->text);
    if (!among(stringClasses, className(ref))) return std::nullopt;
    if (auto inner = fieldReference(ref, "NS.string")) {
        if (!enter(*inner)) return std::nullopt;
        auto text = string(*inner);
        leave();
        return text;
    }
    if (const PlistValue* text = field(ref, "NS.string"); text && text->is(Kind::string)) return counted(text->text);
    if (const PlistValue* bytes = field(ref, "NS.bytes"); bytes && bytes->is(Kind::data)) return counted(bytes->text);
    return std::nullopt;
}

std::optional<std::string> KeyedArchive::counted(const std::string& text) {
    // The check is written as size > limit − used so that the sum cannot overflow; used only grows
    // after a passed check, so it never exceeds the limit.
    if (broken_ || text.size() > maxTextBytes - textBytes_) {
        broken_ = true;
        return std::nullopt;
    }
    textBytes_ += text.size();
    return text;
}

// One element that is not a reference fails the whole array.
std::optional<std::vector<KeyedArchive::Ref>> KeyedArchive::array(Ref ref) const {
    if (!among(arrayClasses, className(ref))) return std::nullopt;
    const PlistValue* list = field(ref, "NS.objects");
    if (!list || !list->is(Kind::array)) return std::nullopt;
    std::vector<Ref> refs;
    for (const auto& item : list->items) {
        auto r = reference(item);
        if (!r) return std::nullopt;
        refs.push_back(*r);
    }
    return refs;
}

// Keys and values are parallel arrays of equal length, paired in stored order.
std::optional<std::vector<std::pair<KeyedArchive::Ref, KeyedArchive::Ref>>> KeyedArchive::dictionary(Ref ref) const {
    if (!among(dictionaryClasses, className(ref))) return std::nullopt;
    const PlistValue* keys = field(ref, "NS.keys");
    const PlistValue* values = field(ref, "NS.objects");
    if (!keys || !values || !keys->is(Kind::array) || !values->is(Kind::array) ||
        keys->items.size() != values->items.size())
        return std::nullopt;
    std::vector<std::pair<Ref, Ref>> entries;
    for (std::size_t i = 0; i < keys->items.size(); ++i) {
        auto k = reference(keys->items[i]);
        auto v = reference(values->items[i]);
        if (!k || !v) return std::nullopt;
        entries.emplace_back(*k, *v);
    }
    return entries;
}

std::optional<ArchivedUrl> KeyedArchive::url(Ref ref) {
    if (className(ref) != "NSURL") return std::nullopt;
    auto relativeRef = fieldReference(ref, "NS.relative");
    // A URL needs readable relative text; without it the whole URL is absent.
    if (!relativeRef || !enter(*relativeRef)) return std::nullopt;
    auto relative = string(*relativeRef);
    leave();
    if (!relative) return std::nullopt;
    ArchivedUrl out{*relative, std::nullopt};
    auto baseRef = fieldReference(ref, "NS.base");
    // A base that is itself a URL is read recursively and stored as its absolute string; a base
    // that fails makes the whole URL fail.
    if (baseRef && !isNull(*baseRef)) {
        if (!enter(*baseRef)) return std::nullopt;
        auto base = url(*baseRef);
        leave();
        if (!base) return std::nullopt;
        out.base = base->absoluteString();
    }
    return out;
}

bool KeyedArchive::enter(Ref ref) {
    if (broken_) return false;
    // A reference already on the current chain is a cycle; entered_ counts every entry over the
    // archive's life, not only the current depth.
    if (std::find(path_.begin(), path_.end(), ref) != path_.end() || static_cast<int>(path_.size()) >= maxDepth ||
        ++entered_ > maxEntries) {
        broken_ = true;
        return false;
    }
    path_.push_back(ref);
    return true;
}

void KeyedArchive::leave() {
    // Callers call leave only after an enter that succeeded, so the chain mirrors their nesting.
    if (!path_.empty()) path_.pop_back();
}
