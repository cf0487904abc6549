// The checksum finder's parts and what they share: the snapshots, the fields
// that may hold a checksum, the tables of values a pass looks positions up
// in, the runs of ranges found, and the work done so far. Only the finder's
// own sources include this.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <tuple>
#include <vector>

#include "core/base/search_progress.h"
#include "core/checksum/checksum_algorithm.h"

namespace quarnel::finder {

// Which end of a range is fixed, and where; the other end is free.
enum class Family : std::uint8_t {
    BeforeField,  // [s, offset - 1]: ends right before the field, s free
    ToEnd,        // [s, each file's end]: s free, at or after the field's end
    FromStart,    // [0, e]: e free, before the field
    AfterField,   // [offset + width, e]: starts right after the field, e free
    All,          // the whole file less the field
};

struct Field {
    std::uint64_t offset = 0;
    std::uint8_t width = 1;
    bool bigEndian = false;
    [[nodiscard]] std::uint64_t End() const { return offset + width; }
    friend auto operator<=>(const Field&, const Field&) = default;
};

struct Snapshots {
    std::vector<std::span<const std::uint8_t>> data;
    std::uint64_t shortest = 0;  // the length every snapshot has
    [[nodiscard]] std::size_t Count() const { return data.size(); }
    [[nodiscard]] std::uint64_t Length(std::size_t i) const { return data[i].size(); }
};

// A batch of fields and their value in every snapshot.
struct FieldBatch {
    const Snapshots* snapshots = nullptr;
    std::vector<Field> fields;
    std::vector<std::uint32_t> values;  // fields.size() x snapshots, field by field
    [[nodiscard]] std::uint32_t Value(std::size_t field, std::size_t snapshot) const
    {
        return values[field * snapshots->Count() + snapshot];
    }
};

// Ranges found, neighbours merged: the free end of a run takes every
// position from `from` to `to` that is a multiple of the step apart, all
// giving the field's values.
struct Run {
    Field field;
    ChecksumAlgorithm algorithm = ChecksumAlgorithm::Crc32;
    Family family = Family::All;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
};

class Runs {
public:
    // The most runs kept of one field and algorithm; past it only the
    // natural ones (see Add) are kept, the others counted.
    static constexpr std::size_t kKeptPerField = 64;

    // `mergeAndLimit` false keeps every match as a run of its own, none
    // dropped: for tests that hold each match to a plain enumeration.
    explicit Runs(bool mergeAndLimit = true) : m_mergeAndLimit(mergeAndLimit) {}

    // A match: the field holds the algorithm's checksum of the range whose
    // free end is at `free` in every snapshot. `step` is the distance at
    // which a neighbour joins the same run (the algorithm's word size);
    // `natural` says the range's free end lies on an anchor too (offset 0,
    // beside the field, the end of the file).
    void Add(const Field& field, ChecksumAlgorithm algorithm, Family family, std::uint64_t free,
             unsigned step, bool natural);

    [[nodiscard]] const std::vector<Run>& All() const { return m_runs; }
    // The runs left uncounted per field and algorithm.
    [[nodiscard]] std::size_t Dropped(const Field& field, ChecksumAlgorithm algorithm) const;

private:
    using Key = std::tuple<Field, ChecksumAlgorithm, Family>;
    bool m_mergeAndLimit;
    std::vector<Run> m_runs;
    std::map<Key, std::size_t> m_last;  // the latest run of each key
    std::map<std::pair<Field, ChecksumAlgorithm>, std::size_t> m_kept, m_dropped;
};

// The work of a search in units of positions passed, and its stop.
class Work {
public:
    Work(SearchProgress* hook, std::uint64_t total) : m_hook(hook), m_info{0, total, 0} {}
    // Counts `positions` more; false once the hook said stop (and ever after).
    [[nodiscard]] bool Advance(std::uint64_t positions);
    [[nodiscard]] bool Stopped() const { return m_stopped; }

private:
    SearchProgress* m_hook;
    SearchProgressInfo m_info;
    std::uint64_t m_sinceTold = 0;
    bool m_stopped = false;
};

// What a target stands for: a field, an algorithm and a family, in the
// class (word alignment) a pass keys it by.
struct TargetMeta {
    std::uint32_t field = 0;  // in the batch
    ChecksumAlgorithm algorithm = ChecksumAlgorithm::Crc32;
    Family family = Family::All;
    std::uint8_t alignment = 0;
};

// Targets keyed by a tuple of one 32-bit value per snapshot, found by the
// tuple a pass has at a position. Add all, Seal, then Find.
class TargetTable {
public:
    explicit TargetTable(std::size_t snapshots) : m_snapshots(snapshots) {}
    void Add(const std::uint32_t* key, const TargetMeta& meta);
    void Seal();
    [[nodiscard]] bool Empty() const { return m_metas.empty(); }
    [[nodiscard]] std::size_t Size() const { return m_metas.size(); }

