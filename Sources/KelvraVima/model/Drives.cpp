/*
 * Reads this process's mount table to tell external volumes from other mounts, tidies such a
 * volume before it goes, and asks the system bus's disk service to unmount it. Volumes::parse
 * turns each mountinfo line into a mount point, a source and a type. external() accepts only a
 * device mount sitting exactly at a point strictly below an external root. cleanVolume and eject
 * both start with that check.
 */
#include "model/Drives.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <sstream>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QVariantMap>

#include "base/FileIO.h"
#include "base/SafeTree.h"
#include "base/UniqueFd.h"

namespace fs = std::filesystem;

namespace {

// Cap on how much of the mount table is read: 16 MiB (16 << 20 bytes).
constexpr std::uint64_t mountTableBytes = 16u << 20;

// Mount points write space, tab, newline and backslash as octal escapes.
std::string unescaped(const std::string& field) {
    // Each backslash followed by three octal digits becomes that one byte, e.g. "usb\040key" gives
    // "usb key". A backslash with fewer or non-octal digits after it is copied as it is.
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool within(const fs::path& path, const fs::path& root) {
    // Only a strict descendant counts: /media/usb against /media gives "usb" (true), while /media
    // itself gives "." and /mediax gives "../mediax" (both false).
    const auto relative = path.lexically_normal().lexically_relative(root.lexically_normal());
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

constexpr int kDeepest = 256;

// Removes every "._" entry below the open folder, descending only into
// folders of the same mount.
void removeAppleDouble(int folder, const SafeTree::Mount& volume, int depth) {
    // Caps the recursion so a very deep tree cannot run it down; folders deeper than this are left
    // untouched.
    if (depth > kDeepest) return;
    const auto names = SafeTree::names(folder);
    if (!names) return;
    for (const auto& name : *names) {
        if (name.starts_with("._")) {
            (void)SafeTree::removeAt(folder, name);
            continue;
        }
        struct stat entry {};
        // Not following links keeps a link to a folder from being descended into. An entry that is
        // not a folder has nothing below it to visit.
        if (fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(entry.st_mode)) continue;
        SafeTree::Mount mount;
        // A file system mounted inside the volume is skipped, so only the volume's own folders are
        // visited.
        if (SafeTree::mountOf(folder, name, mount) != 0 || !SafeTree::sameMount(mount, volume)) continue;
        UniqueFd child(openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (child.fd < 0) continue;
        removeAppleDouble(child.fd, volume, depth + 1);
    }
}

}  // namespace

std::vector<Mounted> Volumes::parse(std::string_view mountinfo) {
    std::vector<Mounted> mounts;
    std::istringstream lines{std::string(mountinfo)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) words.push_back(word);
        // Six fixed fields come first, then optional ones up to a lone "-", then the type and the
        // source. For example, "40 25 8:17 / /media/usb\040key rw shared:1 - vfat /dev/sdb1 rw"
        // gives the mount point "/media/usb key", the type vfat and the source /dev/sdb1.
        std::size_t dash = 6;
        while (dash < words.size() && words[dash] != "-") ++dash;
        // A line too short for a mount point, or with no type and source after the dash, is
        // dropped.
        if (words.size() < 5 || dash + 2 >= words.size()) continue;
        mounts.push_back({unescaped(words[4]), unescaped(words[dash + 2]), words[dash + 1]});
    }
    return mounts;
}

Volumes Volumes::current() {
    // An unreadable table leaves no mounts, so every later external() check answers nothing.
    Volumes volumes;
    // The kernel's listing reports no size; it grows with the mounts.
    volumes.mounts = parse(FileIO::read("/proc/self/mountinfo", mountTableBytes).value_or(std::string()));
    return volumes;
}

std::optional<Mounted> Volumes::external(const fs::path& path) const {
    const fs::path wanted = path.lexically_normal();
    std::optional<Mounted> found;
    // The last mount at a point is the one in view.
    for (const auto& mount : mounts)
        if (fs::path(mount.mountPoint).lexically_normal() == wanted) found = mount;
    // Only a mount whose source is a /dev/ node can count; a tmpfs, for example, is refused.
    if (!found || !found->source.starts_with("/dev/")) return std::nullopt;
    for (const auto& root : externalRoots)
        if (within(wanted, root)) return found;
    return std::nullopt;
}

bool cleanVolume(const fs::path& volume, unsigned uid, const Volumes& volumes) {
    // The check comes before anything is opened, so a path that is not a volume is never touched.
    if (!volumes.external(volume)) return false;
    UniqueFd root;
    if (SafeTree::openFolder(volume, root) != 0) return false;
    SafeTree::Mount mount;
    // The mount of the opened root is what every folder in the descent is compared against.
    if (SafeTree::mountOf(root.fd, "", mount) != 0) return false;
    // The volume's Trash as macOS keeps it, and as Linux desktops do.
    const std::string user = std::to_string(uid);
    // For uid 1000 these are <volume>/.Trashes/1000 and <volume>/.Trash-1000; one that cannot be
    // reached is passed over.
    for (const fs::path& trash : {volume / ".Trashes" / user, volume / (".Trash-" + user)}) {
        SafeTree::Entry entry;
        if (SafeTree::reach(trash, entry) == 0) (void)SafeTree::remove(entry);
    }
    removeAppleDouble(root.fd, mount, 0);
    return true;
}

namespace {

class DiskService final : public DriveEjector {
public:
    bool eject(const std::string& volume) override {
        // The mount table is read again at each eject, so a volume that is already gone gives
        // false.
        const auto mount = Volumes::current().external(volume);
        if (!mount) return false;
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) return false;
        // The block device's object is named after the device node, e.g. /dev/sdb1 gives
        // .../block_devices/sdb1.
        const QString device = QString::fromStdString(fs::path(mount->source).filename().string());
        QDBusInterface filesystem("org.freedesktop.UDisks2", "/org/freedesktop/UDisks2/block_devices/" + device,
                                  "org.freedesktop.UDisks2.Filesystem", bus);
        if (!filesystem.isValid()) return false;
        filesystem.setTimeout(60'000);
        const QDBusMessage reply = filesystem.call("Unmount", QVariantMap());
        // Only a normal reply is success; an error reply or a timeout gives false.
        return reply.type() == QDBusMessage::ReplyMessage;
    }
};

}  // namespace

std::shared_ptr<DriveEjector> DriveEjector::diskService() { return std::make_shared<DiskService>(); }
