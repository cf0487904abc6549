// The finder's pass for Adler-32, Fletcher-16 and Fletcher-32, whose two sums
// come from two prefix values per position: P1(x), the bytes (or words)
// before x, and P2(x), each of them times its index, both modulo the
// algorithm's modulus. The second sum of a range is a difference of these
// with a factor that depends only on the range's end, so a range with a fixed
// end is one look-up of the pair at its start; a range with a fixed start is
// looked up by its first sum, and the second checked where that matches.
#include <array>
#include <optional>

#include "core/checksum/finder_parts.h"

namespace quarnel::finder {
namespace {

struct PairAlgorithm {
    const ChecksumInfo* info;
    std::uint64_t modulus;
    unsigned word;  // 1: bytes; 2: little-endian 16-bit words
    bool adler;     // the first sum starts at 1, and the second counts it
    unsigned half;  // bits of the first sum in the field's value
};

std::vector<PairAlgorithm> ChosenPairs(const ChecksumSet& chosen)
{
    std::vector<PairAlgorithm> pairs;
    for (const ChecksumInfo& info : ChecksumAlgorithms()) {
        if (!chosen.Has(info.algorithm)) continue;
        if (info.kind == ChecksumKind::Adler) pairs.push_back({&info, 65521, 1, true, 16});
        if (info.kind == ChecksumKind::Fletcher)
            pairs.push_back(info.wordBytes == 1 ? PairAlgorithm{&info, 255, 1, false, 8}
                                                : PairAlgorithm{&info, 65535, 2, false, 16});
    }
    return pairs;
}

// P1_a and P2_a of one snapshot for each alignment a, unreduced between
// Reduce calls.
struct PairPrefix {
    std::array<std::uint64_t, 2> p1{}, p2{};
    void Take(const PairAlgorithm& pair, std::uint64_t p, std::uint8_t byte)
    {
        for (unsigned a = 0; a < pair.word; ++a) {
            const unsigned lane = static_cast<unsigned>((p + pair.word - a) % pair.word);
            const std::uint64_t term = std::uint64_t{byte} << (8 * lane);
            // The index of p's word: (p + 2 - a) / 2 for words, p for bytes.
            const std::uint64_t index = pair.word == 1 ? p : (p + 2 - a) / 2;
            p1[a] += term;
            p2[a] += (index % pair.modulus) * term;
        }
    }
    void Reduce(const PairAlgorithm& pair)
    {
        for (unsigned a = 0; a < pair.word; ++a) {
            p1[a] %= pair.modulus;
            p2[a] %= pair.modulus;
        }
    }
    [[nodiscard]] std::uint64_t P1(const PairAlgorithm& pair, unsigned a) const
    {
        return p1[a] % pair.modulus;
    }
    [[nodiscard]] std::uint64_t P2(const PairAlgorithm& pair, unsigned a) const
    {
        return p2[a] % pair.modulus;
    }
};

// Arithmetic modulo the algorithm's modulus on values already reduced.
struct Modular {
    std::uint64_t m;
    [[nodiscard]] std::uint64_t Add(std::uint64_t a, std::uint64_t b) const { return (a + b) % m; }
    [[nodiscard]] std::uint64_t Sub(std::uint64_t a, std::uint64_t b) const { return (a + m - b % m) % m; }
    [[nodiscard]] std::uint64_t Mul(std::uint64_t a, std::uint64_t b) const { return (a % m) * (b % m) % m; }
};

// Fletcher-32's word count factor: ceil((x - a) / 2) + 1, in the index
// convention of PairPrefix.
std::uint64_t WordFactor(std::uint64_t x, unsigned a)
{
    return (x - a + 1) / 2 + 1;
}

void FindPair(const FieldBatch& batch, const PairAlgorithm& pair, Runs& runs, Work& work)
{
    const Snapshots& snapshots = *batch.snapshots;
    const std::size_t n = snapshots.Count();
    const std::uint64_t m = snapshots.shortest;
    const unsigned k = pair.word;
    const Modular mod{pair.modulus};
    const std::uint32_t lowMask = (1U << pair.half) - 1;
    const unsigned width = pair.info->fieldBytes;

    Marks marks;
    for (const Field& field : batch.fields) {
        if (field.width != width) continue;
        marks.Add(field.offset);
        marks.Add(field.End());
    }
    marks.Seal();
    const std::vector<std::uint64_t>& positions = marks.Positions();
    if (positions.empty()) return;
    std::vector<PairPrefix> at(positions.size() * n);
    std::vector<PairPrefix> atEnd(n);
    for (std::size_t i = 0; i < n; ++i) {
        PairPrefix prefix;
        const std::span<const std::uint8_t> data = snapshots.data[i];
        std::size_t mark = 0;
        for (std::uint64_t p = 0; p <= data.size(); ++p) {
            if ((p & 0xFFF) == 0) prefix.Reduce(pair);
            while (mark < positions.size() && positions[mark] == p) {
                prefix.Reduce(pair);
                at[mark++ * n + i] = prefix;
            }
            if (p == data.size()) break;
            prefix.Take(pair, p, data[p]);
            if ((p & 0xFFFF) == 0xFFFF && !work.Advance(0x10000)) return;
        }
        prefix.Reduce(pair);
        atEnd[i] = prefix;
    }

    // Per alignment: a table of pairs for ranges with a fixed end, and one of
    // first sums for ranges with a fixed start.
    std::array<std::optional<TargetTable>, 2> fixedEnd, fixedStart;
    for (unsigned a = 0; a < k; ++a) {
        fixedEnd[a].emplace(n);
        fixedStart[a].emplace(n);
    }
    std::vector<std::uint32_t> key(n);
    const auto sums = [&](std::size_t f, std::size_t i) {
        const std::uint32_t value = batch.Value(f, i);
        return std::pair<std::uint64_t, std::uint64_t>{value & lowMask, value >> pair.half};
    };
    // The pair a range [s, x) with s aligned at `a` must start with, given
    // the prefix at x.
    const auto startPair = [&](const PairPrefix& end, std::uint64_t x, unsigned a, std::uint64_t first,
                               std::uint64_t second) -> std::uint32_t {
        std::uint64_t k1 = 0, k2 = 0;
        if (pair.adler) {
            k1 = mod.Sub(end.P1(pair, 0), mod.Sub(first, 1));
            k2 = mod.Add(mod.Sub(second, mod.Mul(x, first)), end.P2(pair, 0));
        } else {
            const std::uint64_t factor = pair.word == 1 ? x : WordFactor(x, a);
            k1 = mod.Sub(end.P1(pair, a), first);
            k2 = mod.Add(mod.Sub(second, mod.Mul(factor, first)), end.P2(pair, a));
        }
        return static_cast<std::uint32_t>(k1 | (k2 << 16));
    };
    for (std::uint32_t f = 0; f < batch.fields.size(); ++f) {
        const Field& field = batch.fields[f];
        if (field.width != width) continue;
        // A sum at or past the modulus is no checksum of this kind.
        bool fits = true;
        for (std::size_t i = 0; i < n && fits; ++i) {
            const auto [first, second] = sums(f, i);
            fits = first < pair.modulus && second < pair.modulus;
        }
        if (!fits) continue;
        const std::size_t startMark = marks.IndexOf(field.offset);
        const std::size_t endMark = marks.IndexOf(field.End());
        const ChecksumAlgorithm algorithm = pair.info->algorithm;
        if (field.offset > 0) {
            for (unsigned a = 0; a < k; ++a) {
                for (std::size_t i = 0; i < n; ++i) {
                    const auto [first, second] = sums(f, i);
                    key[i] = startPair(at[startMark * n + i], field.offset, a, first, second);
                }
                fixedEnd[a]->Add(key.data(),
                                 {f, algorithm, Family::BeforeField, static_cast<std::uint8_t>(a)});
            }
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t first = sums(f, i).first;
                key[i] = static_cast<std::uint32_t>(pair.adler ? mod.Sub(first, 1) : first);
            }
            fixedStart[0]->Add(key.data(), {f, algorithm, Family::FromStart, 0});
        }
        if (field.End() < m) {
            for (unsigned a = 0; a < k; ++a) {
                for (std::size_t i = 0; i < n; ++i) {
                    const auto [first, second] = sums(f, i);
                    key[i] = startPair(atEnd[i], snapshots.Length(i), a, first, second);
                }
                fixedEnd[a]->Add(key.data(), {f, algorithm, Family::ToEnd, static_cast<std::uint8_t>(a)});
            }
            const unsigned a = static_cast<unsigned>(field.End() % k);
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t first = sums(f, i).first;
                key[i] = static_cast<std::uint32_t>(
                    mod.Add(at[endMark * n + i].P1(pair, a), pair.adler ? mod.Sub(first, 1) : first));
            }
            fixedStart[a]->Add(key.data(), {f, algorithm, Family::AfterField, static_cast<std::uint8_t>(a)});
        }
        // The whole file less the field: positions after it count `width`
        // less (for words, two words less).
        bool holds = true;
        for (std::size_t i = 0; i < n && holds; ++i) {
            const PairPrefix& before = at[startMark * n + i];
            const PairPrefix& after = at[endMark * n + i];
            const std::uint64_t s1 =
                mod.Add(before.P1(pair, 0), mod.Sub(atEnd[i].P1(pair, 0), after.P1(pair, 0)));
            const std::uint64_t tailP1 = mod.Sub(atEnd[i].P1(pair, 0), after.P1(pair, 0));
            const std::uint64_t tailP2 = mod.Sub(atEnd[i].P2(pair, 0), after.P2(pair, 0));
            const std::uint64_t length = snapshots.Length(i) - width;
            std::uint64_t first = 0, second = 0;
            if (pair.word == 1) {
                // sum over j of j * byte, j the position in the joined bytes
                const std::uint64_t weighted =
                    mod.Add(before.P2(pair, 0), mod.Sub(tailP2, mod.Mul(width, tailP1)));
                const std::uint64_t second0 = mod.Sub(mod.Mul(length, s1), weighted);
                first = pair.adler ? mod.Add(s1, 1) : s1;
                second = pair.adler ? mod.Add(second0, length) : second0;
            } else {
                // word index t = index - 1 before the field, index - 3 after it
                const std::uint64_t weighted = mod.Add(mod.Sub(before.P2(pair, 0), before.P1(pair, 0)),
                                                       mod.Sub(tailP2, mod.Mul(3, tailP1)));
                first = s1;
                second = mod.Sub(mod.Mul((length + 1) / 2, s1), weighted);
            }
            const auto [wantFirst, wantSecond] = sums(f, i);
            holds = first == wantFirst && second == wantSecond;
        }
        if (holds) runs.Add(field, algorithm, Family::All, 0, 1, true);
    }
    bool any = false;
    for (unsigned a = 0; a < k; ++a) {
        fixedEnd[a]->Seal();
        fixedStart[a]->Seal();
        any = any || !fixedEnd[a]->Empty() || !fixedStart[a]->Empty();
    }
    if (!any) return;

