// The finder's pass for CRCs. In plain bit order (crc_engine.h) the register
// of [s, x) is Z(x) + (Z(s) + I) * X^(x - s), Z being the register of the
// bytes before a position from 0 with no initial value; so the CRC of [s, x)
// is F exactly where U(s) = (Z(s) + I) * X^-s equals (F + Z(x)) * X^-x. For
// ranges with a fixed end that is one look-up of U at each start, U being
// worked out position by position; ranges from offset 0 and from right after
// a field are run through the CRC from their start, a field's worth at a time.
#include <map>
#include <optional>

#include "core/checksum/crc_engine.h"
#include "core/checksum/finder_parts.h"

namespace quarnel::finder {
namespace {

std::vector<ChecksumAlgorithm> ChosenCrcs(const ChecksumSet& chosen)
{
    std::vector<ChecksumAlgorithm> crcs;
    for (const ChecksumInfo& info : ChecksumAlgorithms()) {
        if (info.kind == ChecksumKind::Crc && chosen.Has(info.algorithm)) crcs.push_back(info.algorithm);
    }
    return crcs;
}

// The starts of ranges that begin right after a field of `width` bytes.
std::map<std::uint64_t, std::vector<std::uint32_t>> StartsAfterFields(const FieldBatch& batch, unsigned width)
{
    std::map<std::uint64_t, std::vector<std::uint32_t>> starts;
    for (std::uint32_t f = 0; f < batch.fields.size(); ++f) {
        const Field& field = batch.fields[f];
        if (field.width == width && field.End() < batch.snapshots->shortest) starts[field.End()].push_back(f);
    }
    return starts;
}

void FindCrc(const FieldBatch& batch, ChecksumAlgorithm algorithm, Runs& runs, Work& work)
{
    const CrcEngine& crc = CrcEngineOf(algorithm);
    const Snapshots& snapshots = *batch.snapshots;
    const std::size_t n = snapshots.Count();
    const std::uint64_t m = snapshots.shortest;
    const unsigned width = InfoOf(algorithm).fieldBytes;
    const std::uint32_t init = crc.PlainInit();

    Marks marks;
    for (const Field& field : batch.fields) {
        if (field.width != width) continue;
        marks.Add(field.offset);
        marks.Add(field.End());
    }
    marks.Seal();
    const std::vector<std::uint64_t>& positions = marks.Positions();
    if (positions.empty()) return;

    // Pass 1: Z at each field's start and end and at each file's end.
    std::vector<std::uint32_t> zAt(positions.size() * n), zEnd(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::span<const std::uint8_t> data = snapshots.data[i];
        std::uint32_t z = 0;
        std::size_t mark = 0;
        for (std::uint64_t p = 0; p <= data.size(); ++p) {
            while (mark < positions.size() && positions[mark] == p) zAt[mark++ * n + i] = z;
            if (p == data.size()) break;
            z = crc.PlainStep(z, static_cast<std::uint8_t>(crc.PlainByte(data[p])));
            if ((p & 0xFFFF) == 0xFFFF && !work.Advance(0x10000)) return;
        }
        zEnd[i] = z;
    }

    TargetTable fixedEnd(n), fromStart(n);
    std::vector<std::uint32_t> key(n);
    for (std::uint32_t f = 0; f < batch.fields.size(); ++f) {
        const Field& field = batch.fields[f];
        if (field.width != width) continue;
        const std::size_t startMark = marks.IndexOf(field.offset);
        const std::size_t endMark = marks.IndexOf(field.End());
        if (field.offset > 0) {
            const std::uint32_t inverse = crc.PowerOfInverseX(field.offset);
            for (std::size_t i = 0; i < n; ++i)
                key[i] = crc.Times(crc.PlainOfCrc(batch.Value(f, i)) ^ zAt[startMark * n + i], inverse);
            fixedEnd.Add(key.data(), {f, algorithm, Family::BeforeField, 0});
            for (std::size_t i = 0; i < n; ++i) key[i] = batch.Value(f, i);
            fromStart.Add(key.data(), {f, algorithm, Family::FromStart, 0});
        }
        if (field.End() < m) {
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t inverse = crc.PowerOfInverseX(snapshots.Length(i));
                key[i] = crc.Times(crc.PlainOfCrc(batch.Value(f, i)) ^ zEnd[i], inverse);
            }
            fixedEnd.Add(key.data(), {f, algorithm, Family::ToEnd, 0});
        }
        // The whole file less the field: the register of the bytes before
        // it, carried on through the bytes after it.
        bool holds = true;
        for (std::size_t i = 0; i < n && holds; ++i) {
            const std::uint64_t tail = snapshots.Length(i) - field.End();
            const std::uint32_t before = zAt[startMark * n + i] ^ crc.Times(init, crc.PowerOfX(field.offset));
            const std::uint32_t reg = zEnd[i] ^ crc.Times(zAt[endMark * n + i] ^ before, crc.PowerOfX(tail));
            holds = crc.CrcOfPlain(reg) == batch.Value(f, i);
        }
        if (holds) runs.Add(field, algorithm, Family::All, 0, 1, true);
    }
    fixedEnd.Seal();
    fromStart.Seal();

