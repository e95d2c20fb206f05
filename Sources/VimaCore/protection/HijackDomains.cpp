/*
 * Keeps one process-wide set of hijacker domains behind a shared_mutex. The set is seeded from the
 * built-in list and grown by add(), which writes under an exclusive lock, while current() and
 * match() read under a shared one. match() walks from the host through each parent domain, so a
 * listed parent covers all its subdomains.
 */
#include "protection/HijackDomains.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <shared_mutex>

#include "base/Text.h"

namespace {

// Documented browser hijackers and search redirectors: adware that sets
// them as home page, start-up page or search engine. A parent domain stands
// for all its search hosts.
const std::vector<std::string> builtInDomains = {
    "search.conduit.com", "searchmine.net",    "mysearch.com",        "search.babylon.com",
    "delta-search.com",   "trovi.com",         "snap.do",             "tb.ask.com",
    "searchbaron.com",    "chill-tab.com",     "weknow.ac",           "search-operator.com",
    "searchitnow.info",   "myprivatesearch.com", "nearbyme.io",       "searchmarquis.com",
    "safefinder.com",     "yessearches.com",   "search.iminent.com",  "sweetim.com",
    "qvo6.com",           "trotux.com",        "istartsurf.com",      "mystartsearch.com",
    "omiga-plus.com",     "22find.com",        "nationzoom.com",      "webssearches.com",
    "hohosearch.com",     "tuvaro.com",        "dosearches.com",      "delta-homes.com",
    "sweet-page.com",     "searchnu.com",      "mysearchdial.com",
};

// The std::less<> comparator lets match() look up a string_view without building a std::string.
struct Table {
    std::shared_mutex lock;
    std::set<std::string, std::less<>> domains{builtInDomains.begin(), builtInDomains.end()};
};

// As a function-local static, the table is built once, on first use, and its initialisation is
// thread-safe.
Table& table() {
    static Table shared;
    return shared;
}

}  // namespace

namespace HijackDomains {

const std::vector<std::string>& builtIn() { return builtInDomains; }

std::set<std::string> current() {
    std::shared_lock guard(table().lock);
    return {table().domains.begin(), table().domains.end()};
}

// Empty names are skipped and the rest are lowered before the lock is taken, so the exclusive hold
// covers only the insert.
void add(const std::vector<std::string>& domains) {
    std::vector<std::string> lowered;
    for (const std::string& domain : domains)
        if (!domain.empty()) lowered.push_back(Text::lowercased(domain));
    std::unique_lock guard(table().lock);
    table().domains.insert(lowered.begin(), lowered.end());
}

std::optional<std::string> match(std::string_view host) {
    std::shared_lock guard(table().lock);
    // The host itself, then each parent domain after a dot.
    for (std::string_view candidate = host; !candidate.empty();) {
        if (auto it = table().domains.find(candidate); it != table().domains.end()) return *it;
        const auto dot = candidate.find('.');
        if (dot == std::string_view::npos) break;
        candidate.remove_prefix(dot + 1);
    }
    return std::nullopt;
}

}  // namespace HijackDomains
