#include "platform/ImagePrintDecoding.h"

#include <dlfcn.h>

#include <mutex>
#include <vector>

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
// then where the build made it. Loaded once and kept for the process's life.
const Codecs& codecs() {
    static Codecs loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        std::vector<fs::path> places;
        if (auto self = SystemPaths::ownProgram()) places.push_back(self->parent_path() / VIMA_IMAGE_CODECS_NAME);
        places.emplace_back(VIMA_IMAGE_CODECS_BUILT);
        for (const fs::path& place : places) {
            void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module) continue;
            loaded.headerSize = reinterpret_cast<decltype(&vimaImageHeaderSize)>(::dlsym(module, "vimaImageHeaderSize"));
            loaded.decode = reinterpret_cast<decltype(&vimaImageDecode)>(::dlsym(module, "vimaImageDecode"));
            if (loaded.headerSize && loaded.decode) return;
            loaded = {};
            ::dlclose(module);
        }
    });
    return loaded;
}

}  // namespace

std::optional<Size> headerSize(const fs::path& file) {
    const Codecs& with = codecs();
    Size size;
    if (!with.headerSize || !with.headerSize(file.c_str(), &size.width, &size.height)) return std::nullopt;
    return size;
}

bool decode(const fs::path& file, int minSide, RowSink& sink) {
    const Codecs& with = codecs();
    return with.decode && with.decode(file.c_str(), minSide, &sink);
}

}  // namespace ImagePrintDecoding
