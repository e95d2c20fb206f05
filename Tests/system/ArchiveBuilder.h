/*
 * Builds NSKeyedArchiver-style archives for tests, in one of two modes chosen at construction.
 * Calls that add an object return its UID, its index in $objects, and index 0 holds "$null" from
 * construction. Objects refer to each other through ref(uid), and bytes() wraps the table with
 * $archiver, $version and $top. By default objects are kept as libplist nodes and serialized by
 * plistBytes. In compact mode, the nested BinaryWriter encodes each object at once, shares equal
 * leaf values and writes the binary plist itself. Values passed in belong to the builder from then
 * on.
 */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

#include <plist/plist.h>

#include "support/PlistBytes.h"

// Builds keyed archives the way Foundation writes them: a $objects table
// whose first entry is "$null", objects as dictionaries with a $class UID,
// references as UIDs. Tests write malformed ones by hand through raw().
class ArchiveBuilder {
public:
    using Uid = std::uint64_t;
    using Field = std::pair<std::string, plist_t>;

    // A compact builder writes each object as it comes, with a small binary
    // writer of its own, and keeps no libplist values: for stores of many
    // thousand records, which libplist's writer (it looks each number up
    // among all numbers before it) would take minutes over.
    explicit ArchiveBuilder(bool compact = false) : compact_(compact) { raw(plist_new_string("$null")); }
    // Only the default mode keeps nodes; in compact mode objects_ stays empty.
    ~ArchiveBuilder() {
        for (plist_t o : objects_) plist_free(o);
    }
    ArchiveBuilder(const ArchiveBuilder&) = delete;
    ArchiveBuilder& operator=(const ArchiveBuilder&) = delete;

    static plist_t ref(Uid uid) { return plist_new_uid(uid); }
    static plist_t integer(std::int64_t v) { return plist_new_uint(static_cast<std::uint64_t>(v)); }

    // The UID is the position in the table. In compact mode the node is encoded and then freed, so
    // the caller gives it up in either mode.
    Uid raw(plist_t value) {
        if (compact_) {
            written_.push_back(writer_.add(value));
            plist_free(value);
            return written_.size() - 1;
        }
        objects_.push_back(value);
        return objects_.size() - 1;
    }
    // A slot filled later, so that objects can refer forward (or to themselves).
    Uid reserve() { return raw(plist_new_string("placeholder")); }
    // In compact mode the slot points to the new encoding. The placeholder's bytes stay in the
    // writer's data, no longer referenced by $objects.
    void fill(Uid slot, plist_t value) {
        if (compact_) {
            written_[slot] = writer_.add(value);
            plist_free(value);
            return;
        }
        plist_free(objects_[slot]);
        objects_[slot] = value;
    }

    // Compact mode writes the text straight into the writer, so two equal strings share one
    // encoded object yet still take two UIDs.
    Uid string(const std::string& s) {
        if (!compact_) return raw(plist_new_string(s.c_str()));
        written_.push_back(writer_.text(s));
        return written_.size() - 1;
    }
    // One description per class, as Foundation writes it.
    Uid cls(const std::string& name) {
        // Cached by name, so every object of a class points to the same description. The
        // description lists the class, then NSObject.
        if (auto found = classes_.find(name); found != classes_.end()) return found->second;
        plist_t d = plist_new_dict();
        plist_dict_set_item(d, "$classname", plist_new_string(name.c_str()));
        plist_t chain = plist_new_array();
        plist_array_append_item(chain, plist_new_string(name.c_str()));
        plist_array_append_item(chain, plist_new_string("NSObject"));
        plist_dict_set_item(d, "$classes", chain);
        return classes_[name] = raw(d);
    }
    // The dictionary takes ownership of each field value.
    plist_t objectValue(const std::string& className, const std::vector<Field>& fields) {
        plist_t d = plist_new_dict();
        plist_dict_set_item(d, "$class", ref(cls(className)));
        for (const auto& [key, value] : fields) plist_dict_set_item(d, key.c_str(), value);
        return d;
    }
    Uid object(const std::string& className, const std::vector<Field>& fields) {
        if (!compact_) return raw(objectValue(className, fields));
        // $class is encoded first, then the fields in the given order. Each field is freed after
        // encoding, as raw() does.
        std::vector<std::pair<BinaryWriter::Index, BinaryWriter::Index>> entries;
        plist_t classRef = ref(cls(className));
        entries.emplace_back(writer_.text("$class"), writer_.add(classRef));
        plist_free(classRef);
        for (const auto& [key, value] : fields) {
            entries.emplace_back(writer_.text(key), writer_.add(value));
            plist_free(value);
        }
        written_.push_back(writer_.dictionary(entries));
        return written_.size() - 1;
    }
    plist_t uidList(const std::vector<Uid>& uids) {
        plist_t list = plist_new_array();
        for (Uid u : uids) plist_array_append_item(list, ref(u));
        return list;
    }
    Uid array(const std::vector<Uid>& uids, const std::string& className = "NSArray") {
        return object(className, {{"NS.objects", uidList(uids)}});
    }
    // Keys and values go into two parallel UID lists in the given order, as NSDictionary archives
    // hold them.
    Uid dictionary(const std::vector<std::pair<Uid, Uid>>& entries) {
        std::vector<Uid> keys, values;
        for (auto [k, v] : entries) {
            keys.push_back(k);
            values.push_back(v);
        }
        return object("NSDictionary", {{"NS.keys", uidList(keys)}, {"NS.objects", uidList(values)}});
    }
    // UID 0 is the $null object, so a URL made without a base has none.
    Uid url(const std::string& relative, Uid base = 0) {
        return object("NSURL", {{"NS.base", ref(base)}, {"NS.relative", ref(string(relative))}});
    }

