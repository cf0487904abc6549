// What one tracking search is asked to do: the snapshot files in order and
// what to look for in them (the value's type and byte order, the offsets,
// and one condition per snapshot).
#pragma once

#include <string>
#include <vector>

#include "core/values/track_query.h"

namespace quarnel {

struct TrackRequest {
    // The snapshots' paths as the operating system takes them, in order.
    std::vector<std::string> paths;
    // One condition per path (SnapshotCount(query) == paths.size()).
    TrackQuery query;
    // Count how many offsets meet the conditions of snapshots 1 to k, for
    // each k (SearchResult::narrowing). The conditions are then checked in
    // the snapshots' order rather than the most selective first.
    bool countNarrowing = false;
};

}  // namespace quarnel
