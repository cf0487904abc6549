// Finding checksum fields from snapshots of one file: every field (any
// offset, 1, 2 or 4 bytes, either byte order) that holds a checksum of a
// range of the same file in every snapshot and changes between two of them.
// A range ends right before the field or at the end of the file, or starts
// at offset 0 or right after the field, its other end anywhere; or it is the
// whole file less the field. Ranges never hold their field's own bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/base/search_progress.h"
#include "core/checksum/checksum_algorithm.h"
#include "core/checksum/checksum_rule.h"

namespace quarnel {

struct ChecksumFinding {
    // The field and range; a range that reaches every snapshot's end is
    // ToEnd, and the whole file less a field at its very start or end is the
    // range of the bytes after or before it.
    ChecksumRule rule;
    // The snapshots in which the field's value differs from the one before.
    unsigned changed = 0;
    // Where the free end of the range may lie too, giving the same checksums
    // in every snapshot (bytes that change no sum, such as zeros): the first
    // offset anywhere from `sameFrom` to `sameTo`, or the last; the range
    // given is the widest of them.
    enum class AlsoEnd : std::uint8_t { None, First, Last };
    AlsoEnd also = AlsoEnd::None;
    std::uint64_t sameFrom = 0;
    std::uint64_t sameTo = 0;
    // Whether both ends lie on an anchor (offset 0, beside the field, the
    // end of the file), as a format's checksum usually does.
    bool natural = false;
    // Further ranges of this field and algorithm that hold as well but are
    // not listed (told on the last finding listed of the two): with a narrow
    // field, chance gives many.
    std::uint64_t moreRanges = 0;
};

enum class FindEnd : std::uint8_t {
    Done,
    TooFew,   // fewer than two snapshots: nothing can be seen to change
    Stopped,  // the progress hook said stop
};

struct FindResult {
    FindEnd end = FindEnd::Done;
    // By offset, the wider field first, then its order, the algorithm
    // (ChecksumAlgorithm's order) and the ranges, natural ones first.
    std::vector<ChecksumFinding> findings;
    // Offsets (below the shortest snapshot's length) where the snapshots differ.
    std::uint64_t changedBytes = 0;
};

// The most ranges listed per field and algorithm beside its natural ones.
inline constexpr std::size_t kListedRanges = 4;

// Finds the checksums of `chosen` in `snapshots` (in the order they were
// taken), all held in memory. The hook is told the work done (in positions
// passed, of a total worked out first) about every MiB and may stop it; a
// stopped search gives no findings. Fields lie inside the shortest snapshot;
// ranges to the end are each snapshot's own.
[[nodiscard]] FindResult FindChecksums(std::span<const std::span<const std::uint8_t>> snapshots,
                                       const ChecksumSet& chosen, SearchProgress* progress = nullptr);

}  // namespace quarnel
