#include "foundation/PropertyList.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include <plist/plist.h>
#include <pugixml.hpp>

namespace {

constexpr std::string_view binaryMagic = "bplist00";
constexpr std::size_t trailerBytes = 32;

// The libplist parsers recurse once per nesting level and unfold objects
// that a binary list shares, so a small hostile file could exhaust the stack
// or the memory. These checks measure the document first.

std::uint64_t bigEndian(const unsigned char* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

bool binaryWithinBounds(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    if (size < binaryMagic.size() + trailerBytes) return false;
    const unsigned char* trailer = data + size - trailerBytes;
    const std::size_t offsetSize = trailer[6];
    const std::size_t refSize = trailer[7];
    const std::uint64_t count = bigEndian(trailer + 8, 8);
    const std::uint64_t top = bigEndian(trailer + 16, 8);
    const std::uint64_t tableOffset = bigEndian(trailer + 24, 8);
    const std::uint64_t tableEnd = size - trailerBytes;
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) return false;
    if (count == 0 || top >= count || tableOffset < binaryMagic.size() || tableOffset > tableEnd) return false;
    if (count > (tableEnd - tableOffset) / offsetSize) return false;

    auto objectAt = [&](std::uint64_t index) -> std::optional<std::uint64_t> {
        std::uint64_t offset = bigEndian(data + tableOffset + index * offsetSize, offsetSize);
        if (offset < binaryMagic.size() || offset >= tableOffset) return std::nullopt;
        return offset;
    };
    // The references held by a container, or nothing for a plain value;
    // false when the object does not fit the file.
    auto references = [&](std::uint64_t index, std::vector<std::uint64_t>& refs) -> bool {
        refs.clear();
        auto offset = objectAt(index);
        if (!offset) return false;
        std::uint64_t at = *offset;
        const unsigned char marker = data[at++];
        const int type = marker >> 4;
        if (type != 0xA && type != 0xC && type != 0xD) return true;
        std::uint64_t n = marker & 0x0F;
        if (n == 0x0F) {
            if (at >= tableOffset || (data[at] >> 4) != 0x1) return false;
            const std::size_t width = std::size_t{1} << (data[at] & 0x0F);
            ++at;
            if (width > 8 || width > tableOffset - at) return false;
            n = bigEndian(data + at, width);
            at += width;
        }
        if (type == 0xD) {
            if (n > (std::uint64_t{1} << 62)) return false;
            n *= 2;
        }
        if (n > (tableOffset - at) / refSize) return false;
        refs.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            std::uint64_t ref = bigEndian(data + at + i * refSize, refSize);
            if (ref >= count) return false;
            refs.push_back(ref);
        }
        return true;
    };

    // Depth-first with one memo per object: each object is measured once,
    // however often it is shared, and a reference back into the path being
    // walked is a cycle.
    enum : unsigned char { unseen, open, done };
    std::vector<unsigned char> state(count, unseen);
    std::vector<std::int64_t> unfolded(count, 0);
    struct Frame {
        std::uint64_t index;
        std::vector<std::uint64_t> refs;
        std::size_t next = 0;
        std::int64_t total = 1;
    };
    std::vector<Frame> path;
    auto enter = [&](std::uint64_t index) -> bool {
        if (static_cast<int>(path.size()) >= PropertyList::maxDepth) return false;
        Frame frame{index, {}, 0, 1};
        if (!references(index, frame.refs)) return false;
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
                if (frame.total > PropertyList::maxValues) return false;
                continue;
            }
            if (!enter(child)) return false;
            continue;
        }
        unfolded[frame.index] = frame.total;
        state[frame.index] = done;
        std::int64_t total = frame.total;
        path.pop_back();
        if (!path.empty()) {
            path.back().total += total;
            if (path.back().total > PropertyList::maxValues) return false;
        }
    }
    return true;
}

bool xmlWithinBounds(std::string_view bytes) {
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size())) return false;
    // Walked without recursion: down to the first child, else across, else
    // back up until a sibling is found.
    std::int64_t values = 0;
    int depth = 0;
    pugi::xml_node node = doc.first_child();
    while (node) {
        if (node.type() == pugi::node_element && ++values > PropertyList::maxValues) return false;
        if (pugi::xml_node child = node.first_child()) {
            if (++depth > PropertyList::maxDepth) return false;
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
    return true;
}

struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};

// Depth is bounded by the checks above.
PlistValue convert(plist_t node) {
    PlistValue value;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t b = 0;
        plist_get_bool_val(node, &b);
        value.kind = PlistValue::Kind::boolean;
        value.boolean = b != 0;
        break;
    }
    case PLIST_UINT: {
        std::uint64_t u = 0;
        plist_get_uint_val(node, &u);
        value.kind = PlistValue::Kind::integer;
        value.integer = static_cast<std::int64_t>(u);
        break;
    }
    case PLIST_UID: {
        std::uint64_t u = 0;
        plist_get_uid_val(node, &u);
        value.kind = PlistValue::Kind::uid;
        value.integer = static_cast<std::int64_t>(u);
        break;
    }
    case PLIST_REAL:
        value.kind = PlistValue::Kind::real;
        plist_get_real_val(node, &value.real);
        break;
    case PLIST_DATE: {
        std::int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        value.kind = PlistValue::Kind::date;
        value.real = sec + usec / 1e6;
        break;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        value.kind = PlistValue::Kind::string;
        if (text) value.text.assign(text, length);
        break;
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        value.kind = PlistValue::Kind::data;
        if (bytes) value.text.assign(bytes, length);
        break;
    }
    case PLIST_ARRAY: {
        value.kind = PlistValue::Kind::array;
        const std::uint32_t n = plist_array_get_size(node);
        value.items.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) value.items.push_back(convert(plist_array_get_item(node, i)));
        break;
    }
    case PLIST_DICT: {
        value.kind = PlistValue::Kind::dictionary;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        while (iter) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &key, &item);
            if (!item) {
                std::free(key);
                break;
            }
            value.keys.emplace_back(key ? key : "");
            std::free(key);
            value.items.push_back(convert(item));
        }
        std::free(iter);
        // XML has no UID element: keyed archives write a UID as this
        // one-key dictionary, which binary lists keep as a real UID.
        if (value.keys.size() == 1 && value.keys[0] == "CF$UID" && value.items[0].is(PlistValue::Kind::integer)) {
            PlistValue uid;
            uid.kind = PlistValue::Kind::uid;
            uid.integer = value.items[0].integer;
            return uid;
        }
        break;
    }
    default:
        value.kind = PlistValue::Kind::data;
        break;
    }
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

std::optional<PlistValue> parse(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > maxFileBytes) return std::nullopt;
    const bool binary = bytes.substr(0, binaryMagic.size()) == binaryMagic;
    if (binary ? !binaryWithinBounds(bytes) : !xmlWithinBounds(bytes)) return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &raw);
    if (!raw) return std::nullopt;
    std::unique_ptr<void, PlistFree> owner(raw);
    return convert(raw);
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
