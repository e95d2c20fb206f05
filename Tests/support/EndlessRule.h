#pragma once

// A pattern rule named Endless that matches nothing and never ends on a
// file that is not empty: the matcher's time-out is all that stops it.
inline constexpr const char* endlessRule =
    "rule Endless { condition: for all i in (0..filesize * 100000000) : "
    "(for all j in (0..1000000) : (uint8(i % filesize) != 256)) }\n";
// Its entry of a rules index.
inline constexpr const char* endlessIndex =
    R"({"rules": [{"rule": "Endless", "kind": "malware", "family": "E", "source": "test", "license": "MIT"}]})";
