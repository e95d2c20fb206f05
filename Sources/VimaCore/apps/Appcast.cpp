#include "apps/Appcast.h"

#include <pugixml.hpp>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "apps/UpdateVersion.h"
#include "base/Text.h"

namespace {

// The feeds are read without namespaces, so these names carry their prefix.
constexpr const char* kShortVersion = "sparkle:shortVersionString";
constexpr const char* kVersion = "sparkle:version";

// Bytes of text the replay of a feed may read and copy, per byte of the
// feed; an ordinary feed needs about two.
constexpr std::size_t kBudgetPerByte = 8;
constexpr std::size_t kBudgetBase = 1u << 20;

// Comments are kept as nodes only so that their text is known not to hold an
// end tag; whitespace is kept because it is character data like any other.
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_comments | pugi::parse_pi;

bool isSpaceOrBreak(UChar32 c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    const auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// `text` must be well-formed UTF-8.
std::string trimmed(const std::string& text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t begin = 0;
    std::int32_t end = static_cast<std::int32_t>(text.size());
    while (begin < end) {
        std::int32_t next = begin;
        UChar32 c;
        U8_NEXT(s, next, end, c);
        if (!isSpaceOrBreak(c)) break;
        begin = next;
    }
    while (end > begin) {
        std::int32_t previous = end;
        UChar32 c;
        U8_PREV(s, begin, previous, c);
        if (!isSpaceOrBreak(c)) break;
        end = previous;
    }
    return text.substr(begin, end - begin);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where the end tag "</name>" found at or after `from` and before `limit`
// ends, or npos.
std::size_t endTagAfter(std::string_view raw, std::size_t from, std::size_t limit, std::string_view name) {
    const std::string tag = "</" + std::string(name);
    for (std::size_t at = raw.find(tag, from); at != std::string_view::npos && at < limit; at = raw.find(tag, at + 1)) {
        std::size_t i = at + tag.size();
        while (i < limit && isSpace(raw[i])) ++i;
        if (i < limit && raw[i] == '>') return i + 1;
    }
    return std::string_view::npos;
}

// Where the start tag whose name ends at `from` ends, and whether it closes
// its element itself ("<enclosure .../>"); npos when it is cut short.
std::pair<std::size_t, bool> startTagEnd(std::string_view raw, std::size_t from, std::size_t limit) {
    char quote = 0;
    for (std::size_t i = from; i < limit; ++i) {
        const char c = raw[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return {i + 1, i > from && raw[i - 1] == '/'};
        }
    }
    return {std::string_view::npos, false};
}

// A document that fails to parse keeps what was read up to the failure, but
// the elements still open there were never finished: they are the tail of
// the chain of last children, and each is found open by the absence of its
// end tag between its last content and the failure.
std::unordered_set<const void*> unfinished(const pugi::xml_document& document, std::string_view raw,
                                           std::size_t failure) {
    std::vector<pugi::xml_node> chain;
    for (pugi::xml_node node = document.last_child(); node && node.type() == pugi::node_element;
         node = node.last_child())
        chain.push_back(node);

    std::unordered_set<const void*> open;
    const std::size_t limit = std::min(failure, raw.size());
    std::size_t position = std::string_view::npos;
    if (!chain.empty()) {
        const pugi::xml_node deepest = chain.back();
        const pugi::xml_node last = deepest.last_child();
        if (last) {
            const std::ptrdiff_t at = last.offset_debug();
            if (at >= 0) position = static_cast<std::size_t>(at) + std::char_traits<char>::length(last.value());
        } else if (deepest.offset_debug() >= 0) {
            const auto nameEnd =
                static_cast<std::size_t>(deepest.offset_debug()) + std::char_traits<char>::length(deepest.name());
            const auto [tagEnd, selfClosed] = startTagEnd(raw, nameEnd, limit);
            position = tagEnd;
            if (selfClosed) {
                chain.pop_back();
            }
        }
    }
    while (!chain.empty()) {
        if (position != std::string_view::npos) position = endTagAfter(raw, position, limit, chain.back().name());
        if (position == std::string_view::npos) {
            for (const pugi::xml_node& node : chain) open.insert(node.internal_object());
            break;
        }
        chain.pop_back();
    }
    return open;
}

// Replays the document in reading order as the events of a streaming
// reader, so that the order rules of the feed (a later short version wins, a
// version counts only while none is set) hold as in the text.
class Reader {
public:
    // Text is gathered anew after each element start but not after an end,
    // so that a hostile feed can make every one of many nested ends read the
    // same long text again; the budget, a few times the feed's size, stops
    // the replay there, and what was complete before it still counts.
    Reader(std::unordered_set<const void*> open, std::size_t budget) : open_(std::move(open)), budget_(budget) {}

    void read(const pugi::xml_node& root) {
        struct Step {
            pugi::xml_node node;
            bool entered;
        };
        std::vector<Step> stack;
        for (pugi::xml_node child = root.last_child(); child; child = child.previous_sibling())
            stack.push_back({child, false});
        while (!stack.empty() && !exhausted_) {
            Step& step = stack.back();
            const pugi::xml_node node = step.node;
            if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
                text_ += node.value();
                stack.pop_back();
            } else if (node.type() != pugi::node_element) {
                stack.pop_back();
            } else if (!step.entered) {
                step.entered = true;
                start(node);
                for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
                    stack.push_back({child, false});
            } else {
                if (!open_.count(node.internal_object())) end(node.name());
                stack.pop_back();
            }
        }
    }

    std::vector<AppcastItem> items;

private:
    void start(const pugi::xml_node& node) {
        text_.clear();
        const std::string_view name = node.name();
        if (name == "item") {
            inItem_ = true;
            current_ = {};
        } else if (name == "enclosure" && inItem_) {
            if (const pugi::xml_attribute url = node.attribute("url")) current_.url = url.value();
            if (const pugi::xml_attribute shortVersion = node.attribute(kShortVersion))
                current_.version = shortVersion.value();
            else if (current_.version.empty())
                current_.version = node.attribute(kVersion).value();
        }
    }

    bool spend(std::size_t bytes) {
        if (bytes > budget_) {
            exhausted_ = true;
            return false;
        }
        budget_ -= bytes;
        return true;
    }

    void end(std::string_view name) {
        if (inItem_ && (name == kShortVersion || name == kVersion || name == "description")) {
            if (!spend(text_.size())) return;
            const std::string t = trimmed(Text::repairedUtf8(text_));
            if (name == kShortVersion) {
                if (!t.empty()) current_.version = t;
            } else if (name == kVersion) {
                if (current_.version.empty() && !t.empty()) current_.version = t;
            } else {
                current_.notes = t;
            }
        }
        if (name == "item") {
            inItem_ = false;
            if (current_.version.empty()) return;
            if (!spend(current_.version.size() + current_.url.size() + current_.notes.size())) return;
            items.push_back({Text::repairedUtf8(current_.version), Text::repairedUtf8(current_.url), current_.notes});
        }
    }

    std::unordered_set<const void*> open_;
    std::size_t budget_;
    bool exhausted_ = false;
    AppcastItem current_;
    std::string text_;
    bool inItem_ = false;
};

// The numbers of a version without its trailing zeros, so that comparing two
// of them costs no more than the shorter one.
std::vector<std::int64_t> significantNumbers(std::string_view version) {
    std::vector<std::int64_t> numbers = Updates::versionNumbers(version);
    while (!numbers.empty() && numbers.back() == 0) numbers.pop_back();
    return numbers;
}

bool later(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b) {
    return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end());
}

}  // namespace

namespace Appcast {

std::optional<AppcastItem> latest(std::string_view feed) {
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer(feed.data(), feed.size(), kParseOptions, pugi::encoding_utf8);
    std::unordered_set<const void*> open;
    if (!result) open = unfinished(document, feed, static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, result.offset)));

    Reader reader(std::move(open), kBudgetPerByte * feed.size() + kBudgetBase);
    reader.read(document);
    if (reader.items.empty()) return std::nullopt;
    const AppcastItem* best = &reader.items.front();
    std::vector<std::int64_t> bestNumbers = significantNumbers(best->version);
    for (const AppcastItem& item : reader.items) {
        std::vector<std::int64_t> numbers = significantNumbers(item.version);
        if (later(numbers, bestNumbers)) {
            best = &item;
            bestNumbers = std::move(numbers);
        }
    }
    return *best;
}

bool supersedes(std::string_view version, std::string_view other) {
    return later(significantNumbers(version), significantNumbers(other));
}

}  // namespace Appcast
