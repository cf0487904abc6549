// The compare window's look at the whole of both files, made in the
// background as soon as they are open: one pass of the ranges scan on a
// thread of its own, at the speed of reading, whose marks fill the map's
// slices (how many bytes of each differ) and whose ranges fill the list. The
// window reads what it has found so far whenever it paints; nothing waits
// for it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/base/progress_tracker.h"
#include "core/io/block_reader.h"
#include "core/report/diff_range.h"
#include "core/search/range_scan.h"
#include "core/search/search_result.h"

class CompareSurvey {
public:
    // The slices of the map: the longer file in this many equal parts (the
    // last shorter), each a multiple of 64 bytes.
    static constexpr std::size_t kSlices = 4096;
    // The ranges kept for the list; more are counted, not kept.
    static constexpr std::size_t kMaxKeptRanges = 1'000'000;

    // A range as the list shows it.
    struct Range {
        std::uint64_t start = 0;
        std::uint64_t last = 0;
        std::uint64_t differing = 0;
        quarnel::RangeKind kind = quarnel::RangeKind::Changed;
    };

    CompareSurvey();
    // Stops the pass and waits for it.
    ~CompareSurvey();
    CompareSurvey(const CompareSurvey&) = delete;
    CompareSurvey& operator=(const CompareSurvey&) = delete;

    // Stops any pass under way, forgets what it found, and starts one over
    // `files` (whose sizes must be given, and which must stay open until
    // the next Start, Stop or the end of this object) with `mergeGap`.
    void Start(const quarnel::RangeFiles& files, std::uint64_t mergeGap);
    // Stops the pass under way, within a block, and waits for it. What it
    // found stays.
    void Stop();
    // Stops, and forgets the files and what was found: as never started.
    void Clear();

    // What has been found so far; from the window's thread.
    [[nodiscard]] bool Started() const { return m_started; }
    [[nodiscard]] bool Running() const;
    [[nodiscard]] std::uint64_t MergeGap() const { return m_gap; }
    [[nodiscard]] std::uint64_t Common() const { return m_common; }
    [[nodiscard]] std::uint64_t Longer() const { return m_longer; }
    [[nodiscard]] std::uint64_t SliceBytes() const { return m_sliceBytes; }
    [[nodiscard]] std::size_t SliceCount() const;
    // Bytes of the common part read so far (all of it once finished).
    [[nodiscard]] std::uint64_t Done() const { return m_done.load(std::memory_order_relaxed); }
    // Differing bytes found so far in slice `slice` (< SliceCount()).
    [[nodiscard]] std::uint64_t Differing(std::size_t slice) const;
    // Ranges found so far, those kept for the list, and one of those.
    [[nodiscard]] std::uint64_t RangeCount() const;
    // Their differing bytes, kept or not.
    [[nodiscard]] std::uint64_t DifferingCount() const;
    [[nodiscard]] std::size_t KeptRanges() const;
    [[nodiscard]] Range KeptRange(std::size_t index) const;
    // How the pass ended, once it has: none while it runs.
    [[nodiscard]] std::optional<quarnel::SearchResult> Ended() const;

private:
    class Sink;
    void Count(std::uint64_t base, std::size_t size, const std::uint64_t* masks);
    void Keep(const quarnel::DiffRange& range);

    std::uint64_t m_gap = 0;
    std::uint64_t m_common = 0;
    std::uint64_t m_longer = 0;
    std::uint64_t m_sliceBytes = 64;
    bool m_started = false;
    std::unique_ptr<std::array<std::atomic<std::uint64_t>, kSlices>> m_slices;
    std::atomic<std::uint64_t> m_done{0};
    mutable std::mutex m_mutex;  // guards what follows
    std::vector<Range> m_kept;
    std::uint64_t m_rangeCount = 0;
    std::uint64_t m_differingCount = 0;
    std::optional<quarnel::SearchResult> m_ended;
    quarnel::ProgressTracker m_tracker;
    quarnel::BlockReader::Memory m_memory;
    std::thread m_thread;
};
