/*
 * Reads property lists in three forms, binary, XML, and the old text or strings-file form, into a
 * PlistValue tree, refusing input beyond PropertyList::Limits. parse() picks the binary reader by
 * its magic bytes, else tries XML and, only when that fails for a reason other than the limits,
 * the text reader. Each path bounds its work before it recurses: the binary reader measures the
 * object graph iteratively before building it, the XML path counts markup before parsing and walks
 * the parsed tree iteratively before converting it, and the text reader counts values and depth as
 * it goes. The beyondLimits flag separates a list that is too large or deep from one that is
 * malformed.
 */
#include "foundation/PropertyList.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include <pugixml.hpp>

#include "base/FileIO.h"
#include "base/Text.h"
#include "foundation/Iso8601.h"

// Property lists arrive from other programs and other users, so both forms
// are read here with every size, offset and nesting level checked: the
// libplist 2.2 readers recurse without bound, unfold shared objects
// exponentially and abort the process on some malformed dictionaries.

namespace {

using Kind = PlistValue::Kind;

// A binary list starts with these bytes and ends with a trailer of trailerBytes.
constexpr std::string_view binaryMagic = "bplist00";
constexpr std::size_t trailerBytes = 32;
// Dates count from 2001-01-01 UTC.
constexpr std::int64_t referenceDateUnix = 978307200;

// The first n bytes at p as an unsigned big-endian number, n at most 8: {0x01, 0x02} with n = 2
// gives 258, and n = 0 gives 0. The caller ensures the bytes lie inside the buffer.
std::uint64_t bigEndian(const unsigned char* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// One to four bytes by the code point's range: U+00E9 becomes C3 A9. Surrogate code points are not
// refused here; fromUtf16 refuses them before calling this.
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

bool isHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool isLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

// UTF-16 units to UTF-8; nothing when a surrogate stands unpaired.
template <typename Unit>
std::optional<std::string> fromUtf16(std::size_t count, Unit unit) {
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t u = unit(i);
        // A high unit followed by a low one joins into one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (isHighSurrogate(u) && i + 1 < count && isLowSurrogate(unit(i + 1))) {
            appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
            continue;
        }
        // A lone surrogate, or a low unit before a high one, fails the whole string rather than
        // being replaced.
        if (isHighSurrogate(u) || isLowSurrogate(u)) return std::nullopt;
        appendUtf8(out, u);
    }
    return out;
}

// A binary property list: a table of objects, each found through the offset
// table, containers holding indexes into that table.
class BinaryReader {
public:
    // Keeps a view of the bytes, so they must outlive the reader; the limits are copied.
    BinaryReader(std::string_view bytes, const PropertyList::Limits& limits)
        : data_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size()), limits_(limits) {}

    // Set when read() refused the list for its size or nesting rather than
    // for being malformed.
    bool beyondLimits = false;

    std::optional<PlistValue> read() {
        // Too short to hold both the magic and the trailer, so malformed rather than beyond the
        // limits.
        if (size_ < binaryMagic.size() + trailerBytes) return std::nullopt;
        // The trailer as read here: byte 6 is the width of each offset, byte 7 the width of each
        // object reference, bytes 8 to 15 the object count, 16 to 23 the index of the top object,
        // 24 to 31 the position of the offset table.
        const unsigned char* trailer = data_ + size_ - trailerBytes;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        count_ = bigEndian(trailer + 8, 8);
        const std::uint64_t top = bigEndian(trailer + 16, 8);
        tableOffset_ = bigEndian(trailer + 24, 8);
        const std::uint64_t tableEnd = size_ - trailerBytes;
        // Widths of one to eight bytes keep every value read by bigEndian within 64 bits.
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return std::nullopt;
        // The offset table must lie between the magic and the trailer, and the top index must name
        // one of the objects.
        if (count_ == 0 || top >= count_ || tableOffset_ < binaryMagic.size() || tableOffset_ > tableEnd)
            return std::nullopt;
        // Division keeps count_ * offsetSize_ from overflowing: a table of 100 bytes with two-byte
        // offsets allows at most 50 objects, so every entry read by object() lies inside the
        // table.
        if (count_ > (tableEnd - tableOffset_) / offsetSize_) return std::nullopt;
        // Measuring first bounds the recursion of build(); a failed measure reports the limits
        // only when beyond() was reached, else the list is simply malformed.
        if (!measure(top)) {
            beyondLimits = beyondLimits_;
            return std::nullopt;
        }
        PlistValue value;
        // build() can still fail on leaf contents that measure() never looked at, such as invalid
        // UTF-8 or an unknown marker.
        if (!build(top, value)) return std::nullopt;
        return value;
    }