    // Whether a range [st, x) from a fixed start has the field's second sum
    // in every snapshot.
    const auto secondHolds = [&](std::uint32_t f, const std::vector<PairPrefix>& prefixes, std::uint64_t st,
                                 std::uint64_t x, unsigned a) {
        const std::size_t stMark = st == 0 ? 0 : marks.IndexOf(st);
        for (std::size_t i = 0; i < n; ++i) {
            const auto [first, second] = sums(f, i);
            const std::uint64_t stP2 = st == 0 ? 0 : at[stMark * n + i].P2(pair, a);
            std::uint64_t got = 0;
            if (pair.adler) {
                got = mod.Sub(mod.Add(mod.Mul(x, first), stP2), mod.Add(prefixes[i].P2(pair, 0), st));
            } else {
                const std::uint64_t factor = pair.word == 1 ? x : WordFactor(x, a);
                got = mod.Sub(mod.Add(mod.Mul(factor, first), stP2), prefixes[i].P2(pair, a));
            }
            if (got != second) return false;
        }
        return true;
    };
    std::vector<PairPrefix> prefixes(n);
    for (std::uint64_t x = 0; x <= m; ++x) {
        if ((x & 0xFFF) == 0) {
            for (PairPrefix& prefix : prefixes) prefix.Reduce(pair);
        }
        for (unsigned a = 0; a < k; ++a) {
            if (!fixedEnd[a]->Empty()) {
                for (std::size_t i = 0; i < n; ++i) {
                    const std::uint64_t p2 = prefixes[i].P2(pair, a);
                    const std::uint64_t k2 = pair.adler ? mod.Sub(p2, x) : p2;
                    key[i] = static_cast<std::uint32_t>(prefixes[i].P1(pair, a) | (k2 << 16));
                }
                fixedEnd[a]->Find(key.data(), [&](const TargetMeta& meta) {
                    const Field& field = batch.fields[meta.field];
                    if (x % k != a) return;
                    if (meta.family == Family::BeforeField && x < field.offset)
                        runs.Add(field, meta.algorithm, meta.family, x, k, x == 0);
                    if (meta.family == Family::ToEnd && x >= field.End() && x < m)
                        runs.Add(field, meta.algorithm, meta.family, x, k, x == field.End());
                });
            }
            if (!fixedStart[a]->Empty()) {
                for (std::size_t i = 0; i < n; ++i)
                    key[i] = static_cast<std::uint32_t>(prefixes[i].P1(pair, a));
                fixedStart[a]->Find(key.data(), [&](const TargetMeta& meta) {
                    const Field& field = batch.fields[meta.field];
                    if (meta.family == Family::FromStart && x >= 1 && x <= field.offset &&
                        secondHolds(meta.field, prefixes, 0, x, a))
                        runs.Add(field, meta.algorithm, meta.family, x - 1, 1, x == field.offset);
                    if (meta.family == Family::AfterField && x > field.End() &&
                        secondHolds(meta.field, prefixes, field.End(), x, a))
                        runs.Add(field, meta.algorithm, meta.family, x - 1, 1, x == m);
                });
            }
        }
        if (x == m) break;
        for (std::size_t i = 0; i < n; ++i) prefixes[i].Take(pair, x, snapshots.data[i][x]);
        if ((x & 0xFFFF) == 0xFFFF && !work.Advance(0x10000)) return;
    }
}

}  // namespace

std::uint64_t PairSumsCost(const FieldBatch& batch, const ChecksumSet& chosen)
{
    std::uint64_t all = 0;
    for (const std::span<const std::uint8_t> data : batch.snapshots->data) all += data.size();
    return ChosenPairs(chosen).size() * (all + batch.snapshots->shortest);
}

void FindPairSums(const FieldBatch& batch, const ChecksumSet& chosen, Runs& runs, Work& work)
{
    for (const PairAlgorithm& pair : ChosenPairs(chosen)) {
        if (work.Stopped()) return;
        FindPair(batch, pair, runs, work);
    }
}

}  // namespace quarnel::finder