    // Pass 2: U(s) at every start, every snapshot at once. U(s + 1) =
    // U(s) + H(s) + byte * G(s), with G(s) = x^W * X^-(s+1) and H(s) =
    // I * (1 + X^-1) * X^-s the same for every snapshot.
    if (!fixedEnd.Empty()) {
        std::vector<std::uint32_t> u(n, init);
        std::uint32_t g = crc.TimesInverseX(crc.TopTerm());
        std::uint32_t h = init ^ crc.TimesInverseX(init);
        for (std::uint64_t s = 0; s < m; ++s) {
            fixedEnd.Find(u.data(), [&](const TargetMeta& meta) {
                const Field& field = batch.fields[meta.field];
                if (meta.family == Family::BeforeField && s < field.offset)
                    runs.Add(field, algorithm, meta.family, s, 1, s == 0);
                if (meta.family == Family::ToEnd && s >= field.End())
                    runs.Add(field, algorithm, meta.family, s, 1, s == field.End());
            });
            for (std::size_t i = 0; i < n; ++i)
                u[i] ^= h ^ crc.TimesByte(g, static_cast<std::uint8_t>(crc.PlainByte(snapshots.data[i][s])));
            g = crc.TimesInverseX(g);
            h = crc.TimesInverseX(h);
            if ((s & 0xFFFF) == 0xFFFF && !work.Advance(0x10000)) return;
        }
    }

    // Pass 3: from offset 0, every field before the end looked up.
    std::vector<std::uint32_t> reg(n), value(n);
    if (!fromStart.Empty()) {
        for (std::size_t i = 0; i < n; ++i) reg[i] = crc.Start();
        for (std::uint64_t e = 0; e < m; ++e) {
            for (std::size_t i = 0; i < n; ++i) {
                reg[i] = crc.Step(reg[i], snapshots.data[i][e]);
                value[i] = crc.Finish(reg[i]);
            }
            fromStart.Find(value.data(), [&](const TargetMeta& meta) {
                const Field& field = batch.fields[meta.field];
                if (e < field.offset) runs.Add(field, algorithm, meta.family, e, 1, e + 1 == field.offset);
            });
            if ((e & 0xFFFF) == 0xFFFF && !work.Advance(0x10000)) return;
        }
    }

    // Pass 4: from right after each field, its two byte orders at once,
    // through the first snapshot only: each end where a field holds its CRC
    // there is a hit, checked in the other snapshots afterwards.
    struct Hit {
        std::uint64_t start, end;  // the range [start, end]
        std::uint32_t field;
    };
    std::vector<Hit> hits;
    for (const auto& [start, fields] : StartsAfterFields(batch, width)) {
        std::uint32_t first = crc.Start();
        for (std::uint64_t e = start; e < m; ++e) {
            first = crc.Step(first, snapshots.data[0][e]);
            const std::uint32_t value = crc.Finish(first);
            for (const std::uint32_t f : fields) {
                if (batch.Value(f, 0) == value) hits.push_back({start, e, f});
            }
            if (((e - start) & 0xFFFF) == 0xFFFF && !work.Advance(0x10000)) return;
        }
        if (!work.Advance((m - start) & 0xFFFF)) return;
    }
    if (hits.empty()) return;
    // The other snapshots' registers Z at each hit's start and end + 1, in
    // one run through each (the register of [s, x) is Z(x) + (Z(s) + I) *
    // X^(x - s)), so that a start costs a pass over one snapshot, not all.
    Marks ends;
    for (const Hit& hit : hits) {
        ends.Add(hit.start);
        ends.Add(hit.end + 1);
    }
    ends.Seal();
    const std::vector<std::uint64_t>& at = ends.Positions();
    std::vector<std::uint32_t> zHit(at.size() * n);
    for (std::size_t i = 1; i < n; ++i) {
        const std::span<const std::uint8_t> data = snapshots.data[i];
        std::uint32_t z = 0;
        std::size_t mark = 0;
        for (std::uint64_t p = 0; mark < at.size(); ++p) {
            while (mark < at.size() && at[mark] == p) zHit[mark++ * n + i] = z;
            if (p == data.size()) break;
            z = crc.PlainStep(z, static_cast<std::uint8_t>(crc.PlainByte(data[p])));
            if ((p & 0xFFFF) == 0xFFFF && work.Stopped()) return;
        }
    }
    for (const Hit& hit : hits) {
        const std::size_t from = ends.IndexOf(hit.start), to = ends.IndexOf(hit.end + 1);
        const std::uint32_t power = crc.PowerOfX(hit.end + 1 - hit.start);
        bool holds = true;
        for (std::size_t i = 1; i < n && holds; ++i) {
            const std::uint32_t reg = zHit[to * n + i] ^ crc.Times(zHit[from * n + i] ^ init, power);
            holds = crc.CrcOfPlain(reg) == batch.Value(hit.field, i);
        }
        if (holds)
            runs.Add(batch.fields[hit.field], algorithm, Family::AfterField, hit.end, 1, hit.end + 1 == m);
    }
}

}  // namespace

std::uint64_t CrcsCost(const FieldBatch& batch, const ChecksumSet& chosen)
{
    std::uint64_t all = 0;
    for (const std::span<const std::uint8_t> data : batch.snapshots->data) all += data.size();
    const std::uint64_t m = batch.snapshots->shortest;
    std::uint64_t cost = 0;
    for (const ChecksumAlgorithm algorithm : ChosenCrcs(chosen)) {
        cost += all + 2 * m;
        for (const auto& entry : StartsAfterFields(batch, InfoOf(algorithm).fieldBytes))
            cost += m - entry.first;
    }
    return cost;
}

void FindCrcs(const FieldBatch& batch, const ChecksumSet& chosen, Runs& runs, Work& work)
{
    for (const ChecksumAlgorithm algorithm : ChosenCrcs(chosen)) {
        if (work.Stopped()) return;
        FindCrc(batch, algorithm, runs, work);
    }
}

}  // namespace quarnel::finder
