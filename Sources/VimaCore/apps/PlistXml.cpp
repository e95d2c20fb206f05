/*
 * Turns a PlistValue tree into XML property-list text with pugixml. add walks the tree
 * recursively, appending one element per value under its parent, and every text it writes must
 * first pass writable. Any failure makes write return nothing rather than a partial document.
 * Failures include nesting past PropertyList::maxDepth and a dictionary whose keys and items
 * differ in count.
 */
#include "apps/PlistXml.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <sstream>

#include <pugixml.hpp>
#include <unicode/utf8.h>

#include "foundation/Iso8601.h"

namespace {

// Seconds from the Unix epoch to 2001-01-01 UTC, where plist dates count from.
constexpr double referenceDate = 978'307'200;

// XML 1.0 carries tab, line feed and carriage return but no other control
// character, not even escaped.
bool writable(const std::string& text) {
    // U8_NEXT yields a negative code point on malformed UTF-8, which is refused along with the two
    // noncharacters U+FFFE and U+FFFF.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (int32_t at = 0; at < int32_t(text.size());) {
        UChar32 c = 0;
        U8_NEXT(bytes, at, int32_t(text.size()), c);
        if (c < 0 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF) return false;
    }
    return true;
}

// Nothing is appended when the value is refused, and false tells the caller to abandon the
// document.
bool text(pugi::xml_node parent, const char* name, const std::string& value) {
    if (!writable(value)) return false;
    parent.append_child(name).append_child(pugi::node_pcdata).set_value(value.c_str());
    return true;
}

// Standard base64 with padding, on one line.
std::string base64(const std::string& bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every group of up to three bytes becomes four characters.
    out.reserve(4 * ((bytes.size() + 2) / 3));
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 3; ++i)
            group = group << 8 | (i < count ? static_cast<unsigned char>(bytes[at + i]) : 0u);
        // A group of `count` bytes fills count + 1 digits and pads the rest, so "Ma" gives "TWE=".
        for (std::size_t i = 0; i < 4; ++i) out += i <= count ? digits[(group >> (18 - 6 * i)) & 63] : '=';
    }
    return out;
}

bool add(pugi::xml_node parent, const PlistValue& value, int depth) {
    if (depth > PropertyList::maxDepth) return false;
    using Kind = PlistValue::Kind;
    switch (value.kind) {
    case Kind::boolean:
        parent.append_child(value.boolean ? "true" : "false");
        return true;
    case Kind::integer:
        return text(parent, "integer", std::to_string(value.integer));
    case Kind::real: {
        char buffer[40];
        // Not-a-number and the infinities are written as these words instead of what snprintf
        // would print.
        if (std::isnan(value.real)) return text(parent, "real", "nan");
        if (std::isinf(value.real)) return text(parent, "real", value.real > 0 ? "+infinity" : "-infinity");
        // Seventeen significant digits are enough for any double to read back as the same value.
        std::snprintf(buffer, sizeof buffer, "%.17g", value.real);
        return text(parent, "real", buffer);
    }
    case Kind::string:
        return text(parent, "string", value.text);
    case Kind::data:
        return text(parent, "data", base64(value.text));
    case Kind::date: {
        // The date is rounded to whole seconds, so a fraction is lost: 0.6 seconds after the
        // reference date is written as one second after it.
        const auto seconds = std::llround(value.real + referenceDate);
        return text(parent, "date", iso8601(std::chrono::system_clock::time_point(std::chrono::seconds(seconds))));
    }
    case Kind::uid: {
        // XML has no UID element; archives write one as this dictionary.
        pugi::xml_node dict = parent.append_child("dict");
        return text(dict, "key", "CF$UID") && text(dict, "integer", std::to_string(value.integer));
    }
    case Kind::array: {
        pugi::xml_node array = parent.append_child("array");
        for (const PlistValue& item : value.items)
            if (!add(array, item, depth + 1)) return false;
        return true;
    }
    case Kind::dictionary: {
        // Keys and items are parallel lists; a mismatch cannot be written.
        if (value.keys.size() != value.items.size()) return false;
        pugi::xml_node dict = parent.append_child("dict");
        for (std::size_t i = 0; i < value.keys.size(); ++i)
            if (!text(dict, "key", value.keys[i]) || !add(dict, value.items[i], depth + 1)) return false;
        return true;
    }
    }
    return false;
}

}  // namespace

namespace PlistXml {

std::optional<std::string> write(const PlistValue& value) {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    document.append_child(pugi::node_doctype)
        .set_value("plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    pugi::xml_node plist = document.append_child("plist");
    plist.append_attribute("version") = "1.0";
    if (!add(plist, value, 0)) return std::nullopt;
    std::ostringstream out;
    // format_no_declaration keeps pugixml from adding a declaration of its own; the one appended
    // above is written with its encoding.
    document.save(out, "\t", pugi::format_default | pugi::format_no_declaration);
    return out.str();
}

}  // namespace PlistXml
