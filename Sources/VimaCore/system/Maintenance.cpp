#include "system/Maintenance.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "base/FileIO.h"
#include "foundation/Localization.h"
#include "foundation/VersionOrder.h"

namespace fs = std::filesystem;

namespace {

constexpr EnumNames<MaintenanceTask> taskNames{
    {MaintenanceTask::freeRAM, "freeRAM"},
    {MaintenanceTask::purgeable, "purgeable"},
    {MaintenanceTask::dns, "dns"},
    {MaintenanceTask::spotlight, "spotlight"},
    {MaintenanceTask::permissions, "permissions"},
    {MaintenanceTask::mail, "mail"},
    {MaintenanceTask::periodic, "periodic"},
    {MaintenanceTask::timeMachine, "timeMachine"},
};

struct TaskRow {
    MaintenanceTask task;
    std::string_view command;  // the user id is appended for `permissions`
    std::string_view titleEn, titleKo, detailEn, detailKo;
};

constexpr TaskRow taskRows[] = {
    {MaintenanceTask::freeRAM, "/usr/sbin/purge", "Free Up RAM", "RAM 비우기",
     "Clears memory that apps no longer use but macOS still holds. Helps when the Mac feels slow after a long "
     "day of work; apps may take a moment to warm up again.",
     "앱이 더는 쓰지 않는데 macOS가 붙잡고 있는 메모리를 비웁니다. 오래 작업한 뒤 맥이 느릴 때 도움이 되며, 앱이 "
     "다시 빨라지기까지 잠깐 걸릴 수 있습니다."},
    {MaintenanceTask::purgeable, "/usr/bin/tmutil thinlocalsnapshots / 999999999999 4",
     "Free Up Purgeable Space", "퍼지 가능 공간 비우기",
     "Removes local Time Machine snapshots macOS keeps as purgeable space. The space shows up as free at once; "
     "backups on your backup disk stay.",
     "macOS가 퍼지 가능 공간으로 남겨 둔 로컬 Time Machine 스냅숏을 지웁니다. 그 공간이 바로 여유 공간으로 잡히고, "
     "백업 디스크의 백업은 그대로입니다."},
    {MaintenanceTask::dns, "/usr/bin/dscacheutil -flushcache; /usr/bin/killall -HUP mDNSResponder",
     "Flush DNS Cache", "DNS 캐시 비우기",
     "Forgets the stored addresses of websites. Fixes sites that will not load after a network or DNS change.",
     "저장해 둔 웹사이트 주소를 잊게 합니다. 네트워크나 DNS가 바뀐 뒤 열리지 않는 사이트가 고쳐집니다."},
    {MaintenanceTask::spotlight, "/usr/bin/mdutil -E /", "Reindex Spotlight", "Spotlight 재색인",
     "Rebuilds the Spotlight index of the startup disk. Fixes searches that miss files; the index is rebuilt in "
     "the background over the next hour.",
     "시동 디스크의 Spotlight 색인을 다시 만듭니다. 파일이 검색되지 않을 때 고쳐지며, 색인은 앞으로 한 시간쯤 "
     "백그라운드에서 다시 만들어집니다."},
    {MaintenanceTask::permissions, "/usr/sbin/diskutil resetUserPermissions / ",
     "Repair Disk Permissions", "디스크 권한 복구",
     "Resets the owners and permissions of the files in your home folder. Fixes apps that cannot save or open "
     "your files.",
     "홈 폴더 파일의 소유자와 권한을 되돌립니다. 앱이 파일을 저장하거나 열지 못할 때 고쳐집니다."},
    {MaintenanceTask::mail, "", "Speed Up Mail", "Mail 속도 향상",
     "Compacts Mail's message index. Searching and opening mailboxes gets faster; Mail must be closed while it "
     "runs.",
     "Mail의 메시지 색인을 압축합니다. 검색과 편지함 열기가 빨라지며, 실행하는 동안 Mail은 닫혀 있어야 합니다."},
    {MaintenanceTask::periodic, "/usr/sbin/periodic daily weekly monthly", "Run Maintenance Scripts",
     "유지보수 스크립트 실행",
     "Runs the daily, weekly and monthly scripts macOS normally runs at night. They rotate logs and clear "
     "temporary files.",
     "macOS가 보통 밤에 돌리는 일간·주간·월간 스크립트를 실행합니다. 로그를 정리하고 임시 파일을 지웁니다."},
    {MaintenanceTask::timeMachine, "/usr/bin/tmutil thinlocalsnapshots / 10000000000 2",
     "Thin Time Machine Snapshots", "Time Machine 스냅숏 줄이기",
     "Thins local Time Machine snapshots down to what macOS needs. Frees space without touching the backups on "
     "your backup disk.",
     "로컬 Time Machine 스냅숏을 macOS에 필요한 만큼만 남깁니다. 백업 디스크의 백업은 건드리지 않고 공간을 "
     "비웁니다."},
};

constexpr double compactionTimeout = 300;

// The system's temporary folder, not the user's: its sticky bit keeps anyone
// else from renaming or replacing what root makes there.
constexpr std::string_view marksParent = "/tmp";
constexpr std::string_view marksPrefix = "vima-maintenance.";

std::string mailOpenText() {
    return T("Mail is open. Quit Mail and run it again.", "Mail이 열려 있습니다. Mail을 끝내고 다시 실행하세요.");
}
std::string compactionFailedText() {
    return T("Mail's index could not be compacted.", "Mail 색인을 압축하지 못했습니다.");
}
std::string noIndexText() {
    return T("Mail's index was not found or could not be read (Full Disk Access).",
             "Mail 색인을 찾지 못했거나 읽지 못했습니다(전체 디스크 접근).");
}
std::string notRunText() {
    return T("Not run: the administrator password was not given.", "실행 안 됨: 관리자 암호를 받지 못했습니다.");
}
std::string notAskedText() {
    return T("Not run: the administrator prompt could not be shown.", "실행 안 됨: 관리자 확인 창을 띄우지 못했습니다.");
}
std::string commandFailedText() {
    return T("Failed: the command ended with an error.", "실패: 명령이 오류로 끝났습니다.");
}

static_assert(Enums::rowPerCaseInOrder(taskRows, &TaskRow::task));

const TaskRow& row(MaintenanceTask task) { return taskRows[static_cast<std::size_t>(task)]; }

std::string userName() {
    if (const struct passwd* pw = getpwuid(getuid())) return pw->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

// The joined administrator line hides which command failed, and a refused
// prompt looks the same as a failed last command. So the line leaves marks:
// one per task that ended without error, in a folder it makes first. The
// folder and the marks tell the three outcomes apart afterwards, whatever
// the line's own status, which is that of its last command: the hand-over
// below, not a task.
//
// Root must not write where the user could swap a folder for a link, so the
// line makes that folder itself, with mktemp in the system's temporary
// folder: fresh, private (mode 0700) and root's while the commands run. A
// mark is an empty folder made inside it. Once nothing more is written there
// the line gives the folder to the user, so that the engine can read the
// marks and remove it; should that fail, it opens the folder for reading
// instead, so that the marks can still be read. The closure reports only
// success, not what the line printed, so the engine finds the folder by a
// random name part of its own.
class Marks {
public:
    Marks() : prefix_(std::string(marksPrefix) + newUuid() + ".") {}
    ~Marks() {
        std::error_code ec;
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }
    Marks(const Marks&) = delete;
    Marks& operator=(const Marks&) = delete;

    // Starts the line: makes the folder, or ends the line before any task.
    std::string open() const {
        return "M=$(/usr/bin/mktemp -d " + shellQuote((fs::path(marksParent) / (prefix_ + "XXXXXX")).string()) +
               ") || exit 1";
    }
    std::string leave(std::size_t task) const { return "/bin/mkdir \"$M/" + std::to_string(task) + "\""; }
    // Ends the line. chown lives in /usr/sbin on a Mac and in /bin elsewhere;
    // the administrator shell's search path is the system's own.
    std::string close() const {
        return "chown " + std::to_string(getuid()) + " \"$M\" || /bin/chmod 755 \"$M\"";
    }

    // After the line: whether it made the folder. Handed over it is ours;
    // when the hand-over failed it is still root's, and nobody else's
    // could be taken for it.
    bool found() {
        std::error_code ec;
        for (fs::directory_iterator it(marksParent, ec), end; !ec && it != end; it.increment(ec)) {
            struct stat st {};
            if (it->path().filename().string().starts_with(prefix_) && ::lstat(it->path().c_str(), &st) == 0 &&
                S_ISDIR(st.st_mode) && (st.st_uid == getuid() || st.st_uid == 0)) {
                folder_ = it->path();
                return true;
            }
        }
        return false;
    }
    bool left(std::size_t task) const {
        struct stat st {};
        return ::lstat((folder_ / std::to_string(task)).c_str(), &st) == 0;
    }

private:
    std::string prefix_;
    fs::path folder_;
};

void compactMail(std::map<MaintenanceTask, std::string>& failures, bool mailRunning, const fs::path& home,
                 const CommandRunner& sqlite) {
    std::vector<fs::path> indexes = Maintenance::mailIndexes(home);
    if (mailRunning) {
        failures[MaintenanceTask::mail] = mailOpenText();
    } else if (!indexes.empty()) {
        ShellResult r = sqlite.run("/usr/bin/sqlite3", {indexes.front().string(), "VACUUM;"});
        if (r.status != 0) failures[MaintenanceTask::mail] = compactionFailedText();
    } else {
        failures[MaintenanceTask::mail] = noIndexText();
    }
}

}  // namespace

std::string_view name(MaintenanceTask task) { return taskNames.name(task); }

std::optional<MaintenanceTask> maintenanceTask(std::string_view raw) { return taskNames.parse(raw); }

namespace MaintenanceTasks {

std::string title(MaintenanceTask task) { return T(row(task).titleEn, row(task).titleKo); }
std::string detail(MaintenanceTask task) { return T(row(task).detailEn, row(task).detailKo); }
bool needsAdmin(MaintenanceTask task) { return task != MaintenanceTask::mail; }

std::string command(MaintenanceTask task, const std::string& /*user*/, std::uint32_t uid) {
    std::string line(row(task).command);
    if (task == MaintenanceTask::permissions) line += std::to_string(uid);
    return line;
}

}  // namespace MaintenanceTasks

namespace Maintenance {

std::map<MaintenanceTask, std::string> run(const std::vector<MaintenanceTask>& tasks, bool mailRunning,
                                           const Environment& env) {
    const fs::path& home = env.home;
    const AdminRunner& admin = env.admin;
    std::map<MaintenanceTask, std::string> failures;
    if (tasks.empty()) return failures;
    if (std::find(tasks.begin(), tasks.end(), MaintenanceTask::mail) != tasks.end()) {
        compactMail(failures, mailRunning, home, *env.runner(compactionTimeout));
    }

    std::vector<MaintenanceTask> adminTasks;
    std::copy_if(tasks.begin(), tasks.end(), std::back_inserter(adminTasks), MaintenanceTasks::needsAdmin);
    if (adminTasks.empty()) return failures;

    Marks marks;
    const std::string user = userName();
    const auto uid = static_cast<std::uint32_t>(getuid());
    std::string line = marks.open();
    for (std::size_t i = 0; i < adminTasks.size(); ++i)
        line += "; { " + MaintenanceTasks::command(adminTasks[i], user, uid) + "; } && " + marks.leave(i);
    line += "; " + marks.close();

    const AdminAnswer answer = admin(line);
    if (marks.found()) {
        for (std::size_t i = 0; i < adminTasks.size(); ++i) {
            if (!marks.left(i)) failures[adminTasks[i]] = commandFailedText();
        }
    } else if (!answer) {
        const std::string why = answer.kind == AdminAnswer::Kind::notShown ? notAskedText() : notRunText();
        for (MaintenanceTask task : adminTasks) failures[task] = why;
    }
    return failures;
}

std::vector<fs::path> mailIndexes(const fs::path& home) {
    const fs::path mail = home / "Library" / "Mail";
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(mail, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.starts_with("V")) names.push_back(name);
    }
    // The highest data version is the one Mail uses; older ones linger after
    // upgrades, and compacting those would change nothing.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return versionLess(b, a); });
    std::vector<fs::path> indexes;
    for (const auto& name : names) {
        fs::path index = mail / name / "MailData" / "Envelope Index";
        if (fs::exists(index, ec)) indexes.push_back(index);
    }
    return indexes;
}

}  // namespace Maintenance
