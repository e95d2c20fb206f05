/*
 * Serves the uninstall shortcut. `perform` hands the given path to the shared application model,
 * and `appShortcuts` describes the one shortcut offered. `target` picks the path out of a
 * "--uninstall" command line, and `forward` sends it over the service socket to a program that is
 * already running.
 */
#include "screens/shortcut/UninstallShortcut.h"

#include <QDir>
#include <QPointer>

#include "model/AppModel.h"
#include "model/ServiceSocket.h"

// Returns without awaiting anything when there is no path or no shared model; otherwise it waits
// until the model's uninstall task ends.
QCoro::Task<> UninstallApplication::perform() const {
    if (!app || app->empty()) co_return;
    const std::string path = app->string();
    // A guarded pointer, so a model destroyed before this point reads as null here.
    QPointer<AppModel> model = AppModel::shared();
    if (!model) co_return;
    QCoro::Task<> uninstalling = model->uninstall(path);
    co_await uninstalling;
}

// The phrase names the app as given, so the default gives "Uninstall an app with " followed by the
// default name.
std::vector<AppShortcut> KelvraVimaShortcuts::appShortcuts(const std::string& appName) {
    return {{"Uninstall an app with " + appName, UninstallApplication::title, "trash"}};
}

// Only the first "--uninstall" counts, and it needs a non-empty argument after it; a trailing
// "--uninstall" gives nothing.
std::optional<std::string> UninstallEntry::target(const QStringList& arguments) {
    const qsizetype at = arguments.indexOf(QStringLiteral("--uninstall"));
    if (at < 0 || at + 1 >= arguments.size() || arguments[at + 1].isEmpty()) return std::nullopt;
    // The running program may have another working folder.
    return QDir::cleanPath(QDir::current().absoluteFilePath(arguments[at + 1])).toStdString();
}

// An empty `socket` uses the standard path. No answer at all means nothing listens there
// (noInstance), a non-empty answer is the running program's refusal, and an empty answer means the
// path was accepted.
UninstallEntry::Forwarded UninstallEntry::forward(const std::string& path, const QString& socket, int timeoutMs) {
    const QString where = socket.isEmpty() ? ServiceSocket::standardPath() : socket;
    const std::optional<std::string> answer = ServiceSocket::send(where, {path}, timeoutMs);
    if (!answer) return {Outcome::noInstance, {}};
    if (!answer->empty()) return {Outcome::refused, *answer};
    return {Outcome::forwarded, {}};
}
