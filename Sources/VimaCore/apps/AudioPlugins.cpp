/*
 * Lists audio plug-ins as cleanable items. It first looks in the user's Library, then in the given
 * system Library, and in each one reads every format folder under Audio/Plug-Ins in the order of
 * `formats`. Each entry found is sized with Sizer.
 */
#include "apps/AudioPlugins.h"

#include "base/FileIO.h"
#include "foundation/Sizer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* formats[] = {"Components", "VST", "VST3", "HAL", "MAS"};

}  // namespace

namespace AudioPlugins {

std::vector<CleanItem> list(const fs::path& home, const fs::path& systemLibrary) {
    std::vector<CleanItem> items;
    for (const fs::path& root : {home / "Library", systemLibrary}) {
        for (const char* format : formats) {
            const fs::path dir = root / "Audio" / "Plug-Ins" / format;
            const auto names = FileIO::names(dir);
            // A format folder that is missing or cannot be listed is skipped, and the scan goes
            // on.
            if (!names) continue;
            for (const std::string& name : *names) {
                if (name.starts_with(".")) continue;
                CleanItem item;
                item.path = (dir / name).string();
                item.label = name;
                item.bytes = Sizer::size(dir / name).bytes;
                item.kind = LeftoverKind::plugin;
                item.selectedByDefault = false;
                item.group = format;
                items.push_back(std::move(item));
            }
        }
    }
    return items;
}

}  // namespace AudioPlugins
