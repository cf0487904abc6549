// What a patch writes into a copy of a file: byte writes at offsets, and the
// check that refuses a plan before a byte is written (a write past the end,
// two writes over the same byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/values/offset_text.h"

namespace quarnel {

struct ByteWrite {
    std::uint64_t offset = 0;
    std::string bytes;  // written from `offset` on, over the bytes there
};

// The writes of one patch, in the order they were asked for. The values the
// user gave come first; a later step may append writes it works out from the
// patched bytes (a checksum, say) before the plan is checked and written. No
// two writes may touch the same byte, so their order never changes the result.
struct PatchPlan {
    std::vector<ByteWrite> writes;
};

enum class PlanFault : std::uint8_t {
    None,
    PastTheEnd,  // a write runs past the end of the file
    Overlap,     // two writes touch the same byte
};

struct PlanCheck {
    PlanFault fault = PlanFault::None;
    // PastTheEnd: the index of the write. Overlap: the indexes of the two
    // writes, `first` < `second`.
    std::size_t first = 0;
    std::size_t second = 0;
};

// Whether `plan` can be written into a file of `fileSize` bytes: every write
// ends at or before the end (a write of its last byte at fileSize - 1 fits),
// and no two share a byte. An empty write touches nothing.
[[nodiscard]] PlanCheck CheckPlan(const PatchPlan& plan, std::uint64_t fileSize);

}  // namespace quarnel
