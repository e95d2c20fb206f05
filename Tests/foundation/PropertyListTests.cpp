/*
 * Tests how PropertyList reads binary, XML, the old text form and strings files into PlistValue
 * trees. sampleDictionary together with plistBytes gives well-formed binary and XML. BinaryList
 * assembles binary lists byte by byte, so that references can point anywhere and form deep chains,
 * shared subtrees and cycles. The refusal tests check that bad or oversized input gives nullopt.
 * Through xmlParserPeak they also check that an XML list of too many values is turned away before
 * the XML parser's memory grows past the input's own size. The last tests cover couldBegin on
 * leading bytes and reading through links to special or oversized files.
 */
#include "foundation/PropertyList.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <pugixml.hpp>

#include "fixtures/FakeHome.h"
#include "support/PlistBytes.h"

namespace {

// Concatenates text times times; a count of zero or less gives an empty string.
std::string repeated(std::string_view text, std::int64_t times) {
    std::string out;
    for (std::int64_t i = 0; i < times; ++i) out += text;
    return out;
}

plist_t sampleDictionary() {
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "Label", plist_new_string("com.example.agent"));
    plist_dict_set_item(dict, "RunAtLoad", plist_new_bool(1));
    // -5 cast to an unsigned 64-bit value, which the reader is expected to give back as the signed
    // integer -5.
    plist_dict_set_item(dict, "Count", plist_new_uint(static_cast<std::uint64_t>(-5)));
    plist_dict_set_item(dict, "Ref", plist_new_uid(7));
    plist_t args = plist_new_array();
    plist_array_append_item(args, plist_new_string("/bin/sh"));
    plist_array_append_item(args, plist_new_string("-c"));
    plist_dict_set_item(dict, "ProgramArguments", args);
    return dict;
}

// Writes a binary list by hand: objects one after another, then the table of
// their offsets and the trailer (four-byte offsets and references, top 0).
struct BinaryList {
    // Each binary list opens with the bplist00 magic. offsets holds the start of each object
    // within b, indexed by object number.
    std::string b = "bplist00";
    std::vector<std::uint32_t> offsets;

    // Writes v big-endian, most significant byte first.
    void put32(std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<char>((v >> s) & 0xFF));
    }
    // Starts the next object; its index is the number of objects before it.
    void object() { offsets.push_back(static_cast<std::uint32_t>(b.size())); }
    // The marker carries the count in its low four bits, and each reference that follows is a
    // four-byte object index.
    void array(int fanOut, std::uint32_t target) {
        object();
        b.push_back(static_cast<char>(0xA0 | fanOut));
        for (int k = 0; k < fanOut; ++k) put32(target);
    }
    std::string bytes() {
        // Appends the offset table at the current end, then the trailer. The trailer holds six
        // unused bytes, the offset size 4 and the reference size 4. It ends with the object count,
        // the top object 0 and the table's offset, each as eight big-endian bytes.
        std::uint64_t table = b.size();
        for (auto o : offsets) put32(o);
        b.append(6, '\0');
        b.push_back(4);
        b.push_back(4);
        for (std::uint64_t v : {std::uint64_t{offsets.size()}, std::uint64_t{0}, table})
            for (int s = 56; s >= 0; s -= 8) b.push_back(static_cast<char>((v >> s) & 0xFF));
        return b;
    }
};

// A hand-made binary list of `count` arrays; array i holds `fanOut`
// references to array `next(i)`, the last one is empty.
std::string chainedArrays(std::uint32_t count, int fanOut, std::uint32_t (*next)(std::uint32_t)) {
    BinaryList list;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The last array is written empty only when next(i) would run past the end. A wrapping
        // next, as in the cycle case, keeps its reference and closes the loop.
        if (i + 1 < count || next(i) != i + 1) list.array(fanOut, next(i));
        else list.array(0, 0);
    }
    return list.bytes();
}

// A binary list of `levels` arrays, each holding `fanOut` references to the
// next; the last one refers to one text of `textBytes` bytes.
std::string sharedText(std::uint32_t levels, int fanOut, std::uint32_t textBytes) {
    BinaryList list;
    // Array i points at array i+1, so object number levels is the text. Its marker bytes come
    // first, then its length through put32, then the x's.
    for (std::uint32_t i = 0; i < levels; ++i) list.array(fanOut, i + 1);
    list.object();
    list.b += "\x5F\x12";
    list.put32(textBytes);
    list.b.append(textBytes, 'x');
    return list.bytes();
}