    // The archive with `top` under the top-level key `key`.
    std::string bytes(const std::string& key, Uid top, bool binary = true) const {
        // Each call adds the header and version to the writer. $objects lists written_ in order,
        // so archive UID n names the binary object written_[n].
        if (compact_) {
            plist_t header = plist_new_dict();
            plist_dict_set_item(header, key.c_str(), ref(top));
            const auto topObject = writer_.add(header);
            plist_free(header);
            plist_t version = integer(100000);
            const auto root = writer_.dictionary({
                {writer_.text("$archiver"), writer_.text("NSKeyedArchiver")},
                {writer_.text("$version"), writer_.add(version)},
                {writer_.text("$top"), topObject},
                {writer_.text("$objects"), writer_.array(written_)},
            });
            plist_free(version);
            return writer_.bytes(root);
        }
        plist_t root = plist_new_dict();
        plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
        plist_dict_set_item(root, "$version", plist_new_uint(100000));
        plist_t t = plist_new_dict();
        plist_dict_set_item(t, key.c_str(), ref(top));
        plist_dict_set_item(root, "$top", t);
        plist_t objs = plist_new_array();
        // Copies are appended, so objects_ still owns its nodes for the destructor.
        for (plist_t o : objects_) plist_array_append_item(objs, plist_copy(o));
        plist_dict_set_item(root, "$objects", objs);
        return plistBytes(root, binary);
    }

private:
    // Texts (ASCII only), integers, UIDs, booleans, data, arrays and
    // dictionaries; equal texts and integers written once, as Foundation does.
    class BinaryWriter {
    public:
        using Index = std::uint64_t;

