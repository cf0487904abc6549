// The checks a tracking search's conditions must pass as a whole.
#include "core/values/track_spec.h"

namespace quarnel {

std::string TrackSpecError(const TrackSpec& spec)
{
    if (spec.conditions.empty()) return "no snapshot to search";
    if (IsRelative(spec.conditions.front().kind))
        return "the first snapshot's condition compares with a previous snapshot, and there is none";
    return {};
}

}  // namespace quarnel
