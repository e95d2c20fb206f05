#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include <plist/plist.h>

// Writes a libplist value as a binary or XML property list and frees it:
// fixtures are written by another implementation than the one under test.
inline std::string plistBytes(plist_t node, bool binary) {
    char* out = nullptr;
    std::uint32_t length = 0;
    if (binary) plist_to_bin(node, &out, &length);
    else plist_to_xml(node, &out, &length);
    std::string bytes(out, length);
    std::free(out);
    plist_free(node);
    return bytes;
}
