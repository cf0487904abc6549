// The finder's pass for sums and XORs of bytes and words. For a word size k
// and an alignment a (0 <= a < k), V_a(x) is the sum (or XOR) of the bytes
// before x, each shifted to its lane in the word that starts at a position
// congruent to a, a word cut off at x keeping only the bytes before x. The
// checksum of [s, e] with s congruent to a is then V_a(e + 1) - V_a(s),
// which turns every range with one fixed end into one table look-up per
// position: a single pass finds them all.
#include <array>
#include <optional>

#include "core/checksum/finder_parts.h"

namespace quarnel::finder {
namespace {

constexpr unsigned kWidths[] = {1, 2, 4};

std::uint32_t Mask(unsigned bytes)
{
    return bytes == 4 ? 0xFFFFFFFFU : (1U << (8 * bytes)) - 1;
}

// One word size, word order and operation, and the chosen algorithms that
// work so.
struct Base {
    bool isXor = false;
    unsigned word = 1;
    bool bigEndian = false;
    std::vector<const ChecksumInfo*> algorithms;
};

std::vector<Base> BasesOf(const ChecksumSet& chosen)
{
    std::vector<Base> bases;
    for (const ChecksumInfo& info : ChecksumAlgorithms()) {
        if (!chosen.Has(info.algorithm)) continue;
        if (info.kind != ChecksumKind::Sum && info.kind != ChecksumKind::Xor) continue;
        const bool isXor = info.kind == ChecksumKind::Xor;
        const bool big = info.wordBytes > 1 && info.bigEndianWords;
        auto base = std::find_if(bases.begin(), bases.end(), [&](const Base& b) {
            return b.isXor == isXor && b.word == info.wordBytes && b.bigEndian == big;
        });
        if (base == bases.end()) base = bases.insert(bases.end(), Base{isXor, info.wordBytes, big, {}});
        base->algorithms.push_back(&info);
    }
    return bases;
}

// The values V_a of one snapshot, for every alignment a, and the shifts that
// place a byte at position p in each: shift[p % k][a].
class Prefix {
public:
    explicit Prefix(const Base& base) : m_base(base)
    {
        const unsigned k = base.word;
        for (unsigned r = 0; r < k; ++r) {
            for (unsigned a = 0; a < k; ++a) {
                const unsigned lane = (r + k - a) % k;
                m_shift[r][a] = 8 * (base.bigEndian ? k - 1 - lane : lane);
            }
        }
    }
    // Takes the byte at position `p`.
    void Take(std::uint64_t p, std::uint8_t byte)
    {
        const unsigned r = static_cast<unsigned>(p % m_base.word);
        for (unsigned a = 0; a < m_base.word; ++a) {
            const std::uint32_t placed = std::uint32_t{byte} << m_shift[r][a];
            v[a] = m_base.isXor ? v[a] ^ placed : v[a] + placed;
        }
    }
    std::array<std::uint32_t, 4> v{};

private:
    const Base& m_base;
    std::array<std::array<unsigned, 4>, 4> m_shift{};
};

std::uint32_t Plus(const Base& base, std::uint32_t a, std::uint32_t b)
{
    return base.isXor ? a ^ b : a + b;
}

std::uint32_t Minus(const Base& base, std::uint32_t a, std::uint32_t b)
{
    return base.isXor ? a ^ b : a - b;
}

// The sum a field's value says its range has, kept to its width.
std::uint32_t NeededSum(const ChecksumInfo& info, std::uint32_t value)
{
    const std::uint32_t mask = Mask(info.fieldBytes);
    switch (info.complement) {
    case SumComplement::None: return value & mask;
    case SumComplement::Twos: return (0U - value) & mask;
    case SumComplement::Ones: return ~value & mask;
    }
    return value & mask;
}

void FindBase(const FieldBatch& batch, const Base& base, Runs& runs, Work& work)
{
    const Snapshots& snapshots = *batch.snapshots;
    const std::size_t n = snapshots.Count();
    const std::uint64_t m = snapshots.shortest;
    const unsigned k = base.word;

    // Pass 1: the values at each field's start and end, and at each file's end.
    Marks marks;
    for (const Field& field : batch.fields) {
        marks.Add(field.offset);
        marks.Add(field.End());
    }
    marks.Seal();
    const std::vector<std::uint64_t>& positions = marks.Positions();
    // at[(mark * n + snapshot)][a], and atEnd[snapshot][a]
    std::vector<std::array<std::uint32_t, 4>> at(positions.size() * n);
    std::vector<std::array<std::uint32_t, 4>> atEnd(n);
    for (std::size_t i = 0; i < n; ++i) {
        Prefix prefix(base);
        const std::span<const std::uint8_t> data = snapshots.data[i];
        std::size_t mark = 0;
        for (std::uint64_t p = 0; p <= data.size(); ++p) {
            while (mark < positions.size() && positions[mark] == p) at[mark++ * n + i] = prefix.v;
            if (p == data.size()) break;
            prefix.Take(p, data[p]);
            if ((p & 0xFFFF) == 0xFFFF && !work.Advance(0x10000)) return;
        }
        atEnd[i] = prefix.v;
    }

    // The targets, in a table per alignment and width.
    std::array<std::array<std::optional<TargetTable>, 3>, 4> tables;
    for (unsigned a = 0; a < k; ++a) {
        for (std::size_t w = 0; w < 3; ++w) tables[a][w].emplace(n);
    }
    std::vector<std::uint32_t> key(n), needed(n);
    for (std::uint32_t f = 0; f < batch.fields.size(); ++f) {
        const Field& field = batch.fields[f];
        const std::size_t wi = field.width == 1 ? 0 : field.width == 2 ? 1 : 2;
        const std::uint32_t mask = Mask(field.width);
        const std::size_t startMark = marks.IndexOf(field.offset);
        const std::size_t endMark = marks.IndexOf(field.End());
        for (const ChecksumInfo* info : base.algorithms) {
            if (info->fieldBytes != field.width) continue;
            for (std::size_t i = 0; i < n; ++i) needed[i] = NeededSum(*info, batch.Value(f, i));
            const auto add = [&](unsigned a, Family family, auto valueOf) {
                for (std::size_t i = 0; i < n; ++i) key[i] = valueOf(i) & mask;
                tables[a][wi]->Add(key.data(), {f, info->algorithm, family, static_cast<std::uint8_t>(a)});
            };
            if (field.offset > 0) {
                for (unsigned a = 0; a < k; ++a) {
                    add(a, Family::BeforeField,
                        [&](std::size_t i) { return Minus(base, at[startMark * n + i][a], needed[i]); });
                }
                add(0, Family::FromStart, [&](std::size_t i) { return needed[i]; });
            }
            if (field.End() < m) {
                for (unsigned a = 0; a < k; ++a) {
                    add(a, Family::ToEnd, [&](std::size_t i) { return Minus(base, atEnd[i][a], needed[i]); });
                }
                const unsigned a = static_cast<unsigned>(field.End() % k);
                add(a, Family::AfterField,
                    [&](std::size_t i) { return Plus(base, at[endMark * n + i][a], needed[i]); });
            }
            // The whole file less the field: the words before it aligned at
            // 0, those after it shifted back by the field's width.
            const unsigned c = field.width % k;
            bool holds = true;
            for (std::size_t i = 0; i < n && holds; ++i) {
                const std::uint32_t after = Minus(base, atEnd[i][c], at[endMark * n + i][c]);
                holds = (Plus(base, at[startMark * n + i][0], after) & mask) == needed[i];
            }
            if (holds) runs.Add(field, info->algorithm, Family::All, 0, 1, true);
        }
    }
    bool any = false;
    for (unsigned a = 0; a < k; ++a) {
        for (std::size_t w = 0; w < 3; ++w) {
            tables[a][w]->Seal();
            any = any || !tables[a][w]->Empty();
        }
    }
    if (!any) return;

    // Pass 2: every position of every snapshot at once, looked up.
    std::vector<Prefix> prefixes(n, Prefix(base));
    for (std::uint64_t x = 0; x <= m; ++x) {
        for (unsigned a = 0; a < k; ++a) {
            for (std::size_t w = 0; w < 3; ++w) {
                const TargetTable& table = *tables[a][w];
                if (table.Empty()) continue;
                const std::uint32_t mask = Mask(kWidths[w]);
                for (std::size_t i = 0; i < n; ++i) key[i] = prefixes[i].v[a] & mask;
                table.Find(key.data(), [&](const TargetMeta& meta) {
                    const Field& field = batch.fields[meta.field];
                    switch (meta.family) {
                    case Family::BeforeField:
                        if (x < field.offset && x % k == a)
                            runs.Add(field, meta.algorithm, meta.family, x, k, x == 0);
                        break;
                    case Family::ToEnd:
                        if (x >= field.End() && x < m && x % k == a)
                            runs.Add(field, meta.algorithm, meta.family, x, k, x == field.End());
                        break;
                    case Family::FromStart:
                        if (x >= 1 && x <= field.offset)
                            runs.Add(field, meta.algorithm, meta.family, x - 1, 1, x == field.offset);
                        break;
                    case Family::AfterField:
                        if (x > field.End()) runs.Add(field, meta.algorithm, meta.family, x - 1, 1, x == m);
                        break;
                    case Family::All: break;
                    }
                });
            }
        }
        if (x == m) break;
        for (std::size_t i = 0; i < n; ++i) prefixes[i].Take(x, snapshots.data[i][x]);
        if ((x & 0xFFFF) == 0xFFFF && !work.Advance(0x10000)) return;
    }
}

}  // namespace

std::uint64_t SumsCost(const FieldBatch& batch, const ChecksumSet& chosen)
{
    std::uint64_t all = 0;
    for (const std::span<const std::uint8_t> data : batch.snapshots->data) all += data.size();
    return BasesOf(chosen).size() * (all + batch.snapshots->shortest);
}

void FindSums(const FieldBatch& batch, const ChecksumSet& chosen, Runs& runs, Work& work)
{
    for (const Base& base : BasesOf(chosen)) {
        if (work.Stopped()) return;
        FindBase(batch, base, runs, work);
    }
}

}  // namespace quarnel::finder
