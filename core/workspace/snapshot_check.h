// What a workspace knows of each snapshot file (size, SHA-256, time) taken
// from the file, and checked again when the workspace is opened: a snapshot
// that changed or went missing is marked with its reason.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "core/workspace/workspace.h"

namespace quarnel {

class SearchProgress;

// The SHA-256 of a whole file as 64 lowercase hexadecimal digits, read in
// large blocks; `progress` (may be null) is told after each block, with
// `done` counting on from `before`, and stops the reading when it says so
// (ECANCELED).
[[nodiscard]] std::error_code HashFile(const std::string& path, std::string& digest,
                                       SearchProgress* progress = nullptr, std::uint64_t before = 0,
                                       std::uint64_t total = 0);

// The file's size, digest and time of its last change ("YYYY-MM-DDTHH:MM:SSZ")
// into `snapshot`, whose path names it.
[[nodiscard]] std::error_code DescribeSnapshot(WorkspaceSnapshot& snapshot,
                                               SearchProgress* progress = nullptr);

// A time in nanoseconds since 1970 as "YYYY-MM-DDTHH:MM:SSZ".
[[nodiscard]] std::string UtcTimeText(std::int64_t nanoseconds);

enum class SnapshotState : std::uint8_t {
    Unchecked,
    Same,     // its size and digest are as the workspace holds them
    Changed,  // its size or digest differ (see `detail`)
    Missing,  // no file there now, or one that cannot be read (see `error`)
};

struct SnapshotCheck {
    SnapshotState state = SnapshotState::Unchecked;
    std::error_code error;   // Missing: why it could not be read
    std::uint64_t size = 0;  // Changed: its size now
};

// Checks each snapshot's size and digest against the file, in order; the
// digests are read only where the sizes agree. `progress` counts bytes over
// all of them and can stop the check (the snapshots not reached stay Unchecked).
[[nodiscard]] std::vector<SnapshotCheck> CheckSnapshots(std::span<const WorkspaceSnapshot> snapshots,
                                                        SearchProgress* progress = nullptr);

// A snapshot's check in one line of English, e.g. "changed: 10 bytes, was 12".
[[nodiscard]] std::string DescribeCheck(const SnapshotCheck& check, const WorkspaceSnapshot& snapshot);

}  // namespace quarnel
