/*
 * Tests LibraryCalls, which tries each file in order, binds the calls through SharedLibrary::bind
 * on the first that loads, and from get returns the call table, or null with a reason. The second
 * test loads every library table the program uses, so a renamed or absent call shows up.
 */
#include "base/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/ArchiveCalls.h"
#include "base/CryptoCalls.h"
#include "base/CurlCalls.h"
#include "base/SqliteCalls.h"

namespace {

struct LengthCalls {
    // bind fills this field, which has the pointer type of strlen itself, with the call found
    // under the given name.
    decltype(&std::strlen) length;
};

TEST(SharedLibrary, BindsTheFirstLibraryThatLoadsOrSaysWhatIsMissing) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        const char* name;
        // Empty when the calls are bound; else a part of the reason given.
        std::string reason;
    };
    // A missing call must fail even though the library loads, and its reason names both the
    // library and the call.
    const Case cases[] = {
        {"present", {"libc.so.6"}, "strlen", ""},
        {"second of two", {"libvima-no-such-library.so.1", "libc.so.6"}, "strlen", ""},
        {"no library", {"libvima-no-such-library.so.1"}, "strlen", "libvima-no-such-library.so.1"},
        {"no such call", {"libc.so.6"}, "vima_no_such_call", "libc.so.6 has no vima_no_such_call"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LibraryCalls<LengthCalls> loaded(
            c.files, [&](SharedLibrary& library, LengthCalls& calls) { library.bind(calls.length, c.name); });
        std::string why;
        const LengthCalls* calls = loaded.get(&why);
        if (c.reason.empty()) {
            ASSERT_NE(calls, nullptr) << why;
            // Calling through the bound pointer shows it reaches a real strlen, since "three" has
            // five characters.
            EXPECT_EQ(calls->length("three"), 5u);
        } else {
            EXPECT_EQ(calls, nullptr);
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        }
    }
}

// Every call the program makes into a library loaded on first use is there
// under the name it is bound by.
TEST(SharedLibrary, TheProgramsLibrariesHaveEveryCallItBinds) {
    // Each loader gives null when a library or call is missing; the reason it writes is shown in
    // the failure.
    const std::pair<const char*, std::function<bool(std::string*)>> libraries[] = {
        {"libcurl", [](std::string* why) { return curlCalls(why) != nullptr; }},
        {"libcrypto", [](std::string* why) { return cryptoCalls(why) != nullptr; }},
        {"sqlite", [](std::string* why) { return sqliteCalls(why) != nullptr; }},
        {"libarchive", [](std::string* why) { return archiveCalls(why) != nullptr; }},
    };
    for (const auto& [name, load] : libraries) {
        std::string why;
        EXPECT_TRUE(load(&why)) << name << ": " << why;
    }
}

}  // namespace
