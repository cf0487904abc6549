// A workspace: the tracking window's work kept in a small JSON file (.quarnel)
// — its snapshots in order with their conditions, what the search looks for,
// the last narrowing and the watched file — read and written by both the
// window and the companion.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "core/values/track_query.h"
#include "core/values/track_text.h"
#include "core/values/track_value.h"

namespace quarnel {

// The format this build writes; a file of a newer one is refused.
inline constexpr int kWorkspaceVersion = 1;
// What the "format" member of every workspace says.
inline constexpr char kWorkspaceFormat[] = "quarnel-workspace";

struct WorkspaceSnapshot {
    // The file, as the system takes it (UTF-8): absolute, or relative to the
    // working folder, once read.
    std::string path;
    std::uint64_t size = 0;
    std::string sha256;  // 64 lowercase hexadecimal digits
    std::string time;    // when its data last changed, "YYYY-MM-DDTHH:MM:SSZ"
    std::string label;
    std::string note;
    std::string condition = "*";  // as the user typed it

    bool operator==(const WorkspaceSnapshot&) const = default;
};

// What the search looks for, as the window's selectors and the companion's
// options say it.
struct WorkspaceSearch {
    TrackSubject subject = TrackSubject::OneType;
    ValueType type = ValueType::U32;
    ByteOrders orders = ByteOrders::Little;  // OneType: Little or Big
    TextEncoding encoding = TextEncoding::Cp932;
    bool aligned = false;

    bool operator==(const WorkspaceSearch&) const = default;
};

// The candidates the last search left after each snapshot, and of how many
// offsets; none before a search or after a change.
struct WorkspaceNarrowing {
    std::uint64_t searched = 0;
    std::vector<std::uint64_t> counts;

    bool operator==(const WorkspaceNarrowing&) const = default;
};

// The file being watched and where its snapshots go.
struct WorkspaceWatch {
    std::string file;
    std::string folder;
    int settleMs = 500;

    bool operator==(const WorkspaceWatch&) const = default;
};

struct Workspace {
    std::vector<WorkspaceSnapshot> snapshots;
    WorkspaceSearch search;
    std::optional<WorkspaceNarrowing> narrowing;
    std::optional<WorkspaceWatch> watch;

    bool operator==(const Workspace&) const = default;
};

// The JSON text of `workspace` as it is saved at `workspacePath`: a path
// below the workspace file's folder is written relative to it with '/', so
// that the two can move together; any other path is written absolute.
[[nodiscard]] std::string WorkspaceJson(const Workspace& workspace, const std::string& workspacePath);

// Why a workspace file was refused.
enum class WorkspaceFault : std::uint8_t {
    None,
    NotJson,       // not JSON, or not an object of the format
    NewerVersion,  // written by a later version of the program
    MissingField,  // a member is missing or of the wrong kind
    BadValue,      // a member holds something this format has no meaning for
    EscapingPath,  // a relative path that leads out of the workspace's folder
    Unreadable,    // the file could not be read (see `error`)
};

struct WorkspaceReadError {
    WorkspaceFault fault = WorkspaceFault::None;
    std::string detail;  // English: the member, the version, the path...
    std::error_code error;
};

// Reads `json`, as found at `workspacePath`: relative paths are taken from
// the workspace file's folder.
[[nodiscard]] std::variant<Workspace, WorkspaceReadError> ParseWorkspace(const std::string& json,
                                                                         const std::string& workspacePath);

// Reads the workspace file `path`.
[[nodiscard]] std::variant<Workspace, WorkspaceReadError> LoadWorkspace(const std::string& path);
// Writes it old-or-new through the results-file writer.
[[nodiscard]] std::error_code SaveWorkspace(const Workspace& workspace, const std::string& path);

// One line of English for the refusal, e.g. "written by a newer version (3)".
[[nodiscard]] std::string DescribeWorkspaceError(const WorkspaceReadError& error);

// The folder beside the workspace file where watched snapshots go by
// default: "<folder>/<name without .quarnel>-snapshots".
[[nodiscard]] std::string DefaultSnapshotFolder(const std::string& workspacePath);

}  // namespace quarnel
