// What a sink does with a kind of match line it was not made for: refuse it.
#include "core/report/report_sink.h"

namespace quarnel {
namespace {

std::error_code NotSupported()
{
    return std::make_error_code(std::errc::operation_not_supported);
}

}  // namespace

std::error_code ReportSink::BeginMatchRun(const MatchRun&)
{
    return NotSupported();
}

std::error_code ReportSink::AppendMatches(const MatchBlock&)
{
    return NotSupported();
}

std::error_code ReportSink::BeginValueRun(const ValueRun&)
{
    return NotSupported();
}

std::error_code ReportSink::AppendValues(const ValueBlock&)
{
    return NotSupported();
}

std::error_code ReportSink::BeginRangeRun(const RangeRun&)
{
    return NotSupported();
}

std::error_code ReportSink::AppendRanges(const RangeBlock&)
{
    return NotSupported();
}

}  // namespace quarnel