// {1: "v"}: libplist's own reader ends the process on such a key.
std::string numberKeyedDictionary() {
    std::string b = "bplist00";
    b += "\xD1\x01\x02";  // object 0 at 8: dictionary, key 1, value 2
    b += "\x10\x01";      // object 1 at 11: integer 1
    b += "\x51v";          // object 2 at 13: "v"
    b += "\x08\x0B\x0D";  // offset table at 15
    b.append(6, '\0');
    b += "\x01\x01";
    for (std::uint64_t v : {std::uint64_t{3}, std::uint64_t{0}, std::uint64_t{15}})
        for (int s = 56; s >= 0; s -= 8) b.push_back(static_cast<char>((v >> s) & 0xFF));
    return b;
}

// Both encodings of one dictionary must read alike. A typed getter gives nullopt on a kind
// mismatch, as boolFor on the text Label shows, and get gives nullptr for an absent key.
TEST(PropertyList, ReadsBinaryAndXmlAlike) {
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        auto value = PropertyList::parse(plistBytes(sampleDictionary(), binary));
        ASSERT_TRUE(value);
        EXPECT_EQ(value->stringFor("Label"), "com.example.agent");
        EXPECT_EQ(value->boolFor("RunAtLoad"), true);
        EXPECT_EQ(value->boolFor("Label"), std::nullopt);
        ASSERT_TRUE(value->get("Count"));
        // The 2^64-5 stored as unsigned comes back as -5 in the signed integer field.
        EXPECT_EQ(value->get("Count")->integer, -5);
        ASSERT_TRUE(value->get("Ref"));
        EXPECT_TRUE(value->get("Ref")->is(PlistValue::Kind::uid));
        EXPECT_EQ(value->get("Ref")->integer, 7);
        const PlistValue* args = value->get("ProgramArguments");
        ASSERT_TRUE(args && args->is(PlistValue::Kind::array));
        ASSERT_EQ(args->items.size(), 2u);
        EXPECT_EQ(args->items[1].text, "-c");
        EXPECT_EQ(value->get("Missing"), nullptr);
    }
}

TEST(PropertyList, ReadsEveryKindOfValue) {
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        plist_t dict = plist_new_dict();
        // Two-, three- and four-byte UTF-8 sequences, which both readers must keep intact.
        plist_dict_set_item(dict, "name", plist_new_string("Caf\xC3\xA9 \xED\x95\x9C \xF0\x9F\x98\x80"));
        plist_dict_set_item(dict, "real", plist_new_real(2.5));
        plist_dict_set_item(dict, "date", plist_new_date(86400, 0));
        plist_dict_set_item(dict, "data", plist_new_data("\x00\x01\xFFz", 4));
        plist_dict_set_item(dict, "big", plist_new_uint(4000000000ULL));
        plist_dict_set_item(dict, "no", plist_new_bool(0));
        auto value = PropertyList::parse(plistBytes(dict, binary));
        ASSERT_TRUE(value);
        EXPECT_EQ(value->stringFor("name"), "Caf\xC3\xA9 \xED\x95\x9C \xF0\x9F\x98\x80");
        EXPECT_EQ(value->get("real")->real, 2.5);
        EXPECT_TRUE(value->get("date")->is(PlistValue::Kind::date));
        // A date's value lives in real; it must equal the 86400 it was built with.
        EXPECT_EQ(value->get("date")->real, 86400);
        // Data keeps its bytes in text, a zero byte included.
        EXPECT_EQ(value->get("data")->text, std::string("\x00\x01\xFFz", 4));
        EXPECT_EQ(value->get("big")->integer, 4000000000LL);
        EXPECT_EQ(value->boolFor("no"), false);
        // keys keeps the order in which entries were set, not a sorted order.
        EXPECT_EQ(value->keys, (std::vector<std::string>{"name", "real", "date", "data", "big", "no"}));
    }
}