private:
    // Mutable because measure() and its helpers are const.
    mutable bool beyondLimits_ = false;

    // One object's marker split into its high nibble (type) and low nibble, with its count taken
    // from the low nibble or from a following integer.
    struct Object {
        std::uint64_t at = 0;  // first byte after the marker and count
        int type = 0;
        int low = 0;
        std::uint64_t count = 0;
    };

    // Callers pass only indexes below count_ (the top is checked in read(), references in
    // references()); the offset must lie after the magic and before the offset table so its marker
    // byte is readable.
    std::optional<Object> object(std::uint64_t index) const {
        std::uint64_t offset = bigEndian(data_ + tableOffset_ + index * offsetSize_, offsetSize_);
        if (offset < binaryMagic.size() || offset >= tableOffset_) return std::nullopt;
        Object o;
        o.at = offset + 1;
        o.type = data_[offset] >> 4;
        o.low = data_[offset] & 0x0F;
        o.count = static_cast<std::uint64_t>(o.low);
        // Types whose low nibble is a count: as build() treats them, 0x4 data, 0x5 one-byte text,
        // 0x6 UTF-16 text, 0xA and 0xC arrays, 0xD dictionaries.
        const bool counted = o.type == 0x4 || o.type == 0x5 || o.type == 0x6 || o.type == 0xA || o.type == 0xC ||
                             o.type == 0xD;
        // A low nibble of 0xF means the count follows as an integer object whose own low nibble is
        // the log2 of its width: a marker 0x11 is followed by a two-byte count.
        if (counted && o.low == 0x0F) {
            if (o.at >= tableOffset_ || (data_[o.at] >> 4) != 0x1) return std::nullopt;
            const std::size_t width = std::size_t{1} << (data_[o.at] & 0x0F);
            ++o.at;
            // Counts wider than eight bytes are refused, as is a count that would run into the
            // offset table.
            if (width > 8 || width > tableOffset_ - o.at) return std::nullopt;
            o.count = bigEndian(data_ + o.at, width);
            o.at += width;
        }
        return o;
    }

    // Everything a value reads must end at or before the offset table; the subtraction avoids
    // overflowing at + bytes.
    bool fits(std::uint64_t at, std::uint64_t bytes) const { return at <= tableOffset_ && bytes <= tableOffset_ - at; }

    // The references a container holds (keys first for a dictionary).
    bool references(const Object& o, std::vector<std::uint64_t>& refs) const {
        // A dictionary's count is of pairs, so it holds 2n references, its n keys followed by its
        // n values.
        refs.clear();
        std::uint64_t n = o.count;
        if (o.type == 0xD) {
            // Caps the count before doubling so n * 2 cannot overflow.
            if (n > (std::uint64_t{1} << 60)) return false;
            n *= 2;
        }
        // Checks that all n references fit before the offset table, and each reference is checked
        // below count_ so object() reads a real table entry.
        if (n > (tableOffset_ - o.at) / refSize_) return false;
        refs.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            std::uint64_t ref = bigEndian(data_ + o.at + i * refSize_, refSize_);
            if (ref >= count_) return false;
            refs.push_back(ref);
        }
        return true;
    }

    // Sets (0xC) are measured and built as arrays.
    static bool isContainer(int type) { return type == 0xA || type == 0xC || type == 0xD; }

    // The bytes a text or data object becomes, at most one past the bound.
    std::uint64_t textBytes(const Object& o) const {
        // Capping at the bound keeps units * 3 from overflowing; 10 UTF-16 units count as 30
        // bytes, and every non-text object counts 0.
        const std::uint64_t units = std::min(o.count, limits_.bytes);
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
        // Marks the failure as one of limits so that read() can report it; returns false so
        // callers can write return beyond().
        beyondLimits_ = true;
        return false;
    }

    // Per object, state is unseen, open (on the current path) or done (its totals memoized). The
    // totals count repeats: a top array holding two references to an array of three strings gives
    // that array 1 + 3 = 4 and the top 1 + 4 + 4 = 9 values.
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
            // path.size() is the current nesting, so the depth bound is checked as each object is
            // entered.
            if (static_cast<int>(path.size()) >= limits_.depth) return beyond();
            auto o = object(index);
            if (!o) return false;
            // A frame starts by counting its object once and its own text bytes.
            Frame frame{index, {}, 0, 1, textBytes(*o)};
            if (frame.bytes > limits_.bytes) return beyond();
            // A container whose reference list is malformed fails without setting the limits flag.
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
                // Reaching an object still on the path is a cycle, reported as malformed.
                if (state[child] == open) return false;
                // A finished child adds its memoized totals instead of being walked again; this is
                // what keeps shared objects from unfolding exponentially.
                if (state[child] == done) {
                    frame.total += unfolded[child];
                    frame.bytes += unfoldedBytes[child];
                    if (frame.total > limits_.values || frame.bytes > limits_.bytes) return beyond();
                } else if (!enter(child)) {
                    return false;
                }
                continue;
            }
            // All children done: memoize this object's totals and fold them into its parent, which
            // is checked against the bounds again.
            unfolded[frame.index] = frame.total;
            unfoldedBytes[frame.index] = frame.bytes;
            state[frame.index] = done;
            const std::int64_t total = frame.total;
            const std::uint64_t bytes = frame.bytes;
            path.pop_back();
            if (path.empty()) continue;
            path.back().total += total;
            path.back().bytes += bytes;
            if (path.back().total > limits_.values || path.back().bytes > limits_.bytes) return beyond();
        }
        return true;
    }

    // Recursion is bounded by the depth measure() checked, and shared objects are built again for
    // each reference, bounded by the unfolded value and byte totals.
    bool build(std::uint64_t index, PlistValue& out) const {
        auto o = object(index);
        if (!o) return false;
        switch (o->type) {
        case 0x0:
            // Low nibble 0x9 is true, 0x8 false; every other type-0 marker is refused.
            if (o->low != 0x8 && o->low != 0x9) return false;
            out.kind = Kind::boolean;
            out.boolean = o->low == 0x9;
            return true;
        case 0x1: {
            // Widths are 1 << low: 1, 2, 4, 8 or 16 bytes; low = 3 gives 8 bytes.
            const std::size_t width = std::size_t{1} << o->low;
            if (width > 16 || !fits(o->at, width)) return false;
            // Sixteen-byte integers hold their value in the low eight.
            const std::size_t used = width > 8 ? 8 : width;
            out.kind = Kind::integer;
            // Skips the high eight bytes of a sixteen-byte integer and reads the low ones.
            out.integer = static_cast<std::int64_t>(bigEndian(data_ + o->at + (width - used), used));
            return true;
        }
        case 0x2:
        case 0x3: {
            // A real's width comes from its low nibble (2 gives four bytes, read as float; 3 gives
            // eight, read as double); a date is always eight bytes.
            const std::size_t width = o->type == 0x3 ? 8 : std::size_t{1} << o->low;
            if ((width != 4 && width != 8) || !fits(o->at, width)) return false;
            std::uint64_t raw = bigEndian(data_ + o->at, width);
            double value = width == 4 ? static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(raw)))
                                      : std::bit_cast<double>(raw);
            // A date keeps its seconds since the reference date in real.
            out.kind = o->type == 0x3 ? Kind::date : Kind::real;
            out.real = value;
            return true;
        }
        case 0x4:
        case 0x5:
            if (!fits(o->at, o->count)) return false;
            out.kind = o->type == 0x4 ? Kind::data : Kind::string;
            out.text.assign(reinterpret_cast<const char*>(data_ + o->at), o->count);
            // Data is taken as raw bytes; one-byte text must be well-formed UTF-8, else the whole
            // list fails.
            return out.kind == Kind::data || Text::wellFormedUtf8(out.text);
        case 0x6: {
            // Units are two bytes each and must all fit before the offset table; division avoids
            // overflowing count * 2.
            if (o->count > (tableOffset_ - o->at) / 2) return false;
            out.kind = Kind::string;
            const unsigned char* units = data_ + o->at;
            auto text = fromUtf16(o->count, [units](std::size_t i) {
                return static_cast<std::uint32_t>(bigEndian(units + 2 * i, 2));
            });
            if (!text) return false;
            out.text = std::move(*text);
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
            // Keys come from refs[0..n) and values from refs[n..2n); a key that is not a string
            // fails the whole list.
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
    // Number of objects and so of entries in the offset table.
    std::uint64_t count_ = 0;
    std::uint64_t tableOffset_ = 0;
    PropertyList::Limits limits_;
};

