// What one tracking search is asked to do: the snapshot files in order and
// what to look for in them (the value's type and byte order, the offsets,
// and one condition per snapshot).
#pragma once

#include <string>
#include <vector>

#include "core/values/track_spec.h"

namespace quarnel {

struct TrackRequest {
    // The snapshots' paths as the operating system takes them, in order.
    std::vector<std::string> paths;
    // spec.conditions holds one condition per path.
    TrackSpec spec;
};

}  // namespace quarnel
