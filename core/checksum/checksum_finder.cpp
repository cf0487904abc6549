// The finder: the fields the snapshots' differences allow, the passes over
// them in batches, and the runs found turned into findings.
#include "core/checksum/checksum_finder.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "core/checksum/checksum_state.h"
#include "core/checksum/finder_parts.h"

namespace quarnel {
namespace {

using finder::Family;
using finder::Field;

// Fields per batch: their tables stay within some hundreds of MiB however
// many bytes change.
constexpr std::size_t kBatchFields = std::size_t{1} << 15;

// Offsets below `shortest` where some snapshot differs from the first.
std::vector<std::uint64_t> ChangedOffsets(const finder::Snapshots& snapshots)
{
    // Compares the snapshots in 4096-byte blocks with memcmp first, so unchanged regions cost one
    // comparison per snapshot; only a differing block is scanned byte by byte. Offsets come out
    // ascending, each once, and bytes past the shortest snapshot are never looked at.
    std::vector<std::uint64_t> changed;
    const std::uint64_t m = snapshots.shortest;
    constexpr std::uint64_t kBlock = 4096;
    for (std::uint64_t block = 0; block < m; block += kBlock) {
        // The last block may be partial: with m = 5000 the second block has 904 bytes.
        const std::size_t size = static_cast<std::size_t>(std::min(kBlock, m - block));
        bool same = true;
        // The loop ends at the first snapshot that differs from the first one, since one is enough
        // to rescan the block.
        for (std::size_t i = 1; i < snapshots.Count() && same; ++i)
            same = std::memcmp(snapshots.data[0].data() + block, snapshots.data[i].data() + block, size) == 0;
        if (same) continue;
        for (std::uint64_t p = block; p < block + size; ++p) {
            for (std::size_t i = 1; i < snapshots.Count(); ++i) {
                // The break keeps an offset to a single entry even when several snapshots differ
                // there.
                if (snapshots.data[i][p] != snapshots.data[0][p]) {
                    changed.push_back(p);
                    break;
                }
            }
        }
    }
    return changed;
}

// Every field of a chosen width that holds a changed byte, by offset.
std::vector<Field> CandidateFields(const std::vector<std::uint64_t>& changed, std::uint64_t shortest,
                                   const ChecksumSet& chosen)
{
    // Indexed directly by fieldBytes, which is 1, 2 or 4, so five slots are needed.
    bool widths[5] = {};
    for (const ChecksumInfo& info : ChecksumAlgorithms()) {
        if (chosen.Has(info.algorithm)) widths[info.fieldBytes] = true;
    }
    std::vector<Field> fields;
    // For each chosen width w, the fields holding changed byte p start at p + 1 - w through p,
    // clipped to the file. `next` stops overlapping spans from repeating offsets. With w = 4 and
    // changes at 10 and 11, the first gives offsets 7..10, then the second gives only 11. Each
    // offset gets both byte orders, except 1-byte fields, where order means nothing.
    for (const unsigned w : {4U, 2U, 1U}) {
        // Skipping when shortest < w keeps shortest - w below from wrapping around.
        if (!widths[w] || shortest < w) continue;
        std::uint64_t next = 0;  // the first offset not yet taken
        for (const std::uint64_t p : changed) {
            // The p + 1 >= w test keeps a change near offset 0 from wrapping, so for p = 1 and w =
            // 4 the span starts at 0.
            const std::uint64_t from = std::max(next, p + 1 >= w ? p + 1 - w : 0);
            const std::uint64_t to = std::min(p, shortest - w);
            for (std::uint64_t o = from; o <= to; ++o) {
                fields.push_back({o, static_cast<std::uint8_t>(w), false});
                if (w > 1) fields.push_back({o, static_cast<std::uint8_t>(w), true});
            }
            // When `from` already exceeds `to`, the loop adds nothing and `next` is unchanged.
            next = std::max(next, to + 1);
        }
    }
    // Sorting with Field's own ordering merges the three widths' lists into one.
    std::sort(fields.begin(), fields.end());
    return fields;
}

// Lays the values out field by field: field k's value in snapshot i sits at values[k * Count() +
// i]. Each value is read with the field's width and byte order; the reserve matches the exact
// count.
finder::FieldBatch MakeBatch(const finder::Snapshots& snapshots, std::span<const Field> fields)
{
    finder::FieldBatch batch;
    batch.snapshots = &snapshots;
    batch.fields.assign(fields.begin(), fields.end());
    batch.values.reserve(fields.size() * snapshots.Count());
    for (const Field& field : fields) {
        for (std::size_t i = 0; i < snapshots.Count(); ++i)
            batch.values.push_back(
                ReadField(snapshots.data[i].data() + field.offset, field.width, field.bigEndian));
    }
    return batch;
}

// The sum of the three passes' own estimates; FindChecksums adds these up into the progress total
// before any value is read.
std::uint64_t CostOf(const finder::FieldBatch& batch, const ChecksumSet& chosen)
{
    return finder::SumsCost(batch, chosen) + finder::PairSumsCost(batch, chosen) +
           finder::CrcsCost(batch, chosen);
}

// Compares each snapshot with the one before, not with the first, so for a field holding A, B, A
// across three snapshots the count is 2.
unsigned ChangedCount(const finder::Snapshots& snapshots, const Field& field)
{
    unsigned changed = 0;
    for (std::size_t i = 1; i < snapshots.Count(); ++i) {
        const std::uint8_t* before = snapshots.data[i - 1].data() + field.offset;
        const std::uint8_t* now = snapshots.data[i].data() + field.offset;
        if (std::memcmp(before, now, field.width) != 0) ++changed;
    }
    return changed;
}

// A run as a finding: its widest range and where else its free end may lie.
ChecksumFinding FindingOf(const finder::Run& run, const finder::Snapshots& snapshots, bool sameLength)
{
    // Each case below picks the widest range of the run and marks which end was free, with
    // run.from..run.to as that end's possible positions.
    const std::uint64_t m = snapshots.shortest;
    const Field& field = run.field;
    ChecksumFinding finding;
    finding.rule.algorithm = run.algorithm;
    finding.rule.bigEndian = field.bigEndian;
    finding.rule.offset = field.offset;
    const bool several = run.from != run.to;
    switch (run.family) {
    case Family::BeforeField:
        // The free end is the first byte, so the widest range starts at run.from; it is natural
        // when it starts at offset 0.
        finding.rule.range = {ChecksumRangeKind::Bytes, run.from, field.offset - 1};
        finding.natural = run.from == 0;
        if (several) finding.also = ChecksumFinding::AlsoEnd::First;
        break;
    case Family::ToEnd:
        // A range to each snapshot's end, natural when it begins right after the field.
        finding.rule.range = {ChecksumRangeKind::ToEnd, run.from, 0};
        finding.natural = run.from == field.End();
        if (several) finding.also = ChecksumFinding::AlsoEnd::First;
        break;
    case Family::FromStart:
        // The free end is the last byte, so the widest range ends at run.to; it is natural when it
        // stops right before the field.
        finding.rule.range = {ChecksumRangeKind::Bytes, 0, run.to};
        finding.natural = run.to + 1 == field.offset;
        if (several) finding.also = ChecksumFinding::AlsoEnd::Last;
        break;
    case Family::AfterField:
        // This is natural only if every snapshot has the same length and the run reaches the
        // shortest one's last byte. It is then written as ToEnd: with m = 100 and a 4-byte field
        // at 10, run.to = 99 gives 14..end.
        finding.natural = sameLength && run.to + 1 == m;
        finding.rule.range = finding.natural ? ChecksumRange{ChecksumRangeKind::ToEnd, field.End(), 0}
                                             : ChecksumRange{ChecksumRangeKind::Bytes, field.End(), run.to};
        if (several) finding.also = ChecksumFinding::AlsoEnd::Last;
        break;
    case Family::All:
        // A whole-file range is always natural; a field at either edge is written as the single
        // range beside it, so that it matches the form other anchors produce.
        finding.natural = true;
        if (field.offset == 0) {
            finding.rule.range = {ChecksumRangeKind::ToEnd, field.End(), 0};
        } else if (sameLength && field.End() == m) {
            finding.rule.range = {ChecksumRangeKind::Bytes, 0, field.offset - 1};
        } else {
            finding.rule.range = {ChecksumRangeKind::All, 0, 0};
        }
        break;
    }
    // These are set even with one position (from == to); the report shows them only when `also` is
    // set.
    finding.sameFrom = run.from;
    finding.sameTo = run.to;
    finding.changed = ChangedCount(snapshots, field);
    return finding;
}

// How many bytes a range covers in the shortest snapshot, for the order.
std::uint64_t Breadth(const ChecksumRule& rule, std::uint64_t m)
{
    // The byte count is only a sort key. Bytes count last - first + 1, ToEnd count up to the
    // shortest snapshot's end, and All count that length less the field.
    switch (rule.range.kind) {
    case ChecksumRangeKind::Bytes: return rule.range.last - rule.range.first + 1;
    case ChecksumRangeKind::ToEnd: return m - rule.range.first;
    case ChecksumRangeKind::All: return m - rule.FieldBytes();
    }
    return 0;
}

std::vector<ChecksumFinding> Findings(const finder::Runs& runs, const finder::Snapshots& snapshots)
{
    // With differing lengths, a range ending at the shortest snapshot's end cannot be written
    // ToEnd, because the longer snapshots hold more bytes.
    bool sameLength = true;
    for (std::size_t i = 1; i < snapshots.Count(); ++i)
        sameLength = sameLength && snapshots.Length(i) == snapshots.Length(0);
    std::vector<ChecksumFinding> all;
    for (const finder::Run& run : runs.All()) all.push_back(FindingOf(run, snapshots, sameLength));

    // A field inside a wider one that holds a checksum is a part of it.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> wide;  // [begin, end) of each found field
    // Every finding's field is recorded before any are erased, so a narrow field is dropped even
    // if the wider one is itself a nested part.
    for (const ChecksumFinding& finding : all)
        wide.emplace_back(finding.rule.offset, finding.rule.offset + finding.rule.FieldBytes());
    const auto insideWider = [&](const ChecksumFinding& finding) {
        const std::uint64_t begin = finding.rule.offset, end = begin + finding.rule.FieldBytes();
        // The width test is strict, so the le and be readings of one field, or two findings of the
        // same field, never remove each other; a 2-byte field at 12 falls inside a 4-byte field at
        // 10..13.
        return std::any_of(wide.begin(), wide.end(), [&](const auto& other) {
            return other.second - other.first > end - begin && other.first <= begin && end <= other.second;
        });
    };
    std::erase_if(all, insideWider);

    const std::uint64_t m = snapshots.shortest;
    // Orders by offset, then wider field first (4 - bytes), le before be, enum order, natural
    // before not, and wider range first, since ~Breadth reverses the order of breadths. The stable
    // sort keeps the runs' order among ties, and the unique below relies on equal rules ending up
    // adjacent.
    std::stable_sort(all.begin(), all.end(), [m](const ChecksumFinding& a, const ChecksumFinding& b) {
        const auto rank = [m](const ChecksumFinding& f) {
            return std::tuple(f.rule.offset, 4 - f.rule.FieldBytes(), f.rule.bigEndian,
                              static_cast<unsigned>(f.rule.algorithm), !f.natural, ~Breadth(f.rule, m));
        };
        return rank(a) < rank(b);
    });
    // The same range reached from two anchors is one finding.
    all.erase(
        std::unique(all.begin(), all.end(),
                    [](const ChecksumFinding& a, const ChecksumFinding& b) { return a.rule == b.rule; }),
        all.end());

    // At most kListedRanges besides the natural ones per field and algorithm.
    std::vector<ChecksumFinding> listed;
    // Because width follows from the algorithm, a group of the same offset, algorithm and order is
    // contiguous after the sort. Natural ranges are always kept; of the others only the first
    // kListedRanges (4), the widest, are kept, and the rest are counted.
    for (std::size_t i = 0; i < all.size();) {
        std::size_t j = i;
        const auto sameGroup = [&](const ChecksumFinding& f) {
            return f.rule.offset == all[i].rule.offset && f.rule.algorithm == all[i].rule.algorithm &&
                   f.rule.bigEndian == all[i].rule.bigEndian;
        };
        std::size_t others = 0;
        std::uint64_t more = 0;
        for (; j < all.size() && sameGroup(all[j]); ++j) {
            if (all[j].natural || others < kListedRanges) {
                if (!all[j].natural) ++others;
                listed.push_back(all[j]);
            } else {
                ++more;
            }
        }
        // The group's first finding names the field and algorithm whose dropped runs, as counted
        // by runs.Dropped, are added to the unlisted total.
        const ChecksumFinding& head = all[i];
        more += runs.Dropped(
            {head.rule.offset, static_cast<std::uint8_t>(head.rule.FieldBytes()), head.rule.bigEndian},
            head.rule.algorithm);
        // The group's first finding is always listed (it is natural, or `others` is still 0), so
        // listed.back() is this group's last listed finding and carries the count.
        listed.back().moreRanges = more;
        i = j;
    }
    return listed;
}

}  // namespace

// Finds changed bytes, then the candidate fields around them, then batches of fields. The costs of
// all batches are summed for progress, and then each batch runs the sum, pair-sum and CRC passes
// into one Runs. Only then are the runs turned into findings.
FindResult FindChecksums(std::span<const std::span<const std::uint8_t>> data, const ChecksumSet& chosen,
                         SearchProgress* progress)
{
    FindResult result;
    // A change needs two snapshots, so with fewer nothing is searched and changedBytes stays 0.
    if (data.size() < 2) {
        result.end = FindEnd::TooFew;
        return result;
    }
    finder::Snapshots snapshots;
    snapshots.data.assign(data.begin(), data.end());
    snapshots.shortest = data[0].size();
    for (const std::span<const std::uint8_t> bytes : data)
        snapshots.shortest = std::min<std::uint64_t>(snapshots.shortest, bytes.size());

    const std::vector<std::uint64_t> changed = ChangedOffsets(snapshots);
    result.changedBytes = changed.size();
    const std::vector<Field> fields = CandidateFields(changed, snapshots.shortest, chosen);

    std::vector<finder::FieldBatch> batches;
    std::uint64_t total = 0;
    // Batches hold 32768 fields each, so 70000 fields make batches of 32768, 32768 and 4464.
    for (std::size_t first = 0; first < fields.size(); first += kBatchFields) {
        const std::size_t count = std::min(kBatchFields, fields.size() - first);
        // The outlines hold only the fields, so the total cost is known before any values are read
        // into memory.
        finder::FieldBatch outline;
        outline.snapshots = &snapshots;
        outline.fields.assign(fields.begin() + static_cast<std::ptrdiff_t>(first),
                              fields.begin() + static_cast<std::ptrdiff_t>(first + count));
        total += CostOf(outline, chosen);
        batches.push_back(std::move(outline));
    }
    finder::Work work(progress, total);
    // The hook is asked once before any work, with 0 done of the total; a refusal returns no
    // findings.
    if (progress && !progress->Continue({0, total, 0})) {
        result.end = FindEnd::Stopped;
        return result;
    }
    finder::Runs runs;
    for (finder::FieldBatch& outline : batches) {
        finder::FieldBatch batch = MakeBatch(snapshots, outline.fields);
        // The outline's fields are freed once the full batch is built, since they are not needed
        // again.
        outline = {};
        finder::FindSums(batch, chosen, runs, work);
        finder::FindPairSums(batch, chosen, runs, work);
        finder::FindCrcs(batch, chosen, runs, work);
        // Stopping is checked after each batch's three passes, and the runs gathered so far are
        // discarded.
        if (work.Stopped()) {
            result.end = FindEnd::Stopped;
            return result;
        }
    }
    result.findings = Findings(runs, snapshots);
    return result;
}

}  // namespace quarnel
