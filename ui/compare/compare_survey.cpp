// The background pass: ScanRanges with a sink that counts each block's marks
// into the map's slices and keeps its ranges for the list.
#include "ui/compare/compare_survey.h"

#include <algorithm>
#include <bit>
#include <system_error>

#include "core/kernels/kernel_set.h"
#include "core/report/report_sink.h"

namespace {

// The set bits of masks among offsets from .. to - 1 of a block (offsets
// counted from the block's start): the whole words in a plain loop, which a
// block of a MiB passes through in microseconds, and the parts of a word at
// either end masked.
std::uint64_t CountBits(const std::uint64_t* masks, std::uint64_t from, std::uint64_t to)
{
    if (from >= to) return 0;
    const std::uint64_t firstWord = from / 64;
    const std::uint64_t lastWord = (to - 1) / 64;
    const auto low = static_cast<unsigned>(from % 64);
    const auto high = static_cast<unsigned>((to - 1) % 64);  // the last bit counted in the last word
    const std::uint64_t lowMask = ~std::uint64_t{0} << low;
    const std::uint64_t highMask = high == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (high + 1)) - 1;
    if (firstWord == lastWord)
        return static_cast<std::uint64_t>(std::popcount(masks[firstWord] & lowMask & highMask));
    std::uint64_t count = static_cast<std::uint64_t>(std::popcount(masks[firstWord] & lowMask)) +
                          static_cast<std::uint64_t>(std::popcount(masks[lastWord] & highMask));
    for (std::uint64_t word = firstWord + 1; word < lastWord; ++word)
        count += static_cast<std::uint64_t>(std::popcount(masks[word]));
    return count;
}

}  // namespace

// Hands the scan's blocks to the survey, and tells the tracker how far it is.
class CompareSurvey::Sink final : public quarnel::ReportSink {
public:
    explicit Sink(CompareSurvey& survey) : m_survey(survey) {}
    std::error_code AppendLine(std::string_view) override { return {}; }
    std::error_code AppendRanges(const quarnel::RangeBlock& block) override
    {
        m_survey.Count(block.base, block.size, block.masks);
        for (const quarnel::DiffRange& range : block.ranges) m_survey.Keep(range);
        return {};
    }

private:
    CompareSurvey& m_survey;
};

CompareSurvey::CompareSurvey() : m_slices(std::make_unique<std::array<std::atomic<std::uint64_t>, kSlices>>())
{}

CompareSurvey::~CompareSurvey()
{
    Stop();
}

void CompareSurvey::Start(const quarnel::RangeFiles& files, std::uint64_t mergeGap)
{
    Stop();
    m_gap = mergeGap;
    m_common = std::min(files.sizeA.value_or(0), files.sizeB.value_or(0));
    m_longer = std::max(files.sizeA.value_or(0), files.sizeB.value_or(0));
    const std::uint64_t slice = (m_longer + kSlices - 1) / kSlices;
    m_sliceBytes = std::max<std::uint64_t>(64, (slice + 63) / 64 * 64);
    for (std::atomic<std::uint64_t>& count : *m_slices) count.store(0, std::memory_order_relaxed);
    m_done.store(0, std::memory_order_relaxed);
    {
        const std::lock_guard lock(m_mutex);
        m_kept.clear();
        m_rangeCount = 0;
        m_differingCount = 0;
        m_ended.reset();
    }
    m_started = true;
    m_tracker.Start();
    const auto pass = [this, files, mergeGap] {
        Sink sink(*this);
        // The tracker stops the pass; the bytes done are the sink's to count.
        const quarnel::RangeScanEnd end =
            quarnel::ScanRanges(files, mergeGap, sink, &m_tracker, quarnel::ChosenKernelSet(), m_memory);
        if (end.result.Finished()) m_done.store(m_common, std::memory_order_relaxed);
        const std::lock_guard lock(m_mutex);
        m_ended = end.result;
    };
    try {
        m_thread = std::thread(pass);
    } catch (const std::system_error&) {
        // No thread to be had (a tight process limit): the map and the list
        // stay empty, as after a pass that was stopped at once.
        const std::lock_guard lock(m_mutex);
        m_ended = quarnel::SearchResult{quarnel::SearchStatus::Cancelled, std::nullopt, {}};
    }
}

void CompareSurvey::Stop()
{
    if (!m_thread.joinable()) return;
    m_tracker.Cancel();
    m_thread.join();
}

void CompareSurvey::Clear()
{
    Stop();
    m_started = false;
    m_common = m_longer = 0;
    for (std::atomic<std::uint64_t>& count : *m_slices) count.store(0, std::memory_order_relaxed);
    m_done.store(0, std::memory_order_relaxed);
    const std::lock_guard lock(m_mutex);
    m_kept.clear();
    m_rangeCount = 0;
    m_differingCount = 0;
    m_ended.reset();
}

bool CompareSurvey::Running() const
{
    const std::lock_guard lock(m_mutex);
    return m_started && !m_ended;
}

std::size_t CompareSurvey::SliceCount() const
{
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(kSlices, (m_longer + m_sliceBytes - 1) / m_sliceBytes));
}

std::uint64_t CompareSurvey::Differing(std::size_t slice) const
{
    return slice < kSlices ? (*m_slices)[slice].load(std::memory_order_relaxed) : 0;
}

void CompareSurvey::Count(std::uint64_t base, std::size_t size, const std::uint64_t* masks)
{
    for (std::uint64_t from = 0; from < size;) {
        const std::uint64_t slice = (base + from) / m_sliceBytes;
        const std::uint64_t to = std::min<std::uint64_t>(size, (slice + 1) * m_sliceBytes - base);
        if (const std::uint64_t bits = CountBits(masks, from, to); bits != 0 && slice < kSlices)
            (*m_slices)[static_cast<std::size_t>(slice)].fetch_add(bits, std::memory_order_relaxed);
        from = to;
    }
    if (size > 0) m_done.store(base + size, std::memory_order_relaxed);
}

void CompareSurvey::Keep(const quarnel::DiffRange& range)
{
    const std::lock_guard lock(m_mutex);
    ++m_rangeCount;
    m_differingCount += range.differing;
    if (m_kept.size() < kMaxKeptRanges)
        m_kept.push_back({range.start, range.last, range.differing, range.kind});
}

std::uint64_t CompareSurvey::RangeCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_rangeCount;
}

std::uint64_t CompareSurvey::DifferingCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_differingCount;
}

std::size_t CompareSurvey::KeptRanges() const
{
    const std::lock_guard lock(m_mutex);
    return m_kept.size();
}

CompareSurvey::Range CompareSurvey::KeptRange(std::size_t index) const
{
    const std::lock_guard lock(m_mutex);
    return index < m_kept.size() ? m_kept[index] : Range{};
}

std::optional<quarnel::SearchResult> CompareSurvey::Ended() const
{
    const std::lock_guard lock(m_mutex);
    return m_ended;
}
