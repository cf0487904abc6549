// A report sink that passes what it is given to another sink until a chosen
// call, which it fails with a chosen error: the way to test what a search
// does when its report can take no more, without running out of memory.
#pragma once

#include <cstddef>
#include <system_error>

#include "core/base/search_error.h"
#include "core/report/report_sink.h"

namespace quarnel::testing {

class FailingSink final : public ReportSink {
public:
    // Passes calls to `inner`; call number `failAt` (from 0, counting every
    // call of any kind) and every later one fail with `error`, and the
    // inner sink never sees them.
    FailingSink(ReportSink& inner, std::size_t failAt, std::error_code error = SearchError::ReportFull)
        : m_inner(inner), m_failAt(failAt), m_error(error)
    {}

    std::error_code AppendLine(std::string_view cp932) override
    {
        return Failing() ? m_error : m_inner.AppendLine(cp932);
    }
    std::error_code BeginMatchRun(const MatchRun& run) override
    {
        return Failing() ? m_error : m_inner.BeginMatchRun(run);
    }
    std::error_code AppendMatches(const MatchBlock& block) override
    {
        return Failing() ? m_error : m_inner.AppendMatches(block);
    }
    std::error_code BeginValueRun(const ValueRun& run) override
    {
        return Failing() ? m_error : m_inner.BeginValueRun(run);
    }
    std::error_code AppendValues(const ValueBlock& block) override
    {
        return Failing() ? m_error : m_inner.AppendValues(block);
    }
    std::error_code BeginRangeRun(const RangeRun& run) override
    {
        return Failing() ? m_error : m_inner.BeginRangeRun(run);
    }
    std::error_code AppendRanges(const RangeBlock& block) override
    {
        return Failing() ? m_error : m_inner.AppendRanges(block);
    }

    // The calls made so far, the failed ones included.
    [[nodiscard]] std::size_t Calls() const { return m_calls; }

private:
    bool Failing() { return m_calls++ >= m_failAt; }

    ReportSink& m_inner;
    std::size_t m_failAt;
    std::error_code m_error;
    std::size_t m_calls = 0;
};

}  // namespace quarnel::testing