// The white space of XML.
std::string_view trimmed(std::string_view text) { return Text::trimmed(text, " \t\r\n"); }

// Joins the direct text and CDATA children only: "<string>a<!--x-->b</string>" gives "ab", and
// text inside nested elements is left out.
std::string elementText(const pugi::xml_node& node) {
    std::string text;
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    return text;
}

// An optional sign, an optional "0x" or "0X", then digits of that base: "-0x10" gives -16. A lone
// "0x" keeps its prefix, fails on the 'x' and yields nothing.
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
        // 99 marks a character that is not a digit, so it fails the check below in either base.
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
        if (digit >= base) return std::nullopt;
        value = value * base + digit;
    }
    // Negation as two's complement of the unsigned value.
    return static_cast<std::int64_t>(negative ? ~value + 1 : value);
}

// Each character adds six bits and a byte is emitted once eight are pending; '=' and blanks are
// skipped anywhere, other characters fail, and leftover bits are dropped. "TWE=" gives "Ma" with
// two zero bits left over.
std::optional<std::string> base64(std::string_view text) {
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        int v = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26 : c >= '0' && c <= '9' ? c - '0' + 52
              : c == '+' ? 62 : c == '/' ? 63 : -1;
        if (c == '=' || c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (v < 0) return std::nullopt;
        // Only the low bits + 6 bits are ever read, so bits shifted past the top of the 32-bit
        // buffer do not matter.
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
        // Elements must alternate key then value, with text and comments between them skipped; a
        // key with no element after it fails, and a repeated key is kept twice, in order.
        for (child = nextElement(child); child; child = nextElement(child.next_sibling())) {
            if (std::string_view(child.name()) != "key") return false;
            pugi::xml_node value = nextElement(child.next_sibling());
            if (!value) return false;
            out.keys.push_back(elementText(child));
            if (!Text::wellFormedUtf8(out.keys.back())) return false;
            out.items.emplace_back();
            if (!fromXml(value, out.items.back())) return false;
            // Resumes after the value so that the next element must be a key.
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
        return Text::wellFormedUtf8(out.text);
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
        // The whole trimmed text must be consumed by strtod, so empty text or trailing characters
        // fail; strtod follows the current C locale's decimal point.
        std::string text(trimmed(elementText(node)));
        char* end = nullptr;
        out.kind = Kind::real;
        out.real = std::strtod(text.c_str(), &end);
        return !text.empty() && end && *end == '\0';
    }
    if (name == "date") {
        // Stored as whole seconds since the reference date of the binary form, so both forms give
        // the same number for one date.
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

// Text in code units of `width` bytes, one byte each: ASCII as it is,
// anything else as a byte that no markup uses; an incomplete last unit is
// left out.
std::string narrowed(std::string_view bytes, std::size_t width, bool little) {
    std::string text;
    text.reserve(bytes.size() / width);
    for (std::size_t i = 0; i + width <= bytes.size(); i += width) {
        std::uint32_t unit = 0;
        for (std::size_t k = 0; k < width; ++k) {
            // For little-endian units the bytes of a unit are taken from last to first.
            const std::size_t at = little ? i + width - 1 - k : i + k;
            unit = unit << 8 | static_cast<unsigned char>(bytes[at]);
        }
        text.push_back(unit < 0x80 ? static_cast<char>(unit) : '\x80');
    }
    return text;
}

// The first characters of a text document, whatever its encoding (UTF-8,
// UTF-16 or UTF-32, marked or, for XML, not), as far as whole units go;
// anything beyond ASCII stands as a character no form begins with.
std::string leadingText(std::string_view prefix) {
    // Unmarked XML in UTF-16 or UTF-32 begins with "<" in its first unit.
    if (prefix.starts_with(std::string_view("\0\0\0<", 4)) || prefix.starts_with(std::string_view("\0<\0?", 4)))
        return "<";
    struct Encoding {
        std::string_view mark;
        std::size_t width;
        bool little;
    };
    // The four-byte marks are tested before the two-byte ones, since "\xFF\xFE\0\0" also begins
    // with "\xFF\xFE".
    static constexpr Encoding encodings[] = {
        {{"\0\0\xFE\xFF", 4}, 4, false}, {{"\xFF\xFE\0\0", 4}, 4, true}, {"\xFE\xFF", 2, false},
        {"\xFF\xFE", 2, true},             {"\xEF\xBB\xBF", 1, false},
    };
    // With no mark, the text is taken one byte per unit.
    Encoding encoding{"", 1, false};
    for (const auto& e : encodings) {
        if (prefix.starts_with(e.mark)) {
            encoding = e;
            break;
        }
    }
    return narrowed(prefix.substr(encoding.mark.size()), encoding.width, encoding.little);
}

// How the XML parser will read a document's code units: its own guess from
// the first bytes, made here the same way so that the count below and the
// parser see the same characters. Units of one byte are UTF-8 or Latin-1.
struct XmlUnits {
    std::size_t width = 1;
    bool little = false;
    pugi::xml_encoding encoding = pugi::encoding_auto;
};

// Fewer than four bytes, or no match below, leave one-byte units and the parser's own detection.
XmlUnits xmlUnits(std::string_view bytes) {
    if (bytes.size() < 4) return {};
    const auto d = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char d0 = d(0), d1 = d(1), d2 = d(2), d3 = d(3);
    if ((d0 == 0 && d1 == 0 && d2 == 0xFE && d3 == 0xFF) || (d0 == 0 && d1 == 0 && d2 == 0 && d3 == '<'))
        return {4, false, pugi::encoding_utf32_be};
    if ((d0 == 0xFF && d1 == 0xFE && d2 == 0 && d3 == 0) || (d0 == '<' && d1 == 0 && d2 == 0 && d3 == 0))
        return {4, true, pugi::encoding_utf32_le};
    if ((d0 == 0xFE && d1 == 0xFF) || (d0 == 0 && d1 == '<')) return {2, false, pugi::encoding_utf16_be};
    if ((d0 == 0xFF && d1 == 0xFE) || (d0 == '<' && d1 == 0)) return {2, true, pugi::encoding_utf16_le};
    return {};
}

// What the parser may make of a document, counted in one pass over its
// characters before it builds anything: a node of its tree takes far more
// than the bytes of a short element, so a document within the file bound
// could still take gigabytes once built. An upper bound: markup the parser
// would refuse, or skip as a whole, may be counted too.
struct XmlCount {
    std::int64_t elements = 0;
    // Elements, texts and character data sections.
    std::int64_t nodes = 0;
};

// Stops once nodes exceeds mostNodes, since the caller refuses at that point anyway. "<a>hi</a>"
// gives one element and two nodes: the element and its text; the closing tag counts nothing.
XmlCount countXml(std::string_view text, std::int64_t mostNodes) {
    constexpr std::string_view space = " \t\r\n";
    const std::size_t end = text.size();
    // Past the first `close` found from `from`, or at the end.
    const auto past = [&](std::size_t from, std::string_view close) {
        const std::size_t at = text.find(close, from);
        return at == std::string_view::npos ? end : at + close.size();
    };
    XmlCount count;
    std::size_t at = 0;
    while (at < end && count.nodes <= mostNodes) {
        const std::size_t open = std::min(text.find('<', at), end);
        // A run of only white space is not counted, as the parser drops such text by default.
        if (text.substr(at, open - at).find_first_not_of(space) != std::string_view::npos) ++count.nodes;
        if (open == end) break;
        const std::string_view rest = text.substr(open);
        if (rest.starts_with("<!--")) {
            at = past(open + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            ++count.nodes;
            at = past(open + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            at = past(open + 2, "?>");
        } else if (rest.starts_with("<!") || rest.starts_with("</")) {
            // A document type may nest markup; its end is never before the
            // first ">", so what follows is counted rather than skipped.
            at = past(open + 2, ">");
        } else {
            ++count.elements;
            ++count.nodes;
            // To the end of the tag, across quoted attribute values.
            at = open + 1;
            while (at < end && text[at] != '>') {
                // A quoted attribute value is jumped over to its matching quote, so a ">" inside
                // it does not end the tag; an unclosed quote runs to the end.
                if (text[at] == '"' || text[at] == '\'') at = past(at + 1, text.substr(at, 1));
                else ++at;
            }
            // Past the ">", or at the end when the tag never closes.
            at = std::min(at + 1, end);
        }
    }
    return count;
}

std::optional<PlistValue> readXml(std::string_view bytes, bool& beyondLimits, const PropertyList::Limits& limits) {
    // The XML parser passes over text before the first element; macOS's
    // does not.
    const std::string start = leadingText(bytes.substr(0, 4096));
    const std::size_t first = start.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || start[first] != '<') return std::nullopt;
    // Every value is an element, and may hold one text.
    const std::int64_t mostNodes = limits.values > INT64_MAX / 2 ? INT64_MAX : 2 * limits.values;
    const XmlUnits units = xmlUnits(bytes);
    std::string wide;
    // Multi-byte units are narrowed to one byte each so countXml can search them for ASCII markup.
    if (units.width > 1) wide = narrowed(bytes, units.width, units.little);
    const XmlCount count = countXml(units.width > 1 ? std::string_view(wide) : bytes, mostNodes);
    if (count.elements > limits.values || count.nodes > mostNodes) {
        beyondLimits = true;
        return std::nullopt;
    }
    pugi::xml_document doc;
    // Parsed with the encoding guessed above, so the parser sees the characters that were counted.
    if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, units.encoding)) return std::nullopt;
    // Measured without recursion first: down to the first child, else
    // across, else back up until a sibling is found.
    std::int64_t values = 0;
    int depth = 0;
    pugi::xml_node node = doc.first_child();
    while (node) {
        if (node.type() == pugi::node_element && ++values > limits.values) {
            beyondLimits = true;
            return std::nullopt;
        }
        if (pugi::xml_node child = node.first_child()) {
            if (++depth > limits.depth) {
                beyondLimits = true;
                return std::nullopt;
            }
            node = child;
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
            // Climbing back to the document node ends the walk.
            if (node == doc) node = pugi::xml_node();
        }
        if (node) node = node.next_sibling();
    }
    pugi::xml_node plist = doc.document_element();
    // The root must be <plist>, and its first element child is the value; a <plist> with no
    // element child gives nothing.
    if (std::string_view(plist.name()) != "plist") return std::nullopt;
    pugi::xml_node top = plist.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; });
    PlistValue value;
    if (!top || !fromXml(top, value)) return std::nullopt;
    return value;
}