    // Calls onHit(meta) for each target whose key is `key`.
    template <class OnHit>
    void Find(const std::uint32_t* key, OnHit&& onHit) const
    {
        const std::uint64_t hash = Hash(key);
        const std::uint64_t bit = hash >> m_shift;
        if (((m_filter[bit >> 6] >> (bit & 63)) & 1U) == 0) return;
        auto at = std::lower_bound(m_order.begin(), m_order.end(), hash,
                                   [](const Entry& entry, std::uint64_t h) { return entry.hash < h; });
        for (; at != m_order.end() && at->hash == hash; ++at) {
            const std::uint32_t* stored = &m_keys[std::size_t{at->index} * m_snapshots];
            bool same = true;
            for (std::size_t i = 0; i < m_snapshots && same; ++i) same = stored[i] == key[i];
            if (same) onHit(m_metas[at->index]);
        }
    }

private:
    struct Entry {
        std::uint64_t hash;
        std::uint32_t index;
    };
    [[nodiscard]] std::uint64_t Hash(const std::uint32_t* key) const
    {
        std::uint64_t hash = 0x9E3779B97F4A7C15ULL;
        for (std::size_t i = 0; i < m_snapshots; ++i) hash = (hash ^ key[i]) * 0xBF58476D1CE4E5B9ULL;
        return hash ^ (hash >> 29);
    }

    std::size_t m_snapshots;
    std::vector<std::uint32_t> m_keys;
    std::vector<TargetMeta> m_metas;
    std::vector<Entry> m_order;
    std::vector<std::uint64_t> m_filter;
    unsigned m_shift = 64;
};

// The positions whose prefix values a pass records: sorted, each once.
class Marks {
public:
    void Add(std::uint64_t position) { m_positions.push_back(position); }
    void Seal();
    [[nodiscard]] const std::vector<std::uint64_t>& Positions() const { return m_positions; }
    // The index of `position`, which must have been added.
    [[nodiscard]] std::size_t IndexOf(std::uint64_t position) const;

private:
    std::vector<std::uint64_t> m_positions;
};

// The passes over a batch, each for its kind of algorithm among `chosen`;
// each adds what it finds to `runs` and stops when `work` says so. Cost
// tells the positions a pass will count, for the progress total.
void FindSums(const FieldBatch& batch, const ChecksumSet& chosen, Runs& runs, Work& work);
[[nodiscard]] std::uint64_t SumsCost(const FieldBatch& batch, const ChecksumSet& chosen);
void FindPairSums(const FieldBatch& batch, const ChecksumSet& chosen, Runs& runs, Work& work);
[[nodiscard]] std::uint64_t PairSumsCost(const FieldBatch& batch, const ChecksumSet& chosen);
void FindCrcs(const FieldBatch& batch, const ChecksumSet& chosen, Runs& runs, Work& work);
[[nodiscard]] std::uint64_t CrcsCost(const FieldBatch& batch, const ChecksumSet& chosen);

// Whether the batch has fields of `width` bytes.
[[nodiscard]] bool HasWidth(const FieldBatch& batch, unsigned width);

}  // namespace quarnel::finder
