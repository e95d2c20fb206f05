/*
 * Checks reading CPU types out of Mach-O headers, thin or fat, either from bytes in memory or from
 * a file. The helpers big and little write 32-bit words in either byte order. Each case pairs a
 * header with the size of the file it came from, so slice bounds are checked against that size. A
 * header that is short, inconsistent or not Mach-O gives an empty list.
 */
#include "apps/MachO.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "fixtures/FakeHome.h"

namespace {

// Writes each word most significant byte first, four bytes per word.
std::string big(std::initializer_list<std::uint32_t> words) {
    std::string out;
    for (std::uint32_t w : words)
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(w >> shift & 0xFF));
    return out;
}

// Writes each word least significant byte first, four bytes per word.
std::string little(std::initializer_list<std::uint32_t> words) {
    std::string out;
    for (std::uint32_t w : words)
        for (int shift = 0; shift <= 24; shift += 8) out.push_back(char(w >> shift & 0xFF));
    return out;
}

constexpr std::uint32_t x86 = 0x01000007, arm = 0x0100000C, i386 = 7, ppc = 18;

TEST(MachO, HeadersReadWithinTheirBytes) {
    struct Case {
        const char* what;
        std::string head;
        std::uint64_t fileSize;  // 0: the head's own length
        std::vector<std::int32_t> archs;
    };
    // thin64 is eight little-endian words, 32 bytes, so cutting it to 20 bytes, or claiming a
    // 6-byte file, leaves the header short.
    const std::string thin64 = little({0xFEEDFACF, arm, 0, 2, 0, 0, 0, 0});
    const std::string thin32Big = big({0xFEEDFACE, ppc, 0, 2, 0, 0, 0});
    // After the slice count, a fat header has CPU type, subtype, offset, size and alignment for
    // each slice; the 64-bit form splits offset and size into two words each. A slice must lie
    // past the header and within the file: 4096 + 100 fits a 9000-byte file but not a 4000-byte
    // one, and a size of all ones wraps past the end.
    const Case cases[] = {
        {"thin 64-bit, little-endian", thin64, 0, {std::int32_t(arm)}},
        {"thin 32-bit, big-endian", thin32Big, 0, {std::int32_t(ppc)}},
        {"thin header cut short", thin64.substr(0, 20), 0, {}},
        {"fat of two", big({0xCAFEBABE, 2, x86, 3, 4096, 100, 12, arm, 0, 8192, 100, 14}), 9000,
         {std::int32_t(x86), std::int32_t(arm)}},
        {"fat 64-bit", big({0xCAFEBABF, 1, i386, 0, 0, 4096, 0, 50, 12, 0}), 5000, {std::int32_t(i386)}},
        {"fat table cut short", big({0xCAFEBABE, 2, x86, 3, 4096, 100, 12}), 0, {}},
        {"fat slice beyond the file", big({0xCAFEBABE, 1, x86, 3, 4096, 100, 12}), 4000, {}},
        {"fat slice whose end wraps", big({0xCAFEBABF, 1, x86, 3, 0, 4096, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0}), 8192, {}},
        {"fat slice inside the header", big({0xCAFEBABE, 1, x86, 3, 0, 100, 12}), 4000, {}},
        {"fat with no slices", big({0xCAFEBABE, 0}), 0, {}},
        {"fat with an absurd count", big({0xCAFEBABE, 0xFFFFFFFF, x86, 3, 4096, 100, 12}), 1u << 30, {}},
        {"a Java class file", big({0xCAFEBABE, 0x00000034, 0, 0, 0}), 1000, {}},
        {"text", "#!/bin/sh\necho hi\n", 0, {}},
        {"empty", "", 0, {}},
        {"a head longer than its file claims", thin64, 6, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MachO::architectures(c.head, c.fileSize ? c.fileSize : c.head.size()), c.archs) << c.what;
}

// Reading from disk gives the CPU type of a plain file and nothing for a folder or a missing path.
TEST(MachO, ReadsOnlyAPlainFile) {
    FakeHome home;
    home.text("thin", little({0xFEEDFACF, x86, 3, 2, 0, 0, 0, 0}));
    EXPECT_EQ(MachO::architectures(home / "thin"), std::vector<std::int32_t>{std::int32_t(x86)});
    home.folder("folder");
    EXPECT_TRUE(MachO::architectures(home / "folder").empty());
    EXPECT_TRUE(MachO::architectures(home / "missing").empty());
}

}  // namespace
