// Snapshots read whole into memory for the checksum finder, which passes
// over them many times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "core/base/search_progress.h"

namespace quarnel {

struct SnapshotBytes {
    std::vector<std::vector<std::uint8_t>> bytes;  // one per path, in order
    // On failure: the snapshot (an index of the paths) and why: the
    // system's error, SearchError::EndedEarly for one that shrank, or
    // std::errc::not_enough_memory when they would not fit.
    std::error_code error;
    std::size_t failed = 0;
    bool opened = true;  // false when `failed` could not even be opened
    bool stopped = false;

    [[nodiscard]] bool Ok() const { return !error && !stopped; }
    [[nodiscard]] std::vector<std::span<const std::uint8_t>> Spans() const;
};

// Reads every file of `paths` (regular files only) into memory, about a MiB
// at a time, telling `progress` the bytes read of all; refused with
// not_enough_memory when together they would take more than half the
// machine's memory.
[[nodiscard]] SnapshotBytes ReadSnapshots(std::span<const std::string> paths,
                                          SearchProgress* progress = nullptr);

}  // namespace quarnel
