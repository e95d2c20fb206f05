#include "foundation/JsonFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>
#include <unicode/utf8.h>

#include "base/FileIO.h"
#include "base/Text.h"

using nlohmann::json;

namespace {

// The clock is read once per this many values: often enough to stop within
// a millisecond or so, seldom enough to cost nothing.
constexpr std::size_t kValuesPerClockCheck = 4096;

// U+FDD0, a noncharacter no program is meant to exchange. Inside our own
// code it marks, in a text, either a byte that is not UTF-8 (the mark and
// two lower-case hex digits) or itself (the mark twice), so that the JSON
// library, which takes and writes UTF-8 only, carries both through.
constexpr std::string_view kMark = "\xEF\xB7\x90";
constexpr char kHex[] = "0123456789abcdef";

bool needsMarks(std::string_view text) {
    return !Text::wellFormedUtf8(text) || text.find(kMark) != std::string_view::npos;
}

std::string marked(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t length = text.size();
    std::string out;
    out.reserve(length + 16);
    for (std::size_t at = 0; at < length;) {
        const std::size_t start = at;
        UChar32 c;
        U8_NEXT(bytes, at, length, c);
        const std::string_view sequence = text.substr(start, at - start);
        if (c < 0) {
            // Each byte on its own: none of an ill-formed sequence's bytes
            // after its first can begin a well-formed one.
            for (const char raw : sequence) {
                const auto byte = static_cast<unsigned char>(raw);
                out += kMark;
                out += kHex[byte >> 4];
                out += kHex[byte & 15];
            }
            continue;
        }
        out += sequence;
        if (sequence == kMark) out += kMark;
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Each mark of `text` replaced: a doubled one by the mark itself, one that
// stands for a byte by what `byte` makes of its two hex digits.
template <class Byte>
void replaceMarks(std::string& text, Byte byte) {
    std::size_t at = text.find(kMark);
    if (at == std::string::npos) return;
    std::string out(text, 0, at);
    while (at < text.size()) {
        if (text.compare(at, kMark.size(), kMark) != 0) {
            out += text[at++];
            continue;
        }
        at += kMark.size();
        if (text.compare(at, kMark.size(), kMark) == 0) {
            out += kMark;
            at += kMark.size();
        } else if (at + 2 <= text.size()) {
            byte(out, std::string_view(text).substr(at, 2));
            at += 2;
        } else {
            break;
        }
    }
    text = std::move(out);
}

// The marks of a text read back as what each stood for.
void unmark(std::string& text) {
    replaceMarks(text, [](std::string& out, std::string_view hex) {
        out += static_cast<char>(hexValue(hex[0]) * 16 + hexValue(hex[1]));
    });
}

bool anyNeedsMarks(const json& value) {
    switch (value.type()) {
        case json::value_t::string: return needsMarks(value.get_ref<const std::string&>());
        case json::value_t::array:
            return std::any_of(value.begin(), value.end(), [](const json& item) { return anyNeedsMarks(item); });
        case json::value_t::object:
            for (const auto& [key, item] : value.items())
                if (needsMarks(key) || anyNeedsMarks(item)) return true;
            return false;
        default: return false;
    }
}

json withMarks(const json& value) {
    switch (value.type()) {
        case json::value_t::string: return marked(value.get_ref<const std::string&>());
        case json::value_t::array: {
            json out = json::array();
            for (const json& item : value) out.push_back(withMarks(item));
            return out;
        }
        case json::value_t::object: {
            json out = json::object();
            for (const auto& [key, item] : value.items()) out[marked(key)] = withMarks(item);
            return out;
        }
        default: return value;
    }
}

bool containsDiscarded(const json& value) {
    if (value.is_discarded()) return true;
    if (!value.is_structured()) return false;
    return std::any_of(value.begin(), value.end(), [](const json& item) { return containsDiscarded(item); });
}

// The marks of dumped text as the escapes they stand for. A mark stands
// only inside a text, where the library writes it as its UTF-8 bytes.
void marksToEscapes(std::string& text) {
    replaceMarks(text, [](std::string& out, std::string_view hex) {
        out += "\\udc";
        out += hex;
    });
}

// Four hex digits at `at` as a number, or -1.
long unitAt(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) return -1;
    long unit = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// Whether the text may hold an escaped byte or a mark: the quick look that
// spares most texts the rewriting below.
bool mayHoldMarks(std::string_view text) {
    if (text.find(kMark) != std::string_view::npos) return true;
    for (std::size_t at = text.find("\\u"); at != std::string_view::npos; at = text.find("\\u", at + 2)) {
        const char next = at + 2 < text.size() ? text[at + 2] : '\0';
        if (next == 'd' || next == 'D' || next == 'f' || next == 'F') return true;
    }
    return false;
}

// The text with each escaped byte (a lone \udc80-\udcff) and each U+FDD0,
// raw or escaped, turned into marks the parser lets through; a pair of
// surrogates stays the one character it is.
std::string escapesToMarks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inText = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (!inText) {
            inText = c == '"';
            out += c;
        } else if (c == '"') {
            inText = false;
            out += c;
        } else if (c == '\\' && at + 1 < text.size() && text[at + 1] == 'u') {
            const long unit = unitAt(text, at + 2);
            const long next = at + 8 <= text.size() && text.compare(at + 6, 2, "\\u") == 0 ? unitAt(text, at + 8) : -1;
            const bool pair = unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF;
            if (pair) {
                out.append(text, at, 12);
                at += 11;
            } else if (unit == 0xFDD0) {
                out += kMark;
                out += kMark;
                at += 5;
            } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
                out += kMark;
                out += kHex[(unit >> 4) & 15];
                out += kHex[unit & 15];
                at += 5;
            } else {
                out += c;
            }
        } else if (c == '\\') {
            out += c;
            if (at + 1 < text.size()) out += text[++at];
        } else if (text.compare(at, kMark.size(), kMark) == 0) {
            out += kMark;
            out += kMark;
            at += kMark.size() - 1;
        } else {
            out += c;
        }
    }
    return out;
}