// The text of an old-style list or strings file: UTF-16 with its byte order
// mark, else UTF-8 (a leading mark skipped).
std::optional<std::string> decodedText(std::string_view bytes) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        const bool little = byte(0) == 0xFF;
        if (bytes.size() % 2 != 0) return std::nullopt;
        return fromUtf16((bytes.size() - 2) / 2, [&](std::size_t i) {
            std::uint32_t a = byte(2 + 2 * i), b = byte(3 + 2 * i);
            return little ? (b << 8 | a) : (a << 8 | b);
        });
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (!Text::wellFormedUtf8(bytes)) return std::nullopt;
    return std::string(bytes);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The characters a string may be written with, without quotes.
bool isBare(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '/' || c == ':' || c == '.' || c == '-';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The old text form (dictionaries in braces, arrays in parentheses, data in
// angle brackets, quoted or bare strings, C comments), and the strings-file
// form: the pairs of one dictionary without its braces. Recursion is bounded
// like the other forms: depth and number of values.
class TextReader {
public:
    // Keeps a view of the text, so the decoded string must outlive the reader, as it does in
    // readText().
    TextReader(std::string_view text, const PropertyList::Limits& limits) : s_(text), limits_(limits) {}

    bool beyondLimits = false;

    // First one value filling the whole text; failing that, the text again from its start as a
    // strings file. "a" = "b"; reads "a" as a string that does not reach the end, then succeeds as
    // the dictionary {a: b}.
    std::optional<PlistValue> read() {
        PlistValue value;
        if (this->value(value, 0) && skip() && pos_ == s_.size()) return value;
        // A refusal for the limits is final and is not retried as a strings file.
        if (beyondLimits) return std::nullopt;
        pos_ = 0;
        // The implicit top dictionary counts as one value.
        values_ = 1;
        value = PlistValue{};
        value.kind = Kind::dictionary;
        if (pairs(value, 0, false)) return value;
        return std::nullopt;
    }

private:
    bool atEnd() const { return pos_ >= s_.size(); }

    // Past blanks and comments; false inside a comment that never ends.
    bool skip() {
        while (!atEnd()) {
            if (isBlank(s_[pos_])) {
                ++pos_;
            } else if (s_.substr(pos_, 2) == "//") {
                std::size_t end = s_.find_first_of("\n\r", pos_);
                pos_ = end == std::string_view::npos ? s_.size() : end;
            } else if (s_.substr(pos_, 2) == "/*") {
                std::size_t end = s_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) return false;
                pos_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    // Counts one value; once over the bound the flag stays set and every later call fails.
    bool counted() {
        if (++values_ > limits_.values) beyondLimits = true;
        return !beyondLimits;
    }

    bool value(PlistValue& out, int depth) {
        // Depth is checked before the value is counted.
        if (depth > limits_.depth) {
            beyondLimits = true;
            return false;
        }
        if (!counted() || !skip() || atEnd()) return false;
        switch (s_[pos_]) {
        case '{':
            ++pos_;
            out.kind = Kind::dictionary;
            return pairs(out, depth, true);
        case '(':
            ++pos_;
            out.kind = Kind::array;
            return array(out, depth);
        case '<':
            ++pos_;
            out.kind = Kind::data;
            return data(out.text);
        // Anything else is read as a string, which fails unless it starts a quoted or bare one.
        default:
            out.kind = Kind::string;
            return string(out.text);
        }
    }

    // "key = value;" pairs up to the closing brace, or to the end of the text.
    bool pairs(PlistValue& dict, int depth, bool braced) {
        std::unordered_map<std::string, std::size_t> seen;
        while (true) {
            if (!skip()) return false;
            // The end of the text closes an unbraced dictionary but fails a braced one.
            if (atEnd()) return !braced;
            if (braced && s_[pos_] == '}') {
                ++pos_;
                return true;
            }
            std::string key;
            if (!string(key) || !skip() || atEnd()) return false;
            PlistValue item;
            if (s_[pos_] == ';') {
                // A strings file may name a key alone: its value is the key.
                if (!counted()) return false;
                item.text = key;
            } else if (s_[pos_] == '=') {
                ++pos_;
                if (!value(item, depth + 1) || !skip() || atEnd() || s_[pos_] != ';') return false;
            } else {
                return false;
            }
            ++pos_;
            // A key written twice keeps its last value.
            auto [at, added] = seen.try_emplace(key, dict.items.size());
            if (added) {
                dict.keys.push_back(std::move(key));
                dict.items.push_back(std::move(item));
            } else {
                dict.items[at->second] = std::move(item);
            }
        }
    }

    // Items are separated by commas and a comma before ")" is accepted: "(a, b,)" gives two items
    // and "()" none.
    bool array(PlistValue& out, int depth) {
        while (true) {
            if (!skip() || atEnd()) return false;
            if (s_[pos_] == ')') {
                ++pos_;
                return true;
            }
            out.items.emplace_back();
            if (!value(out.items.back(), depth + 1) || !skip() || atEnd()) return false;
            if (s_[pos_] == ',') ++pos_;
            else if (s_[pos_] != ')') return false;
        }
    }

    // Hex digits in pairs with blanks allowed anywhere: "<0fA 1>" gives the bytes 0x0F and 0xA1.
    // An odd number of digits, or no ">", fails.
    bool data(std::string& out) {
        int high = -1;
        for (; !atEnd(); ++pos_) {
            char c = s_[pos_];
            if (c == '>') {
                ++pos_;
                return high < 0;
            }
            if (isBlank(c)) continue;
            int digit = hexDigit(c);
            if (digit < 0) return false;
            if (high < 0) {
                high = digit;
            } else {
                out.push_back(static_cast<char>(high << 4 | digit));
                high = -1;
            }
        }
        return false;
    }

    bool string(std::string& out) {
        if (atEnd()) return false;
        const char quote = s_[pos_];
        if (quote != '"' && quote != '\'') {
            std::size_t start = pos_;
            while (!atEnd() && isBare(s_[pos_])) ++pos_;
            out.assign(s_.substr(start, pos_ - start));
            return pos_ > start;
        }
        ++pos_;
        std::vector<std::uint32_t> units;
        // Consecutive \U escapes are gathered before being turned into UTF-8, so a surrogate pair
        // written as two escapes joins into one code point; an unpaired one fails the string.
        auto flushUnits = [&] {
            if (units.empty()) return true;
            auto text = fromUtf16(units.size(), [&](std::size_t i) { return units[i]; });
            units.clear();
            if (!text) return false;
            out += *text;
            return true;
        };
        while (!atEnd()) {
            char c = s_[pos_++];
            if (c == quote) return flushUnits();
            if (c != '\\') {
                if (!flushUnits()) return false;
                out.push_back(c);
                continue;
            }
            if (atEnd()) return false;
            c = s_[pos_++];
            if (c == 'U' || c == 'u') {
                std::uint32_t unit = 0;
                int digits = 0;
                // One to four hex digits: "\U41" gives 0x41.
                for (; digits < 4 && !atEnd() && hexDigit(s_[pos_]) >= 0; ++digits)
                    unit = unit << 4 | static_cast<std::uint32_t>(hexDigit(s_[pos_++]));
                if (digits == 0) return false;
                units.push_back(unit);
                continue;
            }
            if (!flushUnits()) return false;
            // One to three octal digits, written as that code point in UTF-8: "\101" gives "A".
            if (c >= '0' && c <= '7') {
                std::uint32_t code = static_cast<std::uint32_t>(c - '0');
                for (int k = 1; k < 3 && !atEnd() && s_[pos_] >= '0' && s_[pos_] <= '7'; ++k)
                    code = code << 3 | static_cast<std::uint32_t>(s_[pos_++] - '0');
                appendUtf8(out, code);
                continue;
            }
            switch (c) {
            case 'a': out.push_back('\a'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'v': out.push_back('\v'); break;
            // Any other escaped character stands for itself, as in \" and \\.
            default: out.push_back(c); break;
            }
        }
        // The closing quote never came.
        return false;
    }

    std::string_view s_;
    PropertyList::Limits limits_;
    std::size_t pos_ = 0;
    std::int64_t values_ = 0;
};

std::optional<PlistValue> readText(std::string_view bytes, bool& beyondLimits, const PropertyList::Limits& limits) {
    auto text = decodedText(bytes);
    if (!text) return std::nullopt;
    TextReader reader(*text, limits);
    auto value = reader.read();
    beyondLimits = reader.beyondLimits;
    return value;
}

}  // namespace

// A linear search returning the first matching key, so with repeated keys the earliest wins;
// nullptr for anything that is not a dictionary.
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

// Bytes over maxFileBytes are refused as beyond the limits without being read; empty bytes give
// nothing and are not beyond. The flag is written only when a pointer is given.
std::optional<PlistValue> parse(std::string_view bytes, bool* beyondLimits, const Limits& limits) {
    bool beyond = bytes.size() > maxFileBytes;
    std::optional<PlistValue> value;
    if (!bytes.empty() && !beyond) {
        if (bytes.substr(0, binaryMagic.size()) == binaryMagic) {
            BinaryReader reader(bytes, limits);
            value = reader.read();
            beyond = reader.beyondLimits;
        } else {
            value = readXml(bytes, beyond, limits);
            // The text reader runs only when XML failed for being malformed, not for its size.
            if (!value && !beyond) value = readText(bytes, beyond, limits);
        }
    }
    if (beyondLimits) *beyondLimits = beyond;
    return value;
}

// True when the prefix could still be the start of some property list; a prefix too short to tell,
// an unterminated comment and an empty prefix all give true.
bool couldBegin(std::string_view prefix) {
    // A binary list, or XML in UTF-16 or UTF-32 without a byte order mark.
    static constexpr std::string_view openings[] = {"bplist", {"\0\0\0<", 4}, {"\0<\0?", 4}};
    // Too short to tell from anything else: the start of an opening or of a
    // byte order mark.
    static constexpr std::string_view marks[] = {{"\0\0\xFE\xFF", 4}, {"\xFF\xFE\0\0", 4}, "\xFE\xFF", "\xEF\xBB\xBF"};
    for (std::string_view opening : openings)
        if (opening.starts_with(prefix.substr(0, opening.size()))) return true;
    for (std::string_view mark : marks)
        if (prefix.size() < mark.size() && mark.starts_with(prefix)) return true;
    const std::string text = leadingText(prefix);
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (isBlank(text[pos])) {
            ++pos;
        } else if (text.compare(pos, 2, "//") == 0) {
            pos = text.find_first_of("\n\r", pos);
            if (pos == std::string::npos) return true;
        } else if (text.compare(pos, 2, "/*") == 0) {
            pos = text.find("*/", pos + 2);
            if (pos == std::string::npos) return true;
            pos += 2;
        } else {
            const char c = text[pos];
            // The first character after blanks and comments must be one a value or a strings-file
            // key can start with.
            return c == '<' || c == '{' || c == '(' || c == '"' || c == '\'' || isBare(c);
        }
    }
    return true;
}

std::optional<PlistValue> read(const std::filesystem::path& file) {
    // Reads at most maxFileBytes; a read failure gives nothing, and the parse uses the default
    // limits without reporting whether they were reached.
    auto bytes = FileIO::read(file, maxFileBytes);
    if (!bytes) return std::nullopt;
    return parse(*bytes);
}

std::optional<PlistValue> readDictionary(const std::filesystem::path& file) {
    auto value = read(file);
    // Any other top-level kind is treated like an unreadable file.
    if (!value || !value->is(PlistValue::Kind::dictionary)) return std::nullopt;
    return value;
}

}  // namespace PropertyList
