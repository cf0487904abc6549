// The checksum finder: its passes held to a plain enumeration of every field,
// algorithm and range on small random snapshots with checksums planted in
// them (each match, none missing, none extra), and the finder as a whole on
// the kinds of file it is for: a sum at the head, a CRC trailer, a checksum
// over a body after a header, two nested, a field that never changes, a
// single snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/checksum/checksum_finder.h"
#include "core/checksum/checksum_state.h"
#include "core/checksum/finder_parts.h"

namespace {

using quarnel::ChecksumAlgorithm;
using quarnel::ChecksumFinding;
using quarnel::ChecksumRangeKind;
using quarnel::ChecksumRule;
using quarnel::finder::Family;
using Bytes = std::vector<std::uint8_t>;

// One checksum found: field offset, width in bytes, byte order, algorithm, range family, and
// `free`, the range's variable end (its start for BeforeField and ToEnd, its last byte for
// FromStart and AfterField, 0 for All). The defaulted <=> orders by all six members, which
// std::set needs.
struct Match {
    std::uint64_t offset;
    unsigned width;
    bool big;
    ChecksumAlgorithm algorithm;
    Family family;
    std::uint64_t free;
    friend auto operator<=>(const Match&, const Match&) = default;
};

// The families array is indexed by the Family's underlying value, so its order must follow the
// enum's; for example "crc32 be @29 before-field free 3".
std::string Describe(const Match& m)
{
    static const char* families[] = {"before-field", "to-end", "from-start", "after-field", "all"};
    return std::string(quarnel::InfoOf(m.algorithm).name) + (m.big ? " be" : " le") + " @" +
           std::to_string(m.offset) + " " + families[static_cast<int>(m.family)] + " free " +
           std::to_string(m.free);
}

// Checksum of [begin, end) of `bytes`; subspan needs begin <= end <= size.
std::uint32_t Of(ChecksumAlgorithm algorithm, const Bytes& bytes, std::uint64_t begin, std::uint64_t end)
{
    return quarnel::ChecksumOf(algorithm, std::span(bytes).subspan(begin, end - begin));
}

// Every match by the rules, worked out range by range.
std::set<Match> Enumerate(const std::vector<Bytes>& snapshots)
{
    // m is the shortest snapshot's length: only offsets present in every snapshot are compared,
    // and changed[p] is set when any snapshot's byte p differs from snapshot 0's.
    std::uint64_t m = snapshots[0].size();
    for (const Bytes& s : snapshots) m = std::min<std::uint64_t>(m, s.size());
    std::vector<bool> changed(m, false);
    for (std::uint64_t p = 0; p < m; ++p) {
        for (const Bytes& s : snapshots) changed[p] = changed[p] || s[p] != snapshots[0][p];
    }
    std::set<Match> matches;
    for (const quarnel::ChecksumInfo& info : quarnel::ChecksumAlgorithms()) {
        const unsigned w = info.fieldBytes;
        // A field is skipped unless at least one of its bytes changes; as the never-changing-field
        // test below expects, a checksum that never changes proves nothing.
        for (std::uint64_t o = 0; o + w <= m; ++o) {
            if (std::none_of(changed.begin() + o, changed.begin() + o + w, [](bool c) { return c; }))
                continue;
            for (const bool big : {false, true}) {
                // A one-byte field has a single byte order, so it is tried only as little-endian,
                // as the rule text also writes it.
                if (big && w == 1) continue;
                // A range holds only if, in every snapshot, the checksum of that range equals the
                // field's value read in the given width and order.
                const auto holds = [&](auto range) {
                    for (const Bytes& s : snapshots) {
                        if (range(s) != quarnel::ReadField(s.data() + o, w, big)) return false;
                    }
                    return true;
                };
                const auto add = [&](Family family, std::uint64_t free) {
                    matches.insert({o, w, big, info.algorithm, family, free});
                };
                // BeforeField: ranges [s, o) ending just before the field; free is the start s,
                // for example s = 3 with the field at 29 covers 3..28.
                for (std::uint64_t s = 0; s < o; ++s) {
                    if (holds([&](const Bytes& b) { return Of(info.algorithm, b, s, o); }))
                        add(Family::BeforeField, s);
                }
                // FromStart: ranges [0, e + 1) that stop before the field; free is the inclusive
                // last byte e, so a range over bytes 0..19 gives free 19.
                for (std::uint64_t e = 0; e < o; ++e) {
                    if (holds([&](const Bytes& b) { return Of(info.algorithm, b, 0, e + 1); }))
                        add(Family::FromStart, e);
                }
                // ToEnd: each range runs to that snapshot's own size, so snapshots of different
                // lengths are summed over different lengths from the same start.
                for (std::uint64_t s = o + w; s < m; ++s) {
                    if (holds([&](const Bytes& b) { return Of(info.algorithm, b, s, b.size()); }))
                        add(Family::ToEnd, s);
                }
                // AfterField: ranges from just after the field to e inclusive, free = e; for a
                // 4-byte field at 4 and e = 22 that is bytes 8..22.
                for (std::uint64_t e = o + w; e < m; ++e) {
                    if (holds([&](const Bytes& b) { return Of(info.algorithm, b, o + w, e + 1); }))
                        add(Family::AfterField, e);
                }
                // All: every byte of the snapshot except the field's own, joined into one buffer.
                if (holds([&](const Bytes& b) {
                        Bytes joined(b.begin(), b.begin() + o);
                        joined.insert(joined.end(), b.begin() + o + w, b.end());
                        return quarnel::ChecksumOf(info.algorithm, joined);
                    }))
                    add(Family::All, 0);
            }
        }
    }
    return matches;
}

// What the finder's passes report, every match kept apart.
std::set<Match> Passes(const std::vector<Bytes>& snapshots)
{
    // Builds the finder's input from the same snapshots, tracking the shortest length the same way
    // Enumerate does.
    quarnel::finder::Snapshots input;
    input.shortest = snapshots[0].size();
    for (const Bytes& s : snapshots) {
        input.data.emplace_back(s);
        input.shortest = std::min<std::uint64_t>(input.shortest, s.size());
    }
    quarnel::finder::FieldBatch batch;
    batch.snapshots = &input;
    // Only fields of width 1, 2 and 4 that fit in the shortest snapshot and change in at least one
    // snapshot are handed to the passes, matching Enumerate's skip.
    for (std::uint64_t o = 0; o < input.shortest; ++o) {
        for (const unsigned w : {1U, 2U, 4U}) {
            if (o + w > input.shortest) continue;
            bool changes = false;
            for (const Bytes& s : snapshots)
                changes = changes || !std::equal(s.begin() + o, s.begin() + o + w, snapshots[0].begin() + o);
            if (!changes) continue;
            for (const bool big : {false, true}) {
                if (big && w == 1) continue;
                // For each field pushed, one value per snapshot is appended in snapshot order, so
                // `values` holds fields.size() times the snapshot count, grouped field by field.
                batch.fields.push_back({o, static_cast<std::uint8_t>(w), big});
                for (const Bytes& s : snapshots)
                    batch.values.push_back(quarnel::ReadField(s.data() + o, w, big));
            }
        }
    }
    quarnel::finder::Runs runs(false);
    quarnel::finder::Work work(nullptr, 0);
    const quarnel::ChecksumSet all = quarnel::ChecksumSet::All();
    // The three passes add to the same `runs`; each run's `from` becomes Match.free, so both sides
    // describe a range the same way.
    quarnel::finder::FindSums(batch, all, runs, work);
    quarnel::finder::FindPairSums(batch, all, runs, work);
    quarnel::finder::FindCrcs(batch, all, runs, work);
    std::set<Match> matches;
    for (const quarnel::finder::Run& run : runs.All())
        matches.insert(
            {run.field.offset, run.field.width, run.field.bigEndian, run.algorithm, run.family, run.from});
    return matches;
}

// Writes the algorithm's checksum of [begin, end) of `bytes` at `offset`.
void Plant(Bytes& bytes, ChecksumAlgorithm algorithm, bool big, std::uint64_t offset, std::uint64_t begin,
           std::uint64_t end)
{
    // The checksum is computed before the field is written, so every range passed here must leave
    // out [offset, offset + width) or the written value would change its own sum.
    const unsigned w = quarnel::InfoOf(algorithm).fieldBytes;
    quarnel::WriteField(Of(algorithm, bytes, begin, end), bytes.data() + offset, w, big);
}

TEST(ChecksumFinderPasses, FindExactlyWhatAPlainEnumerationFinds)
{
    // Each algorithm planted over each kind of range, in turn, with two to
    // four snapshots, some of different lengths; what else holds by chance
    // must be found too.
    unsigned round = 0;
    for (const quarnel::ChecksumInfo& info : quarnel::ChecksumAlgorithms()) {
        for (const Family family :
             {Family::BeforeField, Family::ToEnd, Family::FromStart, Family::AfterField, Family::All}) {
            // round numbers each algorithm and family pair from 1 and seeds the generator, so a
            // failing round gives the same bytes when run again.
            ++round;
            std::mt19937 random(round);
            // round % 3 gives 0, 1 or 2, so the count is 2, 3 or 4 snapshots.
            const std::size_t count = 2 + round % 3;
            // Every fourth round the snapshots are padded with 0x5A to lengths 36, 39, 42 and 45,
            // so the ToEnd ranges end at different places.
            const bool unequal = round % 4 == 0;
            Bytes base(36);
            // Zeros among the bytes make runs of ranges with the same sums.
            for (std::uint8_t& byte : base)
                byte = random() % 3 == 0 ? 0 : static_cast<std::uint8_t>(random());
            std::vector<Bytes> snapshots(count, base);
            // Odd rounds plant big-endian, but Match.big is true only for fields wider than one
            // byte, since that is how Enumerate records them.
            const bool big = round % 2 == 1;
            Match planted{0, info.fieldBytes, big && info.fieldBytes > 1, info.algorithm, family, 0};
            for (std::size_t i = 0; i < count; ++i) {
                Bytes& s = snapshots[i];
                if (unequal) s.resize(36 + 3 * i, 0x5A);
                // Three random bytes among 10..15 change in each snapshot; every planted range
                // covers 10..15, so the planted field changes and is not skipped as unchanging.
                for (int k = 0; k < 3; ++k) s[10 + random() % 6] = static_cast<std::uint8_t>(random());
                s[12] = static_cast<std::uint8_t>(i);  // so that every snapshot differs
                switch (family) {
                case Family::BeforeField:
                    // Field at 29 over 3..28; a field of up to 4 bytes ends at 32, inside the 36
                    // bytes.
                    planted.offset = 29, planted.free = 3;
                    Plant(s, info.algorithm, big, 29, 3, 29);
                    break;
                case Family::ToEnd:
                    // Field at 1, ending by byte 4, over 7 to each snapshot's own end.
                    planted.offset = 1, planted.free = 7;
                    Plant(s, info.algorithm, big, 1, 7, s.size());
                    break;
                case Family::FromStart:
                    // Field at 26 over bytes 0..19, so free is the last byte 19.
                    planted.offset = 26, planted.free = 19;
                    Plant(s, info.algorithm, big, 26, 0, 20);
                    break;
                case Family::AfterField:
                    // Range from just after a field at 4 up to byte 22 inclusive, so free is 22.
                    planted.offset = 4, planted.free = 22;
                    Plant(s, info.algorithm, big, 4, 4 + info.fieldBytes, 23);
                    break;
                case Family::All: {
                    // Field at 20, summed over all the other bytes; free stays 0.
                    planted.offset = 20;
                    Bytes joined(s.begin(), s.begin() + 20);
                    joined.insert(joined.end(), s.begin() + 20 + info.fieldBytes, s.end());
                    quarnel::WriteField(quarnel::ChecksumOf(info.algorithm, joined), s.data() + 20,
                                        info.fieldBytes, planted.big);
                    break;
                }
                }
            }
            SCOPED_TRACE("planted " + Describe(planted) + ", " + std::to_string(count) + " snapshots" +
                         (unequal ? " of different lengths" : ""));
            // The brute-force set also holds every range that matches by chance, such as the same
            // sum over a run of zeros, which the passes must find too.
            const std::set<Match> expected = Enumerate(snapshots);
            // Checks the fixture itself, so a failure further down is about the passes and not
            // about the planting.
            ASSERT_TRUE(expected.contains(planted)) << "the fixture holds what was planted";
            const std::set<Match> found = Passes(snapshots);
            // Both directions are checked, each difference named, which amounts to set equality
            // with a readable report.
            for (const Match& m : expected) {
                if (!found.contains(m)) ADD_FAILURE() << "missed " << Describe(m);
            }
            for (const Match& m : found) {
                if (!expected.contains(m)) ADD_FAILURE() << "extra " << Describe(m);
            }
        }
    }
}

// Snapshots made from `base` by `edit`, which changes snapshot i's values.
std::vector<Bytes> Snapshots(std::size_t count, std::size_t size,
                             const std::function<void(Bytes&, std::size_t)>& edit)
{
    // A fixed seed gives every call the same base bytes; only `edit` makes the snapshots differ,
    // using each snapshot's index.
    std::mt19937 random(99);
    Bytes base(size);
    for (std::uint8_t& byte : base) byte = static_cast<std::uint8_t>(random());
    std::vector<Bytes> snapshots(count, base);
    for (std::size_t i = 0; i < count; ++i) edit(snapshots[i], i);
    return snapshots;
}

quarnel::FindResult Find(const std::vector<Bytes>& snapshots,
                         const quarnel::ChecksumSet& chosen = quarnel::ChecksumSet::All())
{
    // Each vector converts to a span over its bytes; `chosen` defaults to every algorithm.
    std::vector<std::span<const std::uint8_t>> spans(snapshots.begin(), snapshots.end());
    return quarnel::FindChecksums(spans, chosen);
}

// Rule texts in the order of the findings, in the form of, for example, "crc32:be@508=0..507".
std::vector<std::string> Rules(const quarnel::FindResult& result)
{
    std::vector<std::string> rules;
    for (const ChecksumFinding& finding : result.findings) rules.push_back(quarnel::FormatRule(finding.rule));
    return rules;
}

bool Has(const quarnel::FindResult& result, const std::string& rule)
{
    const std::vector<std::string> rules = Rules(result);
    return std::find(rules.begin(), rules.end(), rule) != rules.end();
}

std::string Listed(const quarnel::FindResult& result)
{
    std::string text;
    for (const std::string& rule : Rules(result)) text += rule + "\n";
    return text;
}

void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    quarnel::WriteField(value, bytes.data() + at, 4, false);
}