TEST(PropertyList, RefusesMalformedAndHostileDocuments) {
    // XML nested 100000 arrays deep, which the reader must refuse.
    std::string deepXml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < 100000; ++i) deepXml += "<array>";
    for (int i = 0; i < 100000; ++i) deepXml += "</array>";
    deepXml += "</plist>";
    std::string binary = plistBytes(sampleDictionary(), true);

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"plain text", "Label = agent; and more"},
        {"text pair without its semicolon", "{ a = b }"},
        {"text array cut short", "(a, b"},
        {"text data of odd length", "<0fb>"},
        {"text comment that never ends", "{ a = b; } /* note"},
        {"text followed by more", "{ a = b; } c"},
        {"deep text", std::string(100000, '(') + std::string(100000, ')')},
        {"text of too many values", repeated("a;", PropertyList::maxValues + 1)},
        {"truncated binary", binary.substr(0, binary.size() / 2)},
        {"binary without trailer", "bplist00"},
        {"xml cut short", "<?xml version=\"1.0\"?><plist><dict><key>a</key>"},
        {"deep xml", deepXml},
        {"xml after other text", "#!<plist><true/></plist>"},
        {"xml without plist root", "<dict><key>a</key><string>b</string></dict>"},
        {"xml key without value", "<plist><dict><key>a</key></dict></plist>"},
        {"xml unknown element", "<plist><dict><key>a</key><thing/></dict></plist>"},
        {"xml bad integer", "<plist><integer>12x</integer></plist>"},
        {"binary key that is not text", numberKeyedDictionary()},
        {"deep binary", chainedArrays(100000, 1, [](std::uint32_t i) { return i + 1; })},
        {"binary cycle", chainedArrays(3, 1, [](std::uint32_t i) { return (i + 1) % 3; })},
        // Each level holds the next one twice: 2^60 values once unfolded.
        {"shared binary", chainedArrays(60, 2, [](std::uint32_t i) { return i + 1; })},
        // Few values, but a megabyte of text copied to each of 38416 places.
        {"shared text", sharedText(4, 14, 1u << 20)},
    };
    for (const auto& c : cases) EXPECT_FALSE(PropertyList::parse(c.bytes)) << c.name;

    // These counterparts must still read: a chain of 100 arrays, twelve levels each holding the
    // next twice (2^12 values once unfolded), and a shared text copied to 14 × 14 places.
    EXPECT_TRUE(PropertyList::parse(chainedArrays(100, 1, [](std::uint32_t i) { return i + 1; })));
    EXPECT_TRUE(PropertyList::parse(chainedArrays(12, 2, [](std::uint32_t i) { return i + 1; })));
    auto shared = PropertyList::parse(sharedText(2, 14, 1000));
    ASSERT_TRUE(shared);
    // Index 13 at each of the two levels is the last reference, and it leads to the shared text.
    EXPECT_EQ(shared->items.at(13).items.at(13).text, std::string(1000, 'x'));
}

// Builders for expected trees. str relies on the default kind, which parsed strings compare equal
// to. dict fills keys and items in step.
PlistValue str(std::string text) {
    PlistValue v;
    v.text = std::move(text);
    return v;
}
PlistValue dict(std::vector<std::pair<std::string, PlistValue>> entries) {
    PlistValue v;
    v.kind = PlistValue::Kind::dictionary;
    for (auto& [key, value] : entries) {
        v.keys.push_back(key);
        v.items.push_back(std::move(value));
    }
    return v;
}
PlistValue list(std::vector<PlistValue> items) {
    PlistValue v;
    v.kind = PlistValue::Kind::array;
    v.items = std::move(items);
    return v;
}
PlistValue bytes(std::string data) {
    PlistValue v = str(std::move(data));
    v.kind = PlistValue::Kind::data;
    return v;
}

// UTF-16 text with its byte order mark.
std::string utf16(std::u16string_view text, bool little) {
    // Starts with the byte-order mark in the chosen order, then writes each UTF-16 unit as two
    // bytes. Units pass through as given, so lone surrogates can be written.
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t unit : text) {
        char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out += little ? std::string{low, high} : std::string{high, low};
    }
    return out;
}

// A binary list of one string object: `marker` is 0x50 (ASCII) or 0x60
// (UTF-16), `payload` its bytes, `count` its length in units.
std::string binaryString(unsigned char marker, std::size_t count, const std::string& payload) {
    BinaryList list;
    list.object();
    // The string's count goes into the marker's low bits, so it must stay small enough to fit
    // there.
    list.b.push_back(static_cast<char>(marker | count));
    list.b += payload;
    return list.bytes();
}

