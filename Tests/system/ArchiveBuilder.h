#pragma once

#include <cstdint>
#include <cstdlib>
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

    ArchiveBuilder() { objects_.push_back(plist_new_string("$null")); }
    ~ArchiveBuilder() {
        for (plist_t o : objects_) plist_free(o);
    }
    ArchiveBuilder(const ArchiveBuilder&) = delete;
    ArchiveBuilder& operator=(const ArchiveBuilder&) = delete;

    static plist_t ref(Uid uid) { return plist_new_uid(uid); }
    static plist_t integer(std::int64_t v) { return plist_new_uint(static_cast<std::uint64_t>(v)); }

    Uid raw(plist_t value) {
        objects_.push_back(value);
        return objects_.size() - 1;
    }
    // A slot filled later, so that objects can refer forward (or to themselves).
    Uid reserve() { return raw(plist_new_string("placeholder")); }
    void fill(Uid slot, plist_t value) {
        plist_free(objects_[slot]);
        objects_[slot] = value;
    }

    Uid string(const std::string& s) { return raw(plist_new_string(s.c_str())); }
    Uid cls(const std::string& name) {
        plist_t d = plist_new_dict();
        plist_dict_set_item(d, "$classname", plist_new_string(name.c_str()));
        plist_t chain = plist_new_array();
        plist_array_append_item(chain, plist_new_string(name.c_str()));
        plist_array_append_item(chain, plist_new_string("NSObject"));
        plist_dict_set_item(d, "$classes", chain);
        return raw(d);
    }
    plist_t objectValue(const std::string& className, const std::vector<Field>& fields) {
        plist_t d = plist_new_dict();
        plist_dict_set_item(d, "$class", ref(cls(className)));
        for (const auto& [key, value] : fields) plist_dict_set_item(d, key.c_str(), value);
        return d;
    }
    Uid object(const std::string& className, const std::vector<Field>& fields) {
        return raw(objectValue(className, fields));
    }
    plist_t uidList(const std::vector<Uid>& uids) {
        plist_t list = plist_new_array();
        for (Uid u : uids) plist_array_append_item(list, ref(u));
        return list;
    }
    Uid array(const std::vector<Uid>& uids, const std::string& className = "NSArray") {
        return object(className, {{"NS.objects", uidList(uids)}});
    }
    Uid dictionary(const std::vector<std::pair<Uid, Uid>>& entries) {
        std::vector<Uid> keys, values;
        for (auto [k, v] : entries) {
            keys.push_back(k);
            values.push_back(v);
        }
        return object("NSDictionary", {{"NS.keys", uidList(keys)}, {"NS.objects", uidList(values)}});
    }
    Uid url(const std::string& relative, Uid base = 0) {
        return object("NSURL", {{"NS.base", ref(base)}, {"NS.relative", ref(string(relative))}});
    }

    // The archive with `top` under the top-level key `key`.
    std::string bytes(const std::string& key, Uid top, bool binary = true) const {
        plist_t root = plist_new_dict();
        plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
        plist_dict_set_item(root, "$version", plist_new_uint(100000));
        plist_t t = plist_new_dict();
        plist_dict_set_item(t, key.c_str(), ref(top));
        plist_dict_set_item(root, "$top", t);
        plist_t objs = plist_new_array();
        for (plist_t o : objects_) plist_array_append_item(objs, plist_copy(o));
        plist_dict_set_item(root, "$objects", objs);
        return plistBytes(root, binary);
    }

private:
    std::vector<plist_t> objects_;
};