// Each case is run over 4 snapshots of 512 bytes; `rule` only needs to be among the findings, and
// other findings may appear.
TEST(ChecksumFinder, FindsTheKindsOfChecksumFilesHave)
{
    struct Case {
        const char* name;
        std::function<void(Bytes&, std::size_t)> edit;
        const char* rule;  // the finding expected among those listed
    };
    const Case cases[] = {
        {"Sum16AtTheHeadOverTheRest",
         [](Bytes& b, std::size_t i) {
             // A counter at 100 differs in each snapshot, then a little-endian sum16 over bytes
             // 2..511 goes in bytes 0..1.
             PutU32(b, 100, 1000 + 7 * i);
             quarnel::WriteField(Of(ChecksumAlgorithm::Sum16, b, 2, b.size()), b.data(), 2, false);
         },
         "sum16:le@0=2..end"},
        {"Crc32TrailerOverEverythingBefore",
         [](Bytes& b, std::size_t i) {
             PutU32(b, 300, 5 + i);
             // Big-endian CRC-32 of bytes 0..507 in the last four bytes, 508..511; the rule writes
             // the range's last byte inclusively.
             quarnel::WriteField(Of(ChecksumAlgorithm::Crc32, b, 0, b.size() - 4), b.data() + b.size() - 4, 4,
                                 true);
         },
         "crc32:be@508=0..507"},
        {"CrcInTheMiddleOverABodyAfterAHeader",
         [](Bytes& b, std::size_t i) {
             PutU32(b, 200, 77 * i);
             // A CRC over bytes 64..255 stored just after that body at 256, covering the changing
             // counter at 200.
             quarnel::WriteField(Of(ChecksumAlgorithm::Crc16Xmodem, b, 64, 256), b.data() + 256, 2, true);
         },
         "crc16-xmodem:be@256=64..255"},
        {"AdlerOfTheWholeFileLessItsField",
         [](Bytes& b, std::size_t i) {
             PutU32(b, 20, 3 * i + 1);
             // Everything except bytes 40..43, where the Adler-32 goes, which is what the "all"
             // range means.
             Bytes joined(b.begin(), b.begin() + 40);
             joined.insert(joined.end(), b.begin() + 44, b.end());
             quarnel::WriteField(quarnel::ChecksumOf(ChecksumAlgorithm::Adler32, joined), b.data() + 40, 4,
                                 false);
         },
         "adler32:le@40=all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const quarnel::FindResult result = Find(Snapshots(4, 512, c.edit));
        // Done is required before the findings are looked at, since they are only checked once the
        // search has run to its end.
        ASSERT_EQ(result.end, quarnel::FindEnd::Done);
        EXPECT_TRUE(Has(result, c.rule)) << Listed(result);
    }
}

TEST(ChecksumFinder, FindsTwoNestedChecksumsAndTellsHowOftenTheyChanged)
{
    // A CRC-16 of a record, and a sum32 of the whole file that covers it.
    const std::vector<Bytes> snapshots = Snapshots(3, 256, [](Bytes& b, std::size_t i) {
        // Snapshot 0 keeps its random bytes at 40; snapshots 1 and 2 get 1235 and 1236, so all
        // three differ.
        if (i > 0) PutU32(b, 40, 1234 + static_cast<std::uint32_t>(i));
        // The CRC is written before the sum, so the sum over 4..end covers the CRC's new value at
        // 64.
        quarnel::WriteField(Of(ChecksumAlgorithm::Crc16Kermit, b, 32, 64), b.data() + 64, 2, false);
        quarnel::WriteField(Of(ChecksumAlgorithm::Sum32, b, 4, b.size()), b.data(), 4, false);
    });
    const quarnel::FindResult result = Find(snapshots);
    EXPECT_TRUE(Has(result, "crc16-kermit:le@64=32..63")) << Listed(result);
    EXPECT_TRUE(Has(result, "sum32:le@0=4..end")) << Listed(result);
    for (const ChecksumFinding& finding : result.findings) {
        if (quarnel::FormatRule(finding.rule) == "sum32:le@0=4..end") {
            // With three snapshots that all differ, the sum's field is expected to report 2
            // changes.
            EXPECT_EQ(finding.changed, 2u);
        }
    }
    // The sum's lower bytes hold a sum too, but as a part of the wider field.
    for (const ChecksumFinding& finding : result.findings) {
        // No finding may be a field narrower than 4 bytes starting inside bytes 0..3, the sum32
        // field.
        EXPECT_FALSE(finding.rule.offset < 4 && finding.rule.FieldBytes() < 4)
            << quarnel::FormatRule(finding.rule);
    }
}

TEST(ChecksumFinder, LeavesOutAFieldThatNeverChanges)
{
    // The CRC covers bytes that never change: it holds in every snapshot but
    // proves nothing; the changing counter beside it is no checksum.
    const std::vector<Bytes> snapshots = Snapshots(3, 256, [](Bytes& b, std::size_t i) {
        // The counter is 0, 10 and 20, which fit in its low byte, so only one byte changes; that
        // is the changedBytes of 1 checked below.
        PutU32(b, 100, 10 * static_cast<std::uint32_t>(i));
        // The CRC covers bytes 0..63, which no snapshot changes, so its field at 64 is the same in
        // all three.
        quarnel::WriteField(Of(ChecksumAlgorithm::Crc32, b, 0, 64), b.data() + 64, 4, false);
    });
    const quarnel::FindResult result = Find(snapshots);
    EXPECT_EQ(result.changedBytes, 1u);
    for (const ChecksumFinding& finding : result.findings) EXPECT_NE(finding.rule.offset, 64u);
    EXPECT_FALSE(Has(result, "crc32:le@64=0..63"));
}

TEST(ChecksumFinder, NeedsTwoSnapshots)
{
    const std::vector<Bytes> one = Snapshots(1, 64, [](Bytes&, std::size_t) {});
    // One snapshot ends as TooFew and gives no findings.
    EXPECT_EQ(Find(one).end, quarnel::FindEnd::TooFew);
    EXPECT_TRUE(Find(one).findings.empty());
}

TEST(ChecksumFinder, IdenticalSnapshotsHoldNothing)
{
    // Snapshots with no changed byte still end as Done, with nothing changed and nothing found.
    const quarnel::FindResult result = Find(Snapshots(3, 64, [](Bytes&, std::size_t) {}));
    EXPECT_EQ(result.end, quarnel::FindEnd::Done);
    EXPECT_EQ(result.changedBytes, 0u);
    EXPECT_TRUE(result.findings.empty());
}

TEST(ChecksumFinder, RangesToTheEndAreEachSnapshotsOwn)
{
    // Saves that grow: a CRC-32 at the head over everything after it.
    std::vector<Bytes> snapshots = Snapshots(3, 200, [](Bytes& b, std::size_t i) {
        // The snapshots grow to 200, 216 and 232 bytes; the padding is filled before the CRC is
        // written, so each CRC covers its own snapshot's full length.
        b.resize(200 + 16 * i, static_cast<std::uint8_t>(i));
        PutU32(b, 50, static_cast<std::uint32_t>(i));
        quarnel::WriteField(Of(ChecksumAlgorithm::Crc32, b, 4, b.size()), b.data(), 4, false);
    });
    const quarnel::FindResult result = Find(snapshots);
    EXPECT_TRUE(Has(result, "crc32:le@0=4..end")) << Listed(result);
}

TEST(ChecksumFinder, OnlyTheChosenAlgorithms)
{
    const std::vector<Bytes> snapshots = Snapshots(3, 128, [](Bytes& b, std::size_t i) {
        PutU32(b, 8, static_cast<std::uint32_t>(i) + 1);
        quarnel::WriteField(Of(ChecksumAlgorithm::Crc32c, b, 4, b.size()), b.data(), 4, false);
    });
    // A set holding only Crc32, while the planted checksum is a CRC-32C, so it is expected to find
    // nothing.
    quarnel::ChecksumSet crc32;
    crc32.Add(ChecksumAlgorithm::Crc32);
    EXPECT_TRUE(Find(snapshots, crc32).findings.empty());
    quarnel::ChecksumSet crc32c;
    crc32c.Add(ChecksumAlgorithm::Crc32c);
    EXPECT_TRUE(Has(Find(snapshots, crc32c), "crc32c:le@0=4..end"));
}

TEST(ChecksumFinder, ZerosBeforeARangeGiveOneFindingWithItsOtherStarts)
{
    // A sum8 over 16..end with zeros at 8..15: any start from 8 to 16 gives
    // the same sum; one finding says so, with the widest range.
    const std::vector<Bytes> snapshots = Snapshots(3, 64, [](Bytes& b, std::size_t i) {
        // Zeros add nothing to a sum8, so starting the range anywhere from 8 to 16 gives the same
        // value.
        std::fill(b.begin() + 8, b.begin() + 16, 0);
        b[40] = static_cast<std::uint8_t>(i * 3 + 1);
        // A sum8 field is one byte, so only the low byte of the sum is stored at 4.
        b[4] = static_cast<std::uint8_t>(Of(ChecksumAlgorithm::Sum8, b, 16, b.size()));
    });
    const quarnel::FindResult result = Find(snapshots);
    const auto found =
        std::find_if(result.findings.begin(), result.findings.end(), [](const ChecksumFinding& f) {
            return f.rule.offset == 4 && f.rule.algorithm == ChecksumAlgorithm::Sum8 &&
                   f.rule.range.kind == ChecksumRangeKind::ToEnd;
        });
    ASSERT_NE(found, result.findings.end()) << Listed(result);
    // The widest range, starting at 8, is the one reported, and sameFrom..sameTo gives 8..16 as
    // the other starts that hold.
    EXPECT_EQ(found->rule.range.first, 8u);
    EXPECT_EQ(found->also, ChecksumFinding::AlsoEnd::First);
    EXPECT_EQ(found->sameFrom, 8u);
    EXPECT_EQ(found->sameTo, 16u);
}

}  // namespace