TEST(PropertyList, ReadsEveryFormSideBySide) {
    const PlistValue cafe = dict({{"name", str("Caf\xC3\xA9")}});
    plist_t xmlSource = plist_new_dict();
    plist_dict_set_item(xmlSource, "name", plist_new_string("Caf\xC3\xA9"));
    plist_t binarySource = plist_copy(xmlSource);
    struct Case {
        const char* name;
        std::string bytes;
        PlistValue expected;
    };
    // Every spelling must give the same tree. A key alone maps to itself, a repeated key keeps its
    // last value, \U escapes are UTF-16 units that pair into one character, \101 is the octal
    // escape for A, and unquoted words and <hex> data parse as text and bytes.
    const Case cases[] = {
        {"xml", plistBytes(xmlSource, false), cafe},
        {"binary", plistBytes(binarySource, true), cafe},
        {"old text form", "{ name = \"Caf\xC3\xA9\"; }", cafe},
        {"strings file", "/* Title */\n\"name\" = \"Caf\\U00e9\";\n// end\n", cafe},
        {"strings file, UTF-8 mark", "\xEF\xBB\xBF\"name\" = \"Caf\xC3\xA9\";", cafe},
        {"strings file, UTF-16 little-endian", utf16(u"\"name\" = \"Caf\u00e9\";\n", true), cafe},
        {"strings file, UTF-16 big-endian", utf16(u"/* c */ name = 'Caf\u00e9';", false), cafe},
        {"empty dictionary", "{}", dict({})},
        {"nothing but a comment", "// nothing yet\n", dict({})},
        {"key alone", "\"Done\";", dict({{"Done", str("Done")}})},
        {"key twice", "a = 1; a = 2;", dict({{"a", str("2")}})},
        {"nested values",
         "{ list = (a, \"b c\", <0fbd 77>, ); inner = { path = /usr/bin/x-1.0_$:; }; }",
         dict({{"list", list({str("a"), str("b c"), bytes("\x0F\xBD\x77")})},
               {"inner", dict({{"path", str("/usr/bin/x-1.0_$:")}})}})},
        {"escapes", "( \"\\t\\\"\\101\\UD83D\\UDE00\" )", list({str("\t\"A\xF0\x9F\x98\x80")})},
        {"top-level string", "'one'", str("one")},
    };
    for (const auto& c : cases) {
        auto value = PropertyList::parse(c.bytes);
        ASSERT_TRUE(value) << c.name;
        EXPECT_EQ(*value, c.expected) << c.name;
    }
}

// The bytes the XML parser holds at its peak while `body` runs: its tree's
// pages and its copy of the document, counted through its own allocation
// functions (plain malloc and free, as its defaults, so that a block made
// before or after the count frees as usual).
std::size_t xmlParserPeak(const std::function<void()>& body) {
    // Static because allocate and deallocate must be captureless lambdas to pass as function
    // pointers. now is the live byte count and peak its highest value.
    static std::size_t now = 0, peak = 0;
    // Each block keeps its size just before the pointer handed out. Placing the size ahead of a
    // max_align_t member keeps the returned address aligned for any type.
    struct Block {
        std::size_t size;
        std::max_align_t align;
    };
    auto allocate = [](std::size_t size) -> void* {
        auto* block = static_cast<Block*>(std::malloc(offsetof(Block, align) + size));
        if (!block) return nullptr;
        block->size = size;
        peak = std::max(peak, now += size);
        return &block->align;
    };
    auto deallocate = [](void* pointer) {
        if (!pointer) return;
        // Steps back from the handed-out pointer to the block header to learn how many bytes are
        // freed.
        auto* block = reinterpret_cast<Block*>(static_cast<char*>(pointer) - offsetof(Block, align));
        now -= block->size;
        std::free(block);
    };
    // Saves the parser's functions and puts them back after body, so later tests allocate as
    // before.
    const auto allocateBefore = pugi::get_memory_allocation_function();
    const auto deallocateBefore = pugi::get_memory_deallocation_function();
    now = peak = 0;
    pugi::set_memory_management_functions(allocate, deallocate);
    body();
    pugi::set_memory_management_functions(allocateBefore, deallocateBefore);
    return peak;
}

