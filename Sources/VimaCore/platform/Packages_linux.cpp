#include "platform/Packages.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <string_view>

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
    std::string ext = folder.extension().string();
    if (ext.size() < 2) return false;
    ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(std::begin(packageExtensions), std::end(packageExtensions), ext) != std::end(packageExtensions);
}

}  // namespace Packages
