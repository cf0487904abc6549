// Ranges from marks: each 64-bit word of marks is taken a run of set bits at
// a time, so that a stretch where every byte differs, or none does, costs a
// few operations per 64 offsets.
#include "core/search/range_builder.h"

#include <algorithm>
#include <bit>

namespace quarnel {

void RangeBuilder::FillHead(DiffRange& range, std::uint64_t base, std::size_t size, const std::uint8_t* a,
                            const std::uint8_t* b)
{
    // During the common part both heads grow together.
    std::uint64_t at = range.start + range.headSizeA;
    const std::uint64_t end = base + size;
    while (range.headSizeA < kRangeHeadBytes && at < end) {
        // Offsets before the block were passed over as a hole: zeros in both.
        const bool inBlock = at >= base;
        range.headA[range.headSizeA] = inBlock ? a[at - base] : 0;
        range.headB[range.headSizeA] = inBlock ? b[at - base] : 0;
        ++range.headSizeA;
        ++at;
    }
    range.headSizeB = range.headSizeA;
}

bool RangeBuilder::HeadWhole(const DiffRange& range) const
{
    return range.headSizeA == kRangeHeadBytes || range.start + range.headSizeA >= m_commonEnd;
}

void RangeBuilder::Close()
{
    ++m_closedCount;
    m_closedDiffering += m_open->differing;
    m_closed.push_back(*m_open);
    m_open.reset();
}

void RangeBuilder::AddRun(std::uint64_t first, std::uint64_t count, std::uint64_t base, std::size_t size,
                          const std::uint8_t* a, const std::uint8_t* b)
{
    // first > m_open->last, so the subtraction cannot wrap; the gap may be
    // as large as any offset.
    if (m_open && first - m_open->last - 1 <= m_gap) {
        m_open->last = first + count - 1;
        m_open->differing += count;
        return;
    }
    if (m_open) Close();
    DiffRange range;
    range.start = first;
    range.last = first + count - 1;
    range.differing = count;
    FillHead(range, base, size, a, b);
    m_open = range;
}

void RangeBuilder::Take(std::uint64_t base, std::size_t size, const std::uint64_t* masks,
                        const std::uint8_t* a, const std::uint8_t* b)
{
    // Heads that ran past the end of the block before.
    for (DiffRange& range : m_closed) {
        if (!HeadWhole(range)) FillHead(range, base, size, a, b);
    }
    if (m_open && !HeadWhole(*m_open)) FillHead(*m_open, base, size, a, b);

    for (std::size_t word = 0; word * 64 < size; ++word) {
        std::uint64_t bits = masks[word];
        unsigned at = 0;
        while (bits != 0) {
            const auto zeros = static_cast<unsigned>(std::countr_zero(bits));
            at += zeros;
            bits >>= zeros;
            const auto ones = static_cast<unsigned>(std::countr_one(bits));
            AddRun(base + word * 64 + at, ones, base, size, a, b);
            at += ones;
            bits = ones == 64 ? 0 : bits >> ones;
        }
    }
}

std::span<const DiffRange> RangeBuilder::Ready() const
{
    // Only the last few can lack bytes: those that start near the block's end.
    std::size_t ready = m_closed.size();
    while (ready > 0 && !HeadWhole(m_closed[ready - 1])) --ready;
    return std::span<const DiffRange>(m_closed.data(), ready);
}

void RangeBuilder::DropReady()
{
    const std::size_t ready = Ready().size();
    m_closed.erase(m_closed.begin(), m_closed.begin() + static_cast<std::ptrdiff_t>(ready));
}

void RangeBuilder::EndCommon(std::uint64_t end)
{
    m_commonEnd = end;
    if (m_open) Close();
}

}  // namespace quarnel