        // An array is its marker followed by one fixed-width reference per element.
        Index array(const std::vector<Index>& refs) {
            std::string out = marked(0xA, refs.size());
            for (Index r : refs) put(out, r, refBytes);
            return append(out);
        }
        // All keys come before all values, paired by position.
        Index dictionary(const std::vector<std::pair<Index, Index>>& entries) {
            std::string out = marked(0xD, entries.size());
            for (const auto& entry : entries) put(out, entry.first, refBytes);
            for (const auto& entry : entries) put(out, entry.second, refBytes);
            return append(out);
        }
        // Only the one-byte ASCII text type (marker 5) is written. Any byte from 0x80 up aborts
        // the test rather than produce a wrong string.
        Index text(std::string_view s) {
            for (char c : s)
                if (static_cast<unsigned char>(c) >= 0x80) std::abort();
            return shared(marked(0x5, s.size()) + std::string(s));
        }
        // Children are encoded before their container, so a container's references point to
        // earlier objects. Leaves go through shared() and are written once.
        Index add(plist_t node) {
            std::string out;
            switch (plist_get_node_type(node)) {
            case PLIST_STRING:
                return text(plist_get_string_ptr(node, nullptr));
            case PLIST_UINT: {
                std::uint64_t value = 0;
                plist_get_uint_val(node, &value);
                return shared(integerObject(value));
            }
            case PLIST_UID: {
                std::uint64_t value = 0;
                plist_get_uid_val(node, &value);
                // The width grows with the value: 300 needs two bytes, giving 0x81 0x01 0x2C.
                const int width = value < 0x100 ? 1 : value < 0x10000 ? 2 : 4;
                out.push_back(static_cast<char>(0x80 | (width - 1)));
                put(out, value, width);
                return shared(out);
            }
            case PLIST_BOOLEAN: {
                std::uint8_t value = 0;
                plist_get_bool_val(node, &value);
                // False and true are the single-byte objects 0x08 and 0x09.
                return shared(std::string(1, value ? '\x09' : '\x08'));
            }
            case PLIST_DATA: {
                std::uint64_t length = 0;
                const char* value = plist_get_data_ptr(node, &length);
                return shared(marked(0x4, length) + std::string(value, length));
            }
            case PLIST_ARRAY: {
                std::vector<Index> refs;
                for (std::uint32_t i = 0; i < plist_array_get_size(node); ++i)
                    refs.push_back(add(plist_array_get_item(node, i)));
                return array(refs);
            }
            case PLIST_DICT: {
                std::vector<std::pair<Index, Index>> entries;
                plist_dict_iter it = nullptr;
                plist_dict_new_iter(node, &it);
                while (true) {
                    char* key = nullptr;
                    plist_t value = nullptr;
                    plist_dict_next_item(node, it, &key, &value);
                    if (!key) break;
                    entries.emplace_back(text(key), add(value));
                    std::free(key);
                }
                std::free(it);
                return dictionary(entries);
            }
            default:
                std::abort();
            }
        }
        // The list with `top` as its top object.
        std::string bytes(Index top) const {
            // Offsets are counted from the start of the file, so the eight-byte header is added to
            // each. The trailer is six unused bytes, offset width 4, then the reference width,
            // then object count, top object and table offset as eight-byte numbers.
            std::string out = "bplist00" + data_;
            const std::uint64_t table = out.size();
            for (std::uint64_t offset : offsets_) put(out, offset + 8, 4);
            out.append(6, '\0');
            out.push_back(4);
            out.push_back(refBytes);
            put(out, offsets_.size(), 8);
            put(out, top, 8);
            put(out, table, 8);
            return out;
        }

    private:
        // Writes the low `bytes` bytes of value most significant first, as binary plists store
        // numbers.
        static void put(std::string& out, std::uint64_t value, int bytes) {
            for (int s = 8 * (bytes - 1); s >= 0; s -= 8) out.push_back(static_cast<char>((value >> s) & 0xFF));
        }
        // References of three bytes, offsets of four: enough for any test.
        static constexpr int refBytes = 3;

        // Uses the smallest of 1, 2, 4 or 8 bytes: 300 gives power 1, so marker 0x11, then 0x01
        // 0x2C.
        static std::string integerObject(std::uint64_t value) {
            const int power = value < 0x100 ? 0 : value < 0x10000 ? 1 : value < 0x100000000 ? 2 : 3;
            std::string out(1, static_cast<char>(0x10 | power));
            put(out, value, 1 << power);
            return out;
        }
        // A count under 15 sits in the marker's low nibble. Otherwise the nibble is 15 and an
        // integer follows, so a 20-character text starts 0x5F 0x10 0x14.
        static std::string marked(int type, std::uint64_t count) {
            std::string out(1, static_cast<char>(type << 4 | (count < 15 ? count : 15)));
            return count < 15 ? out : out + integerObject(count);
        }
        Index append(std::string_view encoded) {
            // Three-byte references allow 2^24 objects, and each offset plus the header must fit
            // in four bytes. Past either limit the test aborts rather than write a broken file.
            if (offsets_.size() >= (1u << 8 * refBytes) || data_.size() >= 0xFFFFFFF0u) std::abort();
            offsets_.push_back(data_.size());
            data_ += encoded;
            return offsets_.size() - 1;
        }
        Index shared(const std::string& encoded) {
            // Encodings are compared byte for byte, so equal texts, integers, UIDs, booleans and
            // data share one object. Arrays and dictionaries go through append() and are never
            // shared.
            auto found = unique_.find(encoded);
            if (found != unique_.end()) return found->second;
            Index index = append(encoded);
            unique_.emplace(encoded, index);
            return index;
        }

        // data_ holds the encoded objects back to back, offsets_ where each one starts, and
        // unique_ the index of each shared encoding.
        std::string data_;
        std::vector<std::uint64_t> offsets_;
        std::unordered_map<std::string, Index> unique_;
    };

    // In compact form, the binary object of each archive object.
    bool compact_ = false;
    // Mutable because bytes(), though const, still appends its header and root objects.
    mutable BinaryWriter writer_;
    // Compact mode only: the writer index of each archive UID.
    std::vector<BinaryWriter::Index> written_;
    std::vector<plist_t> objects_;
    // Maps a class name to the UID of its description, filled by cls().
    std::map<std::string, Uid> classes_;
};
