#include "platform/ImagePrintDecoding.h"

#include <string>
#include <vector>

#include "base/FileIO.h"
#include "base/SharedLibrary.h"
#include "platform/ImageCodecs.h"
#include "platform/SystemPaths.h"

namespace fs = std::filesystem;

namespace ImagePrintDecoding {

namespace {

struct Codecs {
    decltype(&vimaImageHeaderSize) headerSize = nullptr;
    decltype(&vimaImageDecode) decode = nullptr;
};

// The module is looked for beside the program first (where it is installed),
// then where the build made it.
const Codecs* codecs() {
    static const LibraryCalls<Codecs> loaded(
        [] {
            std::vector<std::string> places;
            if (auto self = SystemPaths::ownProgram()) places.push_back((self->parent_path() / VIMA_IMAGE_CODECS_NAME).string());
            places.emplace_back(VIMA_IMAGE_CODECS_BUILT);
            return places;
        }(),
        [](SharedLibrary& module, Codecs& codecs) {
            module.bind(codecs.headerSize, "vimaImageHeaderSize");
            module.bind(codecs.decode, "vimaImageDecode");
        });
    return loaded.get();
}

}  // namespace

// A photo is anyone's to replace: what the decoders read is the plain file
// opened here, never a pipe or a device put at its path.
std::optional<Size> headerSize(const fs::path& file) {
    const Codecs* with = codecs();
    if (!with) return std::nullopt;
    const UniqueFd fd = FileIO::openPlain(file);
    Size size;
    if (fd.fd < 0 || !with->headerSize(fd.fd, &size.width, &size.height)) return std::nullopt;
    return size;
}

bool decode(const fs::path& file, int minSide, RowSink& sink) {
    const Codecs* with = codecs();
    if (!with) return false;
    const UniqueFd fd = FileIO::openPlain(file);
    return fd.fd >= 0 && with->decode(fd.fd, minSide, &sink);
}

}  // namespace ImagePrintDecoding
