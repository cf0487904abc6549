// The recent workspaces' list, in a file of its own.
#include "ui/track/recent_workspaces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Eight entries at most: RecentWorkspaces stops adding paths at this many, and
// RememberRecentWorkspace trims back to it after putting the new path first.
constexpr int kRecentCount = 8;

}  // namespace

QString RecentWorkspacesFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/recent-workspaces");
}

QStringList RecentWorkspaces()
{
    QFile file(RecentWorkspacesFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList recent;
    // Blank lines and repeated paths are skipped, and nothing more is added once eight are held,
    // so a file with ten distinct lines gives its first eight.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString path = QString::fromUtf8(line).trimmed();
        if (!path.isEmpty() && !recent.contains(path) && recent.size() < kRecentCount) recent.append(path);
    }
    return recent;
}

bool RememberRecentWorkspace(const QString& path)
{
    QStringList recent = RecentWorkspaces();
    // The path is made absolute before removeAll, so a relative and an absolute spelling of one
    // file become a single entry at the head.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > kRecentCount) recent.removeLast();
    const QString name = RecentWorkspacesFile();
    // The configuration folder may not exist yet on a first run, and QSaveFile needs it to place
    // the temporary file that commit renames over the list.
    if (!QDir().mkpath(QFileInfo(name).absolutePath())) return false;
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(recent.join(QLatin1Char('\n')).toUtf8() + '\n');
    return file.commit();
}
