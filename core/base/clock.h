// The local time that stamps a report, behind a seam so tests can fix it.
// The system's own clock is SystemClock in core/io/system_clock.h.
#pragma once

#include <ctime>

namespace quarnel {

class Clock {
public:
    virtual ~Clock() = default;
    // The current calendar time as local time.
    [[nodiscard]] virtual std::tm LocalNow() const = 0;
};

}  // namespace quarnel
