#include "foundation/PropertyList.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include <pugixml.hpp>

#include "base/Text.h"
#include "foundation/Iso8601.h"

// Property lists arrive from other programs and other users, so both forms
// are read here with every size, offset and nesting level checked: the
// libplist 2.2 readers recurse without bound, unfold shared objects
// exponentially and abort the process on some malformed dictionaries.

namespace {

using Kind = PlistValue::Kind;

constexpr std::string_view binaryMagic = "bplist00";
constexpr std::size_t trailerBytes = 32;
// Text and data a binary list may unfold into: one shared text referenced
// from many places is copied to each of them.
constexpr std::uint64_t maxUnfoldedBytes = PropertyList::maxFileBytes;
// Dates count from 2001-01-01 UTC.
constexpr std::int64_t referenceDateUnix = 978307200;

std::uint64_t bigEndian(const unsigned char* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// A binary property list: a table of objects, each found through the offset
// table, containers holding indexes into that table.
class BinaryReader {
public:
    explicit BinaryReader(std::string_view bytes)
        : data_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size()) {}

    // Set when read() refused the list for its size or nesting rather than
    // for being malformed.
    bool beyondLimits = false;

    std::optional<PlistValue> read() {
        if (size_ < binaryMagic.size() + trailerBytes) return std::nullopt;
        const unsigned char* trailer = data_ + size_ - trailerBytes;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        count_ = bigEndian(trailer + 8, 8);
        const std::uint64_t top = bigEndian(trailer + 16, 8);
        tableOffset_ = bigEndian(trailer + 24, 8);
        const std::uint64_t tableEnd = size_ - trailerBytes;
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return std::nullopt;
        if (count_ == 0 || top >= count_ || tableOffset_ < binaryMagic.size() || tableOffset_ > tableEnd)
            return std::nullopt;
        if (count_ > (tableEnd - tableOffset_) / offsetSize_) return std::nullopt;
        if (!measure(top)) {
            beyondLimits = beyondLimits_;
            return std::nullopt;
        }
        PlistValue value;
        if (!build(top, value)) return std::nullopt;
        return value;
    }

private:
    mutable bool beyondLimits_ = false;

    struct Object {
        std::uint64_t at = 0;  // first byte after the marker and count
        int type = 0;
        int low = 0;
        std::uint64_t count = 0;
    };

    std::optional<Object> object(std::uint64_t index) const {
        std::uint64_t offset = bigEndian(data_ + tableOffset_ + index * offsetSize_, offsetSize_);
        if (offset < binaryMagic.size() || offset >= tableOffset_) return std::nullopt;
        Object o;
        o.at = offset + 1;
        o.type = data_[offset] >> 4;
        o.low = data_[offset] & 0x0F;
        o.count = static_cast<std::uint64_t>(o.low);
        const bool counted = o.type == 0x4 || o.type == 0x5 || o.type == 0x6 || o.type == 0xA || o.type == 0xC ||
                             o.type == 0xD;
        if (counted && o.low == 0x0F) {
            if (o.at >= tableOffset_ || (data_[o.at] >> 4) != 0x1) return std::nullopt;
            const std::size_t width = std::size_t{1} << (data_[o.at] & 0x0F);
            ++o.at;
            if (width > 8 || width > tableOffset_ - o.at) return std::nullopt;
            o.count = bigEndian(data_ + o.at, width);
            o.at += width;
        }
        return o;
    }

    bool fits(std::uint64_t at, std::uint64_t bytes) const { return at <= tableOffset_ && bytes <= tableOffset_ - at; }

    // The references a container holds (keys first for a dictionary).
    bool references(const Object& o, std::vector<std::uint64_t>& refs) const {
        refs.clear();
        std::uint64_t n = o.count;
        if (o.type == 0xD) {
            if (n > (std::uint64_t{1} << 60)) return false;
            n *= 2;
        }
        if (n > (tableOffset_ - o.at) / refSize_) return false;
        refs.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            std::uint64_t ref = bigEndian(data_ + o.at + i * refSize_, refSize_);
            if (ref >= count_) return false;
            refs.push_back(ref);
        }
        return true;
    }

