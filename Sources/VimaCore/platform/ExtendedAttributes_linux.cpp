#include "platform/ExtendedAttributes.h"

#include <sys/types.h>
#include <sys/xattr.h>

#include <cerrno>

#include <string>

namespace {

// Linux keeps attributes of ordinary users in the "user." namespace.
std::string linuxName(std::string_view name) { return "user." + std::string(name); }

}  // namespace

namespace ExtendedAttributes {

std::optional<std::string> read(const std::filesystem::path& file, std::string_view name) {
    std::string key = linuxName(name);
    // The attribute may change between asking its size and reading it, so
    // retry a few times when it grew.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ssize_t size = ::getxattr(file.c_str(), key.c_str(), nullptr, 0);
        if (size < 1) return std::nullopt;
        std::string value(static_cast<std::size_t>(size), '\0');
        ssize_t got = ::getxattr(file.c_str(), key.c_str(), value.data(), value.size());
        if (got >= 0) {
            if (got < 1) return std::nullopt;
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno != ERANGE) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace ExtendedAttributes
