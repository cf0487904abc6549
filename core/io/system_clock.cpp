// The system clock in the local time zone.
#include "core/io/system_clock.h"

#include "core/io/platform.h"

namespace quarnel {

std::tm SystemClock::LocalNow() const
{
    return platform::LocalTime(std::time(nullptr));
}

}  // namespace quarnel