    static bool isContainer(int type) { return type == 0xA || type == 0xC || type == 0xD; }

    // The bytes a text or data object becomes, at most one past the bound.
    static std::uint64_t textBytes(const Object& o) {
        const std::uint64_t units = std::min(o.count, maxUnfoldedBytes);
        if (o.type == 0x4 || o.type == 0x5) return units;
        // A UTF-16 unit becomes at most three bytes of UTF-8.
        if (o.type == 0x6) return units * 3;
        return 0;
    }

    // Depth-first with one memo per object: each object is measured once,
    // however often it is shared; a reference back into the path being
    // walked is a cycle. Bounds the nesting and the unfolded size, in values
    // and in bytes, so that build() below may recurse.
    bool beyond() const {
        beyondLimits_ = true;
        return false;
    }

    bool measure(std::uint64_t top) const {
        enum : unsigned char { unseen, open, done };
        std::vector<unsigned char> state(count_, unseen);
        std::vector<std::int64_t> unfolded(count_, 0);
        std::vector<std::uint64_t> unfoldedBytes(count_, 0);
        struct Frame {
            std::uint64_t index;
            std::vector<std::uint64_t> refs;
            std::size_t next = 0;
            std::int64_t total = 1;
            std::uint64_t bytes = 0;
        };
        std::vector<Frame> path;
        auto enter = [&](std::uint64_t index) -> bool {
            if (static_cast<int>(path.size()) >= PropertyList::maxDepth) return beyond();
            auto o = object(index);
            if (!o) return false;
            Frame frame{index, {}, 0, 1, textBytes(*o)};
            if (frame.bytes > maxUnfoldedBytes) return beyond();
            if (isContainer(o->type) && !references(*o, frame.refs)) return false;
            state[index] = open;
            path.push_back(std::move(frame));
            return true;
        };
        if (!enter(top)) return false;
        while (!path.empty()) {
            Frame& frame = path.back();
            if (frame.next < frame.refs.size()) {
                std::uint64_t child = frame.refs[frame.next++];
                if (state[child] == open) return false;
                if (state[child] == done) {
                    frame.total += unfolded[child];
                    frame.bytes += unfoldedBytes[child];
                    if (frame.total > PropertyList::maxValues || frame.bytes > maxUnfoldedBytes) return beyond();
                } else if (!enter(child)) {
                    return false;
                }
                continue;
            }
            unfolded[frame.index] = frame.total;
            unfoldedBytes[frame.index] = frame.bytes;
            state[frame.index] = done;
            const std::int64_t total = frame.total;
            const std::uint64_t bytes = frame.bytes;
            path.pop_back();
            if (path.empty()) continue;
            path.back().total += total;
            path.back().bytes += bytes;
            if (path.back().total > PropertyList::maxValues || path.back().bytes > maxUnfoldedBytes) return beyond();
        }
        return true;
    }

