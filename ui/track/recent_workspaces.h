// The workspaces opened or saved last, most recent first, kept between runs
// in a small file of the user's (one path a line, UTF-8), which the program
// replaces whole so that a crash leaves the old list or the new one.
#pragma once

#include <QString>
#include <QStringList>

// The list as the file holds it now; empty when there is none yet or it
// cannot be read (a lost list costs only the shortcut).
[[nodiscard]] QStringList RecentWorkspaces();

// Puts `path` (made absolute) at the head of the list, once, keeping the
// eight most recent. Returns false when the list could not be written.
bool RememberRecentWorkspace(const QString& path);

// Where the list is kept: "recent-workspaces" in the program's folder of
// the user's configuration.
[[nodiscard]] QString RecentWorkspacesFile();
