// Where a search's report goes as the search finds it: the report the
// windows show, or the companion's output stream. The searcher hands over
// heading lines one at a time and match lines a block at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/report/diff_range.h"
#include "core/values/track_query.h"
#include "core/values/track_text.h"
#include "core/values/track_value.h"

namespace quarnel {

// How the bytes of a byte search's match line are shown.
enum class MatchLayout : std::uint8_t {
    OneColumn,  // offset | value
    TwoColumns  // offset | value of file A  value of file B
};

// What every line of a byte search's run of match lines shares. A byte the
// search fixes is given here, and a sink need not keep it per line.
struct MatchRun {
    MatchLayout layout = MatchLayout::TwoColumns;
    std::optional<std::uint8_t> fixedA;  // every line shows this as file A's byte
    std::optional<std::uint8_t> fixedB;  // every line shows this as file B's byte
    std::optional<std::uint8_t> bFromA;  // every line's b is a + this, modulo 256
};

// The matches of one block of a byte search's offsets.
struct MatchBlock {
    std::uint64_t base = 0;  // the offset of a[0] and b[0]
    std::size_t size = 0;    // offsets in the block
    // Bit (i % 64) of masks[i / 64] is set when offset base + i matches;
    // bits at and past `size` are clear.
    const std::uint64_t* masks = nullptr;
    const std::uint8_t* a = nullptr;  // the bytes of file A, or of the one file
    const std::uint8_t* b = nullptr;  // the bytes of file B; `a` in a one-file search
};

// What every candidate line of a tracking search shares: each shows the
// value of `type` in `order` at its offset of each of `snapshots` files. A
// search of every type names the type and order of each of its lines among
// `variants`; a text search shows `textBytes` bytes read in `encoding`.
struct ValueRun {
    ValueType type = ValueType::U8;
    ByteOrder order = ByteOrder::Little;
    std::uint32_t snapshots = 0;
    // A search of every type: what each of the block's mask sets reads, in
    // the order of a candidate's lines at one offset; empty otherwise.
    std::vector<ValueVariant> variants;
    // A text search: the text's length (0 for a search of values) and encoding.
    std::size_t textBytes = 0;
    TextEncoding encoding = TextEncoding::Cp932;

    // The mask words per 64 offsets of the run's blocks: one, or for a search
    // of every type one for the offsets where any variant is a candidate and
    // one per variant.
    [[nodiscard]] std::size_t MaskSets() const { return variants.empty() ? 1 : variants.size() + 1; }
};

// The candidates of one block of a tracking search's offsets.
struct ValueBlock {
    std::uint64_t base = 0;  // the offset of snapshots[j][0]
    std::size_t size = 0;    // offsets in the block
    // As MatchBlock's masks, with the run's MaskSets() words per 64 offsets.
    // A search of every type: bit i % 64 of masks[(i / 64) * sets] for
    // offset base + i when any variant is a candidate there, and of
    // masks[(i / 64) * sets + 1 + v] when variant v is. A variant's word is
    // written only where the first word of its 64 offsets is not zero, and is
    // read only there.
    const std::uint64_t* masks = nullptr;
    // Each snapshot's bytes, readable for a whole value (of every variant
    // that is a candidate there) at every offset of the block.
    const std::uint8_t* const* snapshots = nullptr;
};

// What a ranges search's run shares: ranges of differing offsets in which
// up to `mergeGap` equal bytes between two differing ones are taken in.
struct RangeRun {
    std::uint64_t mergeGap = 0;
};

// One block of a ranges search: the ranges completed in it, and the block's
// differing offsets themselves, for a sink that counts them (a map of the
// files). The last block, after the files' common part, holds no offsets:
// only the range of the longer file's rest, if any.
struct RangeBlock {
    std::span<const DiffRange> ranges;     // in offset order; starts only grow
    std::uint64_t base = 0;                // the offset of the first mark
    std::size_t size = 0;                  // offsets in the block
    const std::uint64_t* masks = nullptr;  // as MatchBlock's: a set bit, a differing offset
};

// Calls line(i, v) for each candidate of `block`, a block of `run`, in the
// order of its lines: by offset (base + i), then by variant (v, from 0; 0 in
// a run of one type); stops at the first error `line` returns, and returns it.
template <class Line>
std::error_code ForEachCandidate(const ValueRun& run, const ValueBlock& block, const Line& line)
{
    const std::size_t sets = run.MaskSets();
    for (std::size_t group = 0; group * 64 < block.size; ++group) {
        const std::uint64_t* words = block.masks + group * sets;
        for (std::uint64_t any = words[0]; any != 0; any &= any - 1) {
            const int bit = __builtin_ctzll(any);
            const std::size_t i = group * 64 + static_cast<std::size_t>(bit);
            if (sets == 1) {
                if (const std::error_code error = line(i, std::size_t{0})) return error;
                continue;
            }
            for (std::size_t v = 0; v + 1 < sets; ++v) {
                if ((words[1 + v] >> bit & 1) == 0) continue;
                if (const std::error_code error = line(i, v)) return error;
            }
        }
    }
    return {};
}

class ReportSink {
public:
    virtual ~ReportSink() = default;

    // Each returns no error when the sink took what it was given, or why it
    // could not (no memory, a failed write); the search then stops there.

    // One line of text, CP932, without line end.
    [[nodiscard]] virtual std::error_code AppendLine(std::string_view cp932) = 0;

    // A sink made for one kind of search overrides only that kind's pair;
    // the other pair fails with operation_not_supported, as here.

    // Starts a run of a byte search's match lines; the next text line ends it.
    [[nodiscard]] virtual std::error_code BeginMatchRun(const MatchRun& run);
    // The match lines of one block, in offset order; offsets only grow.
    [[nodiscard]] virtual std::error_code AppendMatches(const MatchBlock& block);

    // The same for a tracking search's candidate lines.
    [[nodiscard]] virtual std::error_code BeginValueRun(const ValueRun& run);
    [[nodiscard]] virtual std::error_code AppendValues(const ValueBlock& block);

    // The same for a ranges search's range lines.
    [[nodiscard]] virtual std::error_code BeginRangeRun(const RangeRun& run);
    [[nodiscard]] virtual std::error_code AppendRanges(const RangeBlock& block);
};

}  // namespace quarnel