    bool build(std::uint64_t index, PlistValue& out) const {
        auto o = object(index);
        if (!o) return false;
        switch (o->type) {
        case 0x0:
            if (o->low != 0x8 && o->low != 0x9) return false;
            out.kind = Kind::boolean;
            out.boolean = o->low == 0x9;
            return true;
        case 0x1: {
            const std::size_t width = std::size_t{1} << o->low;
            if (width > 16 || !fits(o->at, width)) return false;
            // Sixteen-byte integers hold their value in the low eight.
            const std::size_t used = width > 8 ? 8 : width;
            out.kind = Kind::integer;
            out.integer = static_cast<std::int64_t>(bigEndian(data_ + o->at + (width - used), used));
            return true;
        }
        case 0x2:
        case 0x3: {
            const std::size_t width = o->type == 0x3 ? 8 : std::size_t{1} << o->low;
            if ((width != 4 && width != 8) || !fits(o->at, width)) return false;
            std::uint64_t raw = bigEndian(data_ + o->at, width);
            double value = width == 4 ? static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(raw)))
                                      : std::bit_cast<double>(raw);
            out.kind = o->type == 0x3 ? Kind::date : Kind::real;
            out.real = value;
            return true;
        }
        case 0x4:
        case 0x5:
            if (!fits(o->at, o->count)) return false;
            out.kind = o->type == 0x4 ? Kind::data : Kind::string;
            out.text.assign(reinterpret_cast<const char*>(data_ + o->at), o->count);
            return true;
        case 0x6: {
            if (o->count > (tableOffset_ - o->at) / 2) return false;
            out.kind = Kind::string;
            for (std::uint64_t i = 0; i < o->count; ++i) {
                std::uint32_t unit = static_cast<std::uint32_t>(bigEndian(data_ + o->at + 2 * i, 2));
                if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < o->count) {
                    std::uint32_t low = static_cast<std::uint32_t>(bigEndian(data_ + o->at + 2 * (i + 1), 2));
                    if (low >= 0xDC00 && low < 0xE000) {
                        appendUtf8(out.text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                        ++i;
                        continue;
                    }
                }
                appendUtf8(out.text, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
            }
            return true;
        }
        case 0x8: {
            const std::size_t width = static_cast<std::size_t>(o->low) + 1;
            if (width > 8 || !fits(o->at, width)) return false;
            out.kind = Kind::uid;
            out.integer = static_cast<std::int64_t>(bigEndian(data_ + o->at, width));
            return true;
        }
        case 0xA:
        case 0xC:
        case 0xD: {
            std::vector<std::uint64_t> refs;
            if (!references(*o, refs)) return false;
            if (o->type != 0xD) {
                out.kind = Kind::array;
                out.items.resize(refs.size());
                for (std::size_t i = 0; i < refs.size(); ++i)
                    if (!build(refs[i], out.items[i])) return false;
                return true;
            }
            out.kind = Kind::dictionary;
            const std::size_t n = refs.size() / 2;
            out.items.resize(n);
            out.keys.resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                PlistValue key;
                if (!build(refs[i], key) || !key.is(Kind::string)) return false;
                out.keys[i] = std::move(key.text);
                if (!build(refs[n + i], out.items[i])) return false;
            }
            return true;
        }
        default:
            return false;
        }
    }

    const unsigned char* data_;
    std::size_t size_;
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t tableOffset_ = 0;
};

// The white space of XML.
std::string_view trimmed(std::string_view text) { return Text::trimmed(text, " \t\r\n"); }

std::string elementText(const pugi::xml_node& node) {
    std::string text;
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    return text;
}

std::optional<std::int64_t> xmlInteger(std::string_view text) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
        if (digit >= base) return std::nullopt;
        value = value * base + digit;
    }
    return static_cast<std::int64_t>(negative ? ~value + 1 : value);
}

