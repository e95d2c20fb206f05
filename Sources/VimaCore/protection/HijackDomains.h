#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The domains known to take over browsers' home pages and search engines:
// built-in ones, extended at run time from the remote configuration while
// scans may be reading them.
namespace HijackDomains {
// The built-in domains, lower case.
const std::vector<std::string>& builtIn();

// A copy of the current set, taken whole under the table's lock: a reader
// sees the set before an extension or after it, never one half made.
std::set<std::string> current();

// Adds names, each lower-cased; one already there changes nothing, and
// nothing is ever removed.
void add(const std::vector<std::string>& domains);

// The entry matching `host` (lower case): equal to it, or a parent domain
// of it. A host that merely ends with the same letters does not match.
std::optional<std::string> match(std::string_view host);
}  // namespace HijackDomains