// Builds the document as the parser reads it, refusing at once what goes
// beyond the bounds. Each value goes straight to its place, so reading
// takes time in proportion to the text.
class Builder final : public json::json_sax_t {
public:
    Builder(json& root, const JsonFile::Bounds& bounds, bool marked)
        : root_(root), bounds_(bounds), marked_(marked) {}

    bool null() override { return put(nullptr); }
    bool boolean(bool value) override { return put(value); }
    bool number_integer(number_integer_t value) override { return put(value); }
    bool number_unsigned(number_unsigned_t value) override { return put(value); }
    bool number_float(number_float_t value, const string_t&) override { return put(value); }
    bool string(string_t& value) override {
        if (marked_) unmark(value);
        return put(std::move(value));
    }
    bool binary(binary_t& value) override { return put(json::binary(std::move(value))); }
    bool start_object(std::size_t) override { return open(json::object()); }
    bool key(string_t& name) override {
        if (!counted()) return false;
        if (marked_) unmark(name);
        slot_ = &(*open_.back())[std::move(name)];
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const json::exception&) override { return false; }

private:
    bool counted() {
        if (++values_ > bounds_.values) return false;
        return !(bounds_.deadline && values_ % kValuesPerClockCheck == 0 &&
                 std::chrono::steady_clock::now() >= *bounds_.deadline);
    }

    json* place(json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        *slot_ = std::move(value);
        return slot_;
    }

    bool put(json&& value) {
        if (!counted()) return false;
        place(std::move(value));
        return true;
    }

    bool open(json&& container) {
        if (open_.size() >= bounds_.depth || !counted()) return false;
        open_.push_back(place(std::move(container)));
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    json& root_;
    const JsonFile::Bounds& bounds_;
    const bool marked_;
    std::vector<json*> open_;
    json* slot_ = nullptr;
    std::size_t values_ = 0;
};

}  // namespace

namespace JsonFile {

bool parse(std::string_view text, json& document, const Bounds& bounds) {
    std::string rewritten;
    const bool marked = mayHoldMarks(text);
    if (marked) {
        rewritten = escapesToMarks(text);
        text = rewritten;
    }
    json built;
    Builder builder(built, bounds, marked);
    bool whole = false;
    try {
        whole = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, /*strict=*/true);
    } catch (const json::exception&) {
        whole = false;
    }
    document = whole ? std::move(built) : json();
    return whole;
}

bool read(const std::filesystem::path& file, json& document, const Bounds& bounds) {
    std::optional<std::string> data = FileIO::read(file);
    return data && parse(*data, document, bounds);
}

std::optional<std::string> encode(const json& document, int indent) {
    if (containsDiscarded(document)) return std::nullopt;
    if (!anyNeedsMarks(document)) return document.dump(indent);
    std::string text = withMarks(document).dump(indent);
    marksToEscapes(text);
    return text;
}

std::optional<std::string> encodeUtf8(const json& document) {
    if (containsDiscarded(document)) return std::nullopt;
    try {
        return document.dump();
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

std::string display(const json& document) { return document.dump(-1, ' ', false, json::error_handler_t::replace); }

std::optional<std::int64_t> integer(const json& value) {
    if (value.is_number_unsigned()) {
        const std::uint64_t u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Open bounds both ways: 2^63 does not fit, and a number written below
        // -2^63 may have rounded to it.
        if (std::trunc(d) == d && d > -9223372036854775808.0 && d < 9223372036854775808.0)
            return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<std::string> text(const json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool write(const std::filesystem::path& file, const json& document, bool createParent) {
    const std::optional<std::string> text = encode(document);
    return text && FileIO::writeAtomically(file, *text, createParent);
}

}  // namespace JsonFile
