// Turns the differing offsets of two files' common part, given a block at a
// time in offset order, into difference ranges: runs of differing offsets in
// which at most `mergeGap` equal bytes lie between two differing ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/report/diff_range.h"

namespace quarnel {

class RangeBuilder {
public:
    explicit RangeBuilder(std::uint64_t mergeGap) : m_gap(mergeGap) {}

    // Takes offsets base .. base + size - 1: bit (i % 64) of masks[i / 64]
    // set where they differ, `a` and `b` the files' bytes there. Blocks come
    // in offset order; offsets between two blocks (a hole both files have)
    // count as equal zeros.
    void Take(std::uint64_t base, std::size_t size, const std::uint64_t* masks, const std::uint8_t* a,
              const std::uint8_t* b);

    // The ranges closed so far and not yet dropped, in order, whose first
    // bytes (as far as the common part goes) are all known; Drop() forgets them.
    [[nodiscard]] std::span<const DiffRange> Ready() const;
    void DropReady();

    // The common part ends at `end`: the open range is closed, and every
    // range kept is Ready, its heads holding what the common part has of
    // them (the caller adds what lies past it in the longer file).
    void EndCommon(std::uint64_t end);

    // Every range closed and not yet dropped, Ready or not, in order.
    [[nodiscard]] std::span<DiffRange> Closed() { return m_closed; }
    [[nodiscard]] std::span<const DiffRange> Closed() const { return m_closed; }
    // The range being built: its start, and the last differing offset so far.
    [[nodiscard]] const std::optional<DiffRange>& Open() const { return m_open; }
    // Ranges closed since the start, dropped or not, and their differing bytes.
    [[nodiscard]] std::uint64_t ClosedRanges() const { return m_closedCount; }
    [[nodiscard]] std::uint64_t ClosedDiffering() const { return m_closedDiffering; }

private:
    // A run of `count` differing offsets from `first`.
    void AddRun(std::uint64_t first, std::uint64_t count, std::uint64_t base, std::size_t size,
                const std::uint8_t* a, const std::uint8_t* b);
    void Close();
    // Adds to `range`'s heads the bytes it lacks from offsets base .. base + size - 1.
    static void FillHead(DiffRange& range, std::uint64_t base, std::size_t size, const std::uint8_t* a,
                         const std::uint8_t* b);
    [[nodiscard]] bool HeadWhole(const DiffRange& range) const;

    std::uint64_t m_gap;
    std::optional<DiffRange> m_open;
    std::vector<DiffRange> m_closed;
    std::uint64_t m_commonEnd = UINT64_MAX;  // known once EndCommon is called
    std::uint64_t m_closedCount = 0;
    std::uint64_t m_closedDiffering = 0;
};

}  // namespace quarnel
