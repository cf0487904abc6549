// What a tracking search looks for: the value's type, byte order and offsets,
// and one condition per snapshot.
#pragma once

#include <string>
#include <vector>

#include "core/values/track_condition.h"
#include "core/values/track_value.h"

namespace quarnel {

// What to search for: one condition per snapshot, in the snapshots' order.
struct TrackSpec {
    ValueType type = ValueType::U8;
    ByteOrder order = ByteOrder::Little;
    // Only offsets that are multiples of the type's size, counted from the
    // files' start.
    bool aligned = false;
    // Each one read for `type` (ParseCondition); the first one not relative.
    std::vector<TrackCondition> conditions;
};

// Why `spec` cannot be searched (no snapshot, or a first condition that
// compares with a previous snapshot), as one line of English; empty when it can.
[[nodiscard]] std::string TrackSpecError(const TrackSpec& spec);

}  // namespace quarnel