std::optional<std::string> base64(std::string_view text) {
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        int v = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26 : c >= '0' && c <= '9' ? c - '0' + 52
              : c == '+' ? 62 : c == '/' ? 63 : -1;
        if (c == '=' || c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (v < 0) return std::nullopt;
        buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

// Nesting is bounded by the check in readXml().
bool fromXml(const pugi::xml_node& node, PlistValue& out) {
    std::string_view name = node.name();
    if (name == "dict") {
        out.kind = Kind::dictionary;
        pugi::xml_node child = node.first_child();
        auto nextElement = [](pugi::xml_node n) {
            while (n && n.type() != pugi::node_element) n = n.next_sibling();
            return n;
        };
        for (child = nextElement(child); child; child = nextElement(child.next_sibling())) {
            if (std::string_view(child.name()) != "key") return false;
            pugi::xml_node value = nextElement(child.next_sibling());
            if (!value) return false;
            out.keys.push_back(elementText(child));
            out.items.emplace_back();
            if (!fromXml(value, out.items.back())) return false;
            child = value;
        }
        // Keyed archives write a UID as this one-key dictionary.
        if (out.keys.size() == 1 && out.keys[0] == "CF$UID" && out.items[0].is(Kind::integer)) {
            std::int64_t uid = out.items[0].integer;
            out = PlistValue{};
            out.kind = Kind::uid;
            out.integer = uid;
        }
        return true;
    }
    if (name == "array") {
        out.kind = Kind::array;
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            out.items.emplace_back();
            if (!fromXml(child, out.items.back())) return false;
        }
        return true;
    }
    if (name == "string") {
        out.kind = Kind::string;
        out.text = elementText(node);
        return true;
    }
    if (name == "true" || name == "false") {
        out.kind = Kind::boolean;
        out.boolean = name == "true";
        return true;
    }
    if (name == "integer") {
        auto value = xmlInteger(elementText(node));
        if (!value) return false;
        out.kind = Kind::integer;
        out.integer = *value;
        return true;
    }
    if (name == "real") {
        std::string text(trimmed(elementText(node)));
        char* end = nullptr;
        out.kind = Kind::real;
        out.real = std::strtod(text.c_str(), &end);
        return !text.empty() && end && *end == '\0';
    }
    if (name == "date") {
        auto date = parseIso8601(trimmed(elementText(node)));
        if (!date) return false;
        out.kind = Kind::date;
        out.real = static_cast<double>(
                       std::chrono::duration_cast<std::chrono::seconds>(date->time_since_epoch()).count()) -
                   referenceDateUnix;
        return true;
    }
    if (name == "data") {
        auto bytes = base64(elementText(node));
        if (!bytes) return false;
        out.kind = Kind::data;
        out.text = std::move(*bytes);
        return true;
    }
    return false;
}

std::optional<PlistValue> readXml(std::string_view bytes, bool& beyondLimits) {
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size())) return std::nullopt;
    // Measured without recursion first: down to the first child, else
    // across, else back up until a sibling is found.
    std::int64_t values = 0;
    int depth = 0;
    pugi::xml_node node = doc.first_child();
    while (node) {
        if (node.type() == pugi::node_element && ++values > PropertyList::maxValues) {
            beyondLimits = true;
            return std::nullopt;
        }
        if (pugi::xml_node child = node.first_child()) {
            if (++depth > PropertyList::maxDepth) {
                beyondLimits = true;
                return std::nullopt;
            }
            node = child;
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
            if (node == doc) node = pugi::xml_node();
        }
        if (node) node = node.next_sibling();
    }
    pugi::xml_node plist = doc.document_element();
    if (std::string_view(plist.name()) != "plist") return std::nullopt;
    pugi::xml_node top = plist.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; });
    PlistValue value;
    if (!top || !fromXml(top, value)) return std::nullopt;
    return value;
}

}  // namespace

const PlistValue* PlistValue::get(std::string_view key) const {
    if (kind != Kind::dictionary) return nullptr;
    for (std::size_t i = 0; i < keys.size() && i < items.size(); ++i)
        if (keys[i] == key) return &items[i];
    return nullptr;
}

std::optional<std::string> PlistValue::stringFor(std::string_view key) const {
    const PlistValue* v = get(key);
    if (!v || !v->is(Kind::string)) return std::nullopt;
    return v->text;
}

std::optional<bool> PlistValue::boolFor(std::string_view key) const {
    const PlistValue* v = get(key);
    if (!v || !v->is(Kind::boolean)) return std::nullopt;
    return v->boolean;
}

namespace PropertyList {

std::optional<PlistValue> parse(std::string_view bytes, bool* beyondLimits) {
    bool beyond = bytes.size() > maxFileBytes;
    std::optional<PlistValue> value;
    if (!bytes.empty() && !beyond) {
        if (bytes.substr(0, binaryMagic.size()) == binaryMagic) {
            BinaryReader reader(bytes);
            value = reader.read();
            beyond = reader.beyondLimits;
        } else {
            value = readXml(bytes, beyond);
        }
    }
    if (beyondLimits) *beyondLimits = beyond;
    return value;
}

std::optional<PlistValue> read(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    auto size = std::filesystem::file_size(file, ec);
    if (ec || size > maxFileBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return parse(bytes);
}

std::optional<PlistValue> readDictionary(const std::filesystem::path& file) {
    auto value = read(file);
    if (!value || !value->is(PlistValue::Kind::dictionary)) return std::nullopt;
    return value;
}

}  // namespace PropertyList
