// Reading and checking a workspace for track.
#include "cli/workspace_track.h"

#include <iostream>

#include "core/io/platform.h"
#include "core/workspace/snapshot_check.h"

namespace quarnel::cli {

// The result is either the loaded workspace or exit status 1. A read error, an empty snapshot
// list, or any snapshot whose check is not Same is refused.
std::variant<Workspace, int> LoadCheckedWorkspace(const std::string& path)
{
    std::variant<Workspace, WorkspaceReadError> read = LoadWorkspace(path);
    if (const auto* error = std::get_if<WorkspaceReadError>(&read)) {
        std::cerr << "quarnel-cli: " << platform::PathForTerminal(path) << ": "
                  << DescribeWorkspaceError(*error) << '\n';
        return 1;
    }
    Workspace& workspace = std::get<Workspace>(read);
    if (workspace.snapshots.empty()) {
        std::cerr << "quarnel-cli: " << platform::PathForTerminal(path)
                  << ": the workspace has no snapshot\n";
        return 1;
    }
    const std::vector<SnapshotCheck> checks = CheckSnapshots(workspace.snapshots);
    bool refused = false;
    for (std::size_t i = 0; i < checks.size(); ++i) {
        if (checks[i].state == SnapshotState::Same) continue;
        // The heading is printed once, before the first snapshot that differs. Every snapshot that
        // differs is then listed, numbered from 1, with its check described.
        if (!refused)
            std::cerr << "quarnel-cli: " << platform::PathForTerminal(path)
                      << ": snapshots differ from the workspace; accept or remove them in the window first\n";
        refused = true;
        std::cerr << "  " << i + 1 << "  " << platform::PathForTerminal(workspace.snapshots[i].path) << "  "
                  << DescribeCheck(checks[i], workspace.snapshots[i]) << '\n';
    }
    if (refused) return 1;
    // The workspace is moved out of the read result, since that result is discarded on return.
    return std::move(workspace);
}

}  // namespace quarnel::cli
