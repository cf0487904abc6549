// What the finder's passes share: runs, work, target tables, marks.
#include "core/checksum/finder_parts.h"

#include <bit>

namespace quarnel::finder {

// A match joins the latest run of its field, algorithm and family when its free end is at most
// `step` past that run's `to`. Otherwise it starts a new run, or is only counted once the field
// and algorithm have kKeptPerField runs and it is not natural.
void Runs::Add(const Field& field, ChecksumAlgorithm algorithm, Family family, std::uint64_t free,
               unsigned step, bool natural)
{
    if (!m_mergeAndLimit) {
        m_runs.push_back({field, algorithm, family, free, free});
        return;
    }
    const Key key{field, algorithm, family};
    const auto last = m_last.find(key);
    if (last != m_last.end()) {
        Run& run = m_runs[last->second];
        // The first test keeps the unsigned difference from wrapping. With run.to 10 and step 2,
        // free 12 extends the run, while 13 starts a new one.
        if (free >= run.to && free - run.to <= step) {
            run.to = free;
            return;
        }
    }
    std::size_t& kept = m_kept[{field, algorithm}];
    // Natural matches pass the limit and still raise `kept`.
    if (kept >= kKeptPerField && !natural) {
        ++m_dropped[{field, algorithm}];
        return;
    }
    ++kept;
    // Later neighbours extend this run, not an older one of the key.
    m_last[key] = m_runs.size();
    m_runs.push_back({field, algorithm, family, free, free});
}

std::size_t Runs::Dropped(const Field& field, ChecksumAlgorithm algorithm) const
{
    const auto found = m_dropped.find({field, algorithm});
    return found == m_dropped.end() ? 0 : found->second;
}

bool Work::Advance(std::uint64_t positions)
{
    // Once stopped, nothing more is counted and the hook is not asked again.
    if (m_stopped) return false;
    m_info.done += positions;
    m_sinceTold += positions;
    // The hook is told about once a MiB of positions, as a search tells it.
    if (m_hook && m_sinceTold >= (std::uint64_t{1} << 20)) {
        m_sinceTold = 0;
        if (!m_hook->Continue(m_info)) m_stopped = true;
    }
    return !m_stopped;
}

void TargetTable::Add(const std::uint32_t* key, const TargetMeta& meta)
{
    // Keys lie flat, m_snapshots values per target, so target i's key starts at i * m_snapshots.
    m_keys.insert(m_keys.end(), key, key + m_snapshots);
    m_metas.push_back(meta);
}

void TargetTable::Seal()
{
    m_order.clear();
    m_order.reserve(m_metas.size());
    for (std::size_t i = 0; i < m_metas.size(); ++i)
        m_order.push_back({Hash(&m_keys[i * m_snapshots]), static_cast<std::uint32_t>(i)});
    // Sorting by hash lets Find reach equal hashes by binary search and compare full keys only
    // there.
    std::sort(m_order.begin(), m_order.end(), [](const Entry& a, const Entry& b) { return a.hash < b.hash; });
    // A filter of about 16 bits per target (at least 2^16, at most 2^28)
    // answers most positions without a search of the table.
    const std::uint64_t wanted =
        std::clamp<std::uint64_t>(std::bit_ceil(m_metas.size() * 16 + 1), 1U << 16, 1U << 28);
    // With 5000 targets, wanted is 2^17, so the filter is indexed by the hash's top 17 bits and
    // holds 2048 words.
    const unsigned bits = static_cast<unsigned>(std::countr_zero(wanted));
    m_shift = 64 - bits;
    m_filter.assign(wanted / 64, 0);
    for (const Entry& entry : m_order) {
        const std::uint64_t bit = entry.hash >> m_shift;
        m_filter[bit >> 6] |= std::uint64_t{1} << (bit & 63);
    }
}

void Marks::Seal()
{
    std::sort(m_positions.begin(), m_positions.end());
    // With duplicates removed, IndexOf finds one index for a position shared by two fields.
    m_positions.erase(std::unique(m_positions.begin(), m_positions.end()), m_positions.end());
}

std::size_t Marks::IndexOf(std::uint64_t position) const
{
    return static_cast<std::size_t>(std::lower_bound(m_positions.begin(), m_positions.end(), position) -
                                    m_positions.begin());
}

bool HasWidth(const FieldBatch& batch, unsigned width)
{
    return std::any_of(batch.fields.begin(), batch.fields.end(),
                       [width](const Field& field) { return field.width == width; });
}

}  // namespace quarnel::finder
