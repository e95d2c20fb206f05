#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/PropertyList.h"

// A URL as a keyed archive keeps it: the text as written and, for a URL
// relative to another one, that base URL resolved to its absolute text.
struct ArchivedUrl {
    std::string relative;
    std::optional<std::string> base;

    std::string absoluteString() const;
    // Percent escapes decoded, no trailing slash (except for "/").
    std::string path() const;
    std::string relativePath() const;

    bool operator==(const ArchivedUrl&) const = default;
};

// A read-only view of a keyed archive ($archiver, $top, $objects). Objects
// are decoded only when asked for, so a part nobody reads cannot spoil the
// rest. The archive comes from outside: every walk from object to object
// goes through enter()/leave(), which refuse cycles, deep nesting and
// unbounded unfolding of shared objects, and mark the archive as broken.
class KeyedArchive {
public:
    // An index into $objects (a UID of the archive).
    using Ref = std::uint64_t;

    // Real archives are large and flat: a store of 100,000 records in
    // 50 MB is read whole. What sharing and nesting could unfold beyond that
    // is refused.
    static constexpr int maxDepth = 64;
    static constexpr std::int64_t maxEntries = 4'000'000;
    // Text handed out in all: one text shared by many objects is copied for
    // each of them.
    static constexpr std::uint64_t maxTextBytes = PropertyList::maxFileBytes;
    // The property list under the archive: every object's values, a shared
    // value counted at each place it is used. A store of 100,000 records
    // with the fields macOS writes holds up to 6 million.
    static constexpr PropertyList::Limits listLimits{PropertyList::maxDepth, 10'000'000, 2 * PropertyList::maxFileBytes};

    static std::optional<KeyedArchive> parse(std::string_view bytes);

    // The object that $top names under `key`.
    std::optional<Ref> top(std::string_view key) const;
    // The reference a field value holds, when it is a UID within $objects.
    std::optional<Ref> reference(const PlistValue& value) const;
    bool isNull(Ref ref) const { return ref == 0; }

    // The archived class name of an object; nothing for plain values and null.
    std::optional<std::string> className(Ref ref) const;
    // A field of an object, as stored (inline value or UID).
    const PlistValue* field(Ref ref, std::string_view key) const;
    // A field that refers to another object.
    std::optional<Ref> fieldReference(Ref ref, std::string_view key) const;

    // Foundation values: each gives nothing when the object is of another kind.
    // A text beyond maxTextBytes in all gives nothing and marks the archive
    // as broken.
    std::optional<std::string> string(Ref ref);
    std::optional<std::vector<Ref>> array(Ref ref) const;
    std::optional<std::vector<std::pair<Ref, Ref>>> dictionary(Ref ref) const;
    std::optional<ArchivedUrl> url(Ref ref);

    // Marks `ref` as being decoded. False, and the archive broken, when it
    // already is (a cycle), when nesting passes maxDepth or when more than
    // maxEntries objects were entered in all.
    bool enter(Ref ref);
    void leave();
    bool broken() const { return broken_; }

private:
    KeyedArchive(PlistValue top, std::vector<PlistValue> objects)
        : top_(std::move(top)), objects_(std::move(objects)) {}
    const PlistValue* object(Ref ref) const;
    std::optional<std::string> counted(const std::string& text);

    PlistValue top_;
    std::vector<PlistValue> objects_;
    std::vector<Ref> path_;
    std::int64_t entered_ = 0;
    std::uint64_t textBytes_ = 0;
    bool broken_ = false;
};
