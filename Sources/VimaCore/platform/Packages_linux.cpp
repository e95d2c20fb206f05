#include "platform/Packages.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "base/Text.h"

namespace {

// Here no type registry marks folders as packages, so the extensions of the
// package types the Mac registers stand in for it (lowercase).
constexpr std::string_view packageExtensions[] = {
    "aplibrary", "app", "appex", "band", "bundle", "component", "docset", "driver", "dsym",
    "fcpbundle", "framework", "imovielibrary", "kext", "key", "logicx", "mdimporter",
    "migratedphotolibrary", "mlmodelc", "mlpackage", "mpkg", "musiclibrary", "numbers", "pages",
    "photolibrary", "photoslibrary", "pkg", "playground", "plugin", "prefpane", "qlgenerator",
    "rtfd", "saver", "scptd", "sparsebundle", "systemextension", "theater", "tvlibrary", "vst",
    "vst3", "wdgt", "xcarchive", "xcodeproj", "xcworkspace", "xpc",
};

}  // namespace

namespace Packages {

bool isPackage(const std::filesystem::path& folder) {
    const std::string extension = folder.extension().string();
    if (extension.size() < 2) return false;
    const std::string ext = Text::lowercased(std::string_view(extension).substr(1));
    return std::find(std::begin(packageExtensions), std::end(packageExtensions), ext) != std::end(packageExtensions);
}

}  // namespace Packages
