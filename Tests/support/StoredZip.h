/*
 * Builds a zip archive in memory from a list of entries, each stored uncompressed, so that
 * fixtures need no zip program. storedZip writes each entry's local header and bytes into a body,
 * and a matching central directory record into a second buffer. It then joins the two and appends
 * the end record. zipCrc32 supplies the checksum that both records carry.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A zip archive of stored (uncompressed) entries, written byte by byte so
// that fixtures need no zip program; a `link` entry is a symbolic link.
struct ZipEntry {
    std::string name;
    std::string data;
    bool link = false;
};

// The usual reflected CRC-32 that zip expects: start from all ones, shift each byte in bit by bit,
// XOR the polynomial whenever the low bit was set (0u - bit gives an all-ones mask), and invert at
// the end.
inline std::uint32_t zipCrc32(const std::string& data) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::string storedZip(const std::vector<ZipEntry>& entries) {
    // Writes the low `bytes` bytes of value least significant first, as zip stores its fields.
    auto put = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    std::string body, directory;
    for (const auto& e : entries) {
        const auto offset = static_cast<std::uint32_t>(body.size());
        const auto crc = zipCrc32(e.data);
        const auto size = static_cast<std::uint32_t>(e.data.size());
        const auto nameSize = static_cast<std::uint32_t>(e.name.size());
        put(body, 0x04034b50, 4);
        put(body, 10, 2), put(body, 0, 2), put(body, 0, 2), put(body, 0, 2), put(body, 0, 2);
        put(body, crc, 4), put(body, size, 4), put(body, size, 4), put(body, nameSize, 2), put(body, 0, 2);
        body += e.name + e.data;
        put(directory, 0x02014b50, 4);
        put(directory, 0x0300 | 10, 2), put(directory, 10, 2), put(directory, 0, 2), put(directory, 0, 2);
        put(directory, 0, 2), put(directory, 0, 2), put(directory, crc, 4), put(directory, size, 4);
        put(directory, size, 4), put(directory, nameSize, 2), put(directory, 0, 2), put(directory, 0, 2);
        put(directory, 0, 2), put(directory, 0, 2);
        // The external attributes carry a Unix mode in their upper half: a symbolic link with 0777
        // or a regular file with 0644. The 0x0300 above marks the record as made on Unix, so
        // readers look at these bits.
        put(directory, (e.link ? 0120777u : 0100644u) << 16, 4);
        put(directory, offset, 4);
        directory += e.name;
    }
    std::string out = body + directory;
    put(out, 0x06054b50, 4), put(out, 0, 2), put(out, 0, 2);
    put(out, static_cast<std::uint32_t>(entries.size()), 2), put(out, static_cast<std::uint32_t>(entries.size()), 2);
    put(out, static_cast<std::uint32_t>(directory.size()), 4), put(out, static_cast<std::uint32_t>(body.size()), 4);
    put(out, 0, 2);
    return out;
}
