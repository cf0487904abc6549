// The system's clock in the local time zone, read through the platform layer.
#pragma once

#include "core/base/clock.h"

namespace quarnel {

class SystemClock final : public Clock {
public:
    [[nodiscard]] std::tm LocalNow() const override;
};

}  // namespace quarnel
