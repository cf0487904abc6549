// track --workspace: a workspace read for its search, with its snapshots
// checked first, since a search of files that changed would mislead.
#pragma once

#include <string>
#include <variant>

#include "core/workspace/workspace.h"

namespace quarnel::cli {

// The workspace `path`, whose snapshots all are as it holds them; otherwise
// tells why on standard error (the file's fault, or each snapshot that
// changed or went missing) and returns the exit status, 1.
[[nodiscard]] std::variant<Workspace, int> LoadCheckedWorkspace(const std::string& path);

}  // namespace quarnel::cli
