/*
 * Tests the hijack domain list: the built-in names, matching a host to a listed domain on
 * whole-label boundaries, and additions made while other threads read. Readers use current(),
 * which hands back a whole copy, and match(); writers use add(). The race test checks that no copy
 * ever shrinks or loses a built-in name.
 */
#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "protection/HijackDomains.h"

TEST(HijackDomains, BuiltInDomainsAreBareLowerCaseNames) {
    const auto& domains = HijackDomains::builtIn();
    EXPECT_EQ(domains.size(), 35u);
    EXPECT_EQ(std::set<std::string>(domains.begin(), domains.end()).size(), domains.size());
    for (const std::string& domain : domains) {
        SCOPED_TRACE(domain);
        EXPECT_FALSE(domain.starts_with("www."));
        EXPECT_TRUE(std::none_of(domain.begin(), domain.end(), [](unsigned char c) { return std::isupper(c); }));
        const auto labels = std::count(domain.begin(), domain.end(), '.') + 1;
        EXPECT_TRUE(labels == 2 || labels == 3);
        EXPECT_EQ(HijackDomains::match(domain), domain);
    }
}

TEST(HijackDomains, MatchesTheDomainAndItsSubdomainsOnly) {
    struct Case {
        const char* host;
        std::optional<std::string> domain;
    };
    // A host matches only the listed domain itself or a name ending in a dot plus that domain; a
    // shared suffix without the dot, the domain used as a prefix, or its parent domain give none.
    const Case cases[] = {
        {"searchbaron.com", "searchbaron.com"},
        {"www.searchbaron.com", "searchbaron.com"},
        {"a.b.searchbaron.com", "searchbaron.com"},
        {"notsearchbaron.com", std::nullopt},
        {"searchbaron.com.example.org", std::nullopt},
        {"baron.com", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(HijackDomains::match(c.host), c.domain) << c.host;
}

TEST(HijackDomains, ExtensionsArriveLowerCasedWhileScansRead) {
    // Mixed case is lower-cased on add, and the empty entry is not kept.
    HijackDomains::add({"Extended-Hijack.TEST", "extended-hijack.test", ""});
    EXPECT_EQ(HijackDomains::match("www.extended-hijack.test"), "extended-hijack.test");
    EXPECT_FALSE(HijackDomains::current().contains(""));

    // Writers add while readers take whole copies: each copy holds every
    // built-in name and grows by whole additions only.
    std::atomic<bool> done = false;
    std::vector<std::thread> readers;
    std::atomic<int> torn = 0;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            std::size_t last = 0;
            while (!done) {
                const auto snapshot = HijackDomains::current();
                // A copy smaller than the last one seen, or one missing the built-in
                // searchmine.net, would mean part of a write was visible.
                if (snapshot.size() < last || !snapshot.contains("searchmine.net")) ++torn;
                last = snapshot.size();
                HijackDomains::match("deep.racer-7.test");
            }
        });
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([w] {
            // Writer 1's last name is racer-1049.test, which the final check looks for after both
            // writers have joined.
            for (int i = 0; i < 50; ++i) HijackDomains::add({"racer-" + std::to_string(w * 1000 + i) + ".test"});
        });
    for (auto& writer : writers) writer.join();
    done = true;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(HijackDomains::match("deep.racer-1049.test"), "racer-1049.test");
}
