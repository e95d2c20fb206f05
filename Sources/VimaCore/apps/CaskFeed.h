#pragma once

#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/AppInfo.h"
#include "apps/UpdateRecord.h"

// The maker's list of current versions of widely used applications, each
// under the file name of its bundle ("Editor.app").
struct CaskFeed {
    struct Row {
        std::string version;
        std::string homepage;
        // The bundle identifiers the row covers, compared as they stand.
        std::vector<std::string> ids;
        bool operator==(const Row&) const = default;
    };

    std::map<std::string, Row> rows;

    bool operator==(const CaskFeed&) const = default;

    // The feed's fixed https address on the maker's web service.
    static const std::string& url();

    // GETs the feed on a worker thread; nothing when the request fails, the
    // status is not 200 or the body holds no usable row. `address` and
    // `timeout` are there for tests.
    static std::future<std::optional<CaskFeed>> fetch(const std::string& address = url(), double timeout = 20);

    // The feed of a document {"apps": [[file name, version, home page,
    // [identifiers]], ...]}; malformed rows are skipped, a later row replaces
    // an earlier one of the same file name, and a document without a usable
    // row is no feed.
    static std::optional<CaskFeed> parse(std::string_view document);

    // The dot-separated decimal numbers of a version, at least two of them;
    // nothing for a version with one number, an empty piece or any other
    // character (a suffix, a space, a build number).
    static std::optional<std::vector<std::int64_t>> parts(std::string_view version);

    // Whether a listed version is an update of an installed one: both must
    // split into parts; a listed version that only adds numbers to the
    // installed one (1.2 against 1.2.1) is not, since the feed writes some
    // versions longer than the applications do.
    static bool listedIsNewer(std::string_view listed, std::string_view installed);

    // The update the feed offers an application that names neither the store
    // nor a feed of its own: found by its bundle's file name, covering its
    // lower-cased identifier, with an https home page.
    std::optional<AppUpdate> update(const AppInfo& app) const;
};
