#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace bench {

// prefix + n; spelled out because GCC 12 warns falsely on "text" + string.
inline std::string named(const char* prefix, long n) {
    std::string name = prefix;
    name += std::to_string(n);
    return name;
}

// Builds fixture trees with a fixed pseudo-random sequence, so that every run
// measures the same tree.
class TreeBuilder {
public:
    // What the generated files and folders look like.
    struct Shape {
        // Files from this percentile up to the 97th hold up to `textBytes`
        // bytes; those below are empty.
        unsigned writtenFrom;
        std::size_t textBytes;
        // The top 3% are 16 KiB and up to this many bytes more, allocated.
        off_t largeSpan;
        long filesPerFolder;
        // Trees of more entries than this get a hard and a symbolic link.
        long linksAbove;
    };

    explicit TreeBuilder(Shape shape) : shape_(shape), text_(shape.textBytes, 'x') {}

    long entries = 0;

    void file(const std::filesystem::path& path) {
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return;
        const unsigned r = next() % 100;
        if (r >= shape_.writtenFrom && r < 97) {
            (void)!::write(fd, text_.data(), 1 + next() % text_.size());
        } else if (r >= 97) {
            ::posix_fallocate(fd, 0, static_cast<off_t>(16384 + next() % shape_.largeSpan));
        }
        ::close(fd);
        ++entries;
    }

    // `count` entries under `root`: folders of up to 8 sub-folders of up to
    // `filesPerFolder` files, and the two links beside them.
    void tree(const std::filesystem::path& root, long count) {
        std::filesystem::create_directories(root);
        ++entries;
        long made = 0;
        for (long outer = 0; made < count; ++outer) {
            const std::filesystem::path dir = root / named("d", outer);
            std::filesystem::create_directory(dir);
            ++entries;
            ++made;
            for (long inner = 0; inner < 8 && made < count; ++inner) {
                const std::filesystem::path sub = dir / named("s", inner);
                std::filesystem::create_directory(sub);
                ++entries;
                ++made;
                for (long f = 0; f < shape_.filesPerFolder && made < count; ++f, ++made) file(sub / named("f", f));
            }
        }
        if (count > shape_.linksAbove) {
            std::filesystem::create_hard_link(root / "d0/s0/f0", root / "again");
            std::filesystem::create_symlink("d0/s0/f1", root / "latest");
            entries += 2;
        }
    }

    void text(const std::filesystem::path& path, const std::string& contents) {
        std::filesystem::create_directories(path.parent_path());
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return;
        (void)!::write(fd, contents.data(), contents.size());
        ::close(fd);
        ++entries;
    }

    unsigned next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>(state_ >> 33);
    }

private:
    Shape shape_;
    std::string text_;
    std::uint64_t state_ = 42;
};

}  // namespace bench
