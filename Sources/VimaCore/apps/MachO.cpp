/*
 * Reads the CPU types of a Mach-O executable from its first bytes, never looking past them or past
 * the stated file size. The path overload opens only a plain file, reads up to headBytes with
 * pread and passes them with the file's size to the byte overload. The byte overload tells fat
 * files, which carry a big-endian slice table, from thin ones, which carry one header in either
 * byte order.
 */
#include "apps/MachO.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/FileIO.h"

namespace {

constexpr std::uint32_t thin32 = 0xFEEDFACE;
constexpr std::uint32_t thin64 = 0xFEEDFACF;
constexpr std::uint32_t fat32 = 0xCAFEBABE;
constexpr std::uint32_t fat64 = 0xCAFEBABF;
// The size of a thin header with its flags, 32- and 64-bit.
constexpr std::size_t thin32Header = 28;
constexpr std::size_t thin64Header = 32;
constexpr std::size_t fat32Entry = 20;
constexpr std::size_t fat64Entry = 32;

// Callers make sure four bytes from `at` lie in `b`; each byte goes through unsigned char so that
// a high byte does not sign-extend.
std::uint32_t big32(std::string_view b, std::size_t at) {
    auto u = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(b[at + i])); };
    return u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
}

std::uint32_t little32(std::string_view b, std::size_t at) {
    auto u = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(b[at + i])); };
    return u(3) << 24 | u(2) << 16 | u(1) << 8 | u(0);
}

std::uint64_t big64(std::string_view b, std::size_t at) {
    return std::uint64_t(big32(b, at)) << 32 | big32(b, at + 4);
}

// The count sits at offset 4 and the entries follow the 8-byte start, so two 20-byte entries end
// the table at 48. One bad entry empties the whole answer rather than giving a partial list.
std::vector<std::int32_t> fat(std::string_view head, std::uint64_t fileSize, bool wide) {
    const std::uint32_t count = big32(head, 4);
    const std::size_t entry = wide ? fat64Entry : fat32Entry;
    if (count == 0 || count > MachO::mostSlices) return {};
    const std::size_t tableEnd = 8 + count * entry;
    if (tableEnd > head.size() || tableEnd > fileSize) return {};
    std::vector<std::int32_t> archs;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = 8 + i * entry;
        const auto cpu = static_cast<std::int32_t>(big32(head, at));
        // A 64-bit entry holds offset and size as eight bytes each at 8 and 16; a 32-bit one holds
        // them as four bytes at 8 and 12.
        const std::uint64_t offset = wide ? big64(head, at + 8) : big32(head, at + 8);
        const std::uint64_t size = wide ? big64(head, at + 16) : big32(head, at + 12);
        // Written so that a huge offset or size cannot wrap around.
        if (offset > fileSize || size > fileSize - offset || offset < tableEnd) return {};
        archs.push_back(cpu);
    }
    return archs;
}

}  // namespace

namespace MachO {

std::vector<std::int32_t> architectures(std::string_view head, std::uint64_t fileSize) {
    // Bytes beyond the stated size are not part of the file and are never looked at.
    if (head.size() > fileSize) head = head.substr(0, fileSize);
    if (head.size() < 8) return {};
    const std::uint32_t magicBig = big32(head, 0);
    if (magicBig == fat32 || magicBig == fat64) return fat(head, fileSize, magicBig == fat64);
    // A thin file is written in its machine's byte order, which its magic shows.
    for (bool swapped : {false, true}) {
        const std::uint32_t magic = swapped ? little32(head, 0) : magicBig;
        if (magic != thin32 && magic != thin64) continue;
        if (head.size() < (magic == thin64 ? thin64Header : thin32Header)) return {};
        const std::uint32_t cpu = swapped ? little32(head, 4) : big32(head, 4);
        return {static_cast<std::int32_t>(cpu)};
    }
    return {};
}

std::vector<std::int32_t> architectures(const std::filesystem::path& executable) {
    // Only a plain file is opened: a pipe put where the executable belongs
    // would hold the inventory, and a device would be acted on.
    struct stat st {};
    const UniqueFd fd = FileIO::openPlain(executable, &st);
    if (fd.fd < 0) return {};
    std::string head(headBytes, '\0');
    std::size_t got = 0;
    // pread may return fewer bytes than asked. The loop stops at end of file, so a file shorter
    // than headBytes still gives what it has, while a read error gives nothing.
    while (got < head.size()) {
        const ssize_t n = ::pread(fd.fd, head.data() + got, head.size() - got, off_t(got));
        if (n < 0) return {};
        if (n == 0) break;
        got += std::size_t(n);
    }
    head.resize(got);
    return architectures(head, std::uint64_t(st.st_size));
}

}  // namespace MachO