// A list of more values than it may hold, each a short element: the
// parser's tree of it would take many times its bytes, so it is refused
// before the tree is built.
TEST(PropertyList, AnXmlListOfTooManyElementsIsRefusedBeforeItIsBuilt) {
    // Lowers the value bound to 10000 and keeps the default depth and file size, so any refusal
    // comes from counting values.
    const PropertyList::Limits limits{PropertyList::maxDepth, 10'000, PropertyList::maxFileBytes};
    const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>";
    const std::string many = head + repeated("<true/>", limits.values + 1) + "</array></plist>";
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The UTF-16 copy doubles every byte. The last two cases stay within the element count but add
    // text between elements or between comments, and that text must be counted too.
    const Case cases[] = {
        {"UTF-8", many},
        {"UTF-16", utf16(std::u16string(many.begin(), many.end()), true)},
        // As many elements as the list may hold, with texts between them.
        {"texts between elements", head + repeated("<string>a</string>x", limits.values - 2) + "</array></plist>"},
        {"texts between comments", "<plist><string>" + repeated("a<!---->", 2 * limits.values) + "</string></plist>"},
    };
    for (const auto& c : cases) {
        bool beyond = false;
        const std::size_t peak =
            xmlParserPeak([&] { EXPECT_FALSE(PropertyList::parse(c.bytes, &beyond, limits)) << c.name; });
        EXPECT_TRUE(beyond) << c.name;
        // beyond says that the bound caused the refusal, and the parser's peak must stay under the
        // input's size, which a fully built tree would exceed.
        EXPECT_LT(peak, c.bytes.size()) << c.name;
    }
    // The default bound holds the same way.
    const std::string tooMany = head + repeated("<true/>", PropertyList::maxValues + 1) + "</array></plist>";
    bool beyond = false;
    EXPECT_FALSE(PropertyList::parse(tooMany, &beyond));
    EXPECT_TRUE(beyond);
}

// Only what becomes a node is counted: markup inside comments, character
// data and attribute values is text, and white space between elements is
// nothing.
TEST(PropertyList, XmlElementsAreCountedAsTheParserWouldMakeThem) {
    // A bound of three values: plist, array and one true fit exactly, since every element counts,
    // the root included, and the white space between them does not.
    const PropertyList::Limits three{PropertyList::maxDepth, 3, PropertyList::maxFileBytes};
    struct Case {
        const char* name;
        std::string bytes;
        bool read;
    };
    const Case cases[] = {
        {"three elements", "<plist>\n  <array>\n    <true/>\n  </array>\n</plist>", true},
        {"four elements", "<plist><array><true/><true/></array></plist>", false},
        {"markup in a comment", "<plist><!-- <true/><true/><true/> --><array><true/></array></plist>", true},
        {"markup as character data", "<plist><array><string><![CDATA[<a/><b/><c/>]]></string></array></plist>", true},
        {"markup in an attribute", "<plist version=\"<a/><b/>\"><array><true/></array></plist>", true},
        {"a document type", "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\"><plist><array/></plist>",
         true},
    };
    for (const auto& c : cases) {
        bool beyond = false;
        EXPECT_EQ(PropertyList::parse(c.bytes, &beyond, three).has_value(), c.read) << c.name;
        // beyond must be set exactly when the document is refused, because every refusal in this
        // table comes from the count.
        EXPECT_EQ(beyond, !c.read) << c.name;
    }
}

TEST(PropertyList, TextThatIsNotWellFormedUnicodeIsRefused) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each case breaks one encoding rule: a non-ASCII byte in binary ASCII, an unpaired UTF-16
    // half, cut, overlong or surrogate-coded UTF-8, a lone \U surrogate, or a UTF-16 file of odd
    // length.
    const Case cases[] = {
        {"binary ASCII with a stray byte", binaryString(0x50, 3, "a\xFF" "b")},
        {"binary UTF-16 lone high surrogate", binaryString(0x60, 2, std::string("\xD8\x3D\x00\x61", 4))},
        {"binary UTF-16 lone low surrogate", binaryString(0x60, 1, "\xDE\x00")},
        {"xml string cut in a sequence", "<plist><string>a\xC3(</string></plist>"},
        {"xml key with a stray byte", "<plist><dict><key>\xFF</key><true/></dict></plist>"},
        {"xml overlong slash", "<plist><string>\xC0\xAF</string></plist>"},
        {"xml encoded surrogate", "<plist><string>\xED\xA0\x80</string></plist>"},
        {"text with a stray byte", "{ a = \"\xFF\"; }"},
        {"text escape with a lone surrogate", "{ a = \"\\UD83Dx\"; }"},
        {"UTF-16 strings file with a lone surrogate", utf16(u"a = \"\xD83D\";", true)},
        {"UTF-16 strings file of odd length", utf16(u"a = b;", true) + "x"},
    };
    for (const auto& c : cases) EXPECT_FALSE(PropertyList::parse(c.bytes)) << c.name;
    // A proper high-low pair in binary UTF-16 reads as one four-byte UTF-8 character.
    EXPECT_EQ(PropertyList::parse(binaryString(0x60, 2, std::string("\xD8\x3D\xDE\x00", 4))), str("\xF0\x9F\x98\x80"));
    // The binary ASCII form is still accepted when its bytes are valid UTF-8, as é is here.
    EXPECT_EQ(PropertyList::parse(binaryString(0x50, 2, "\xC3\xA9")), str("\xC3\xA9"));
}

