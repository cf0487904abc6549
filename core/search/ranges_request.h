// What one ranges search is asked to do: where file A and file B differ, as
// ranges of offsets, read by position.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quarnel {

struct RangesRequest {
    // The paths of file A and file B as the operating system takes them.
    std::array<std::string, 2> paths;
    // Two differing offsets with at most this many equal bytes between them
    // lie in one range.
    std::uint64_t mergeGap = 0;
};

}  // namespace quarnel
