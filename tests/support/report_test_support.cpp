// Shared helpers for tests of reports.
#include "tests/support/report_test_support.h"

namespace quarnel::testing {

std::vector<std::string> Lines(const Report& report)
{
    std::vector<std::string> lines;
    for (std::uint64_t i = 0; i < report.LineCount(); ++i) lines.push_back(report.Line(i));
    return lines;
}

}  // namespace quarnel::testing