// couldBegin judges from the leading bytes alone whether some accepted form may start there. A
// partial magic, a byte-order mark, comments and white space before the first sign keep it
// possible, and so does an empty prefix or a single byte that may start a mark. A closing brace or
// a bare semicolon first, a shebang, or other leading bytes rule it out.
TEST(PropertyList, FirstBytesThatNoFormatBeginsWith) {
    struct Case {
        std::string prefix;
        bool possible;
    };
    const Case cases[] = {
        {"bplist00\xD1", true},
        {"bpl", true},
        {"  <?xml version", true},
        {"\xEF\xBB\xBF{", true},
        {"/* long comment not yet closed", true},
        {"// line\n  \"key\"", true},
        {utf16(u"  (", false), true},
        {std::string("\0\0\xFE\xFF\0\0\0<", 8), true},
        {std::string("\0<\0?\0x", 6), true},
        {"Label = x;", true},
        {"", true},
        {"\xFF", true},
        {"\xFE", true},
        {"\xEF\xBB\xBF}", false},
        {std::string("\0\0\0\x14" "ftyp", 8), false},
        {"\xFF\xD8\xFF\xE0", false},
        {"  } {", false},
        {"/* note */ ;", false},
        {"#!/bin/sh", false},
        {utf16(u"\u00e9", true), false},
    };
    for (const auto& c : cases) EXPECT_EQ(PropertyList::couldBegin(c.prefix), c.possible) << c.prefix;
}

// read accepts any top-level value. readDictionary also wants a dictionary at the top, so it gives
// nothing for an array, a folder or a missing file.
TEST(PropertyList, ReadDictionaryWantsAFileWithADictionary) {
    FakeHome home;
    plist_t array = plist_new_array();
    plist_array_append_item(array, plist_new_string("x"));
    home.text("list.plist", plistBytes(array, false));
    home.text("dict.plist", plistBytes(sampleDictionary(), true));
    home.folder("folder.plist");

    EXPECT_TRUE(PropertyList::readDictionary(home / "dict.plist"));
    EXPECT_TRUE(PropertyList::read(home / "list.plist"));
    EXPECT_FALSE(PropertyList::readDictionary(home / "list.plist"));
    EXPECT_FALSE(PropertyList::readDictionary(home / "folder.plist"));
    EXPECT_FALSE(PropertyList::readDictionary(home / "absent.plist"));
}

// Lists that other programs put in place may lead anywhere: to the reading
// process's own memory (an error at the first byte), to its page map (no
// size, endless content), to a pipe, or past the bound of a list file.
TEST(PropertyList, ALinkToASpecialFileOrAnOversizedFileReadsAsNothing) {
    FakeHome home;
    ASSERT_EQ(::mkfifo((home / "pipe").c_str(), 0600), 0);
    home.text("dict.plist", plistBytes(sampleDictionary(), false));
    // A valid list, padded with white space past the bound.
    std::string padded = plistBytes(sampleDictionary(), false);
    // Spaces placed before the plist element keep the file a valid list but make it larger than
    // maxFileBytes.
    padded.insert(padded.find("<plist"), PropertyList::maxFileBytes, ' ');
    home.text("padded.plist", padded);
    const std::pair<const char*, std::filesystem::path> cases[] = {
        {"mem", "/proc/self/mem"}, {"pagemap", "/proc/self/pagemap"}, {"pipe", home / "pipe"},
        {"padded", home / "padded.plist"}};
    // Each target is opened through a symbolic link named like a list file.
    for (const auto& [name, target] : cases)
        EXPECT_FALSE(PropertyList::read(home.link(std::string("links/") + name + ".plist", target))) << name;
    // A link to an ordinary list still reads, so a link by itself is not grounds to refuse.
    EXPECT_TRUE(PropertyList::readDictionary(home.link("link.plist", home / "dict.plist")));
}

}  // namespace
