// What tests of reports share: a report's lines read back.
#pragma once

#include <string>
#include <vector>

#include "core/report/report.h"

namespace quarnel::testing {

// Every line of a report, in order.
[[nodiscard]] std::vector<std::string> Lines(const Report& report);

}  // namespace quarnel::testing
