// Verification copies: the values chosen (all different, none a candidate
// holds now, within the type), the user's values checked, candidates whose
// bytes overlap split over as few copies as can be, the table, the copies
// read back, and the offsets taken from a tracking CSV.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/edit/candidate_csv.h"
#include "core/edit/copy_names.h"
#include "core/edit/patch_source.h"
#include "core/edit/probe.h"
#include "core/values/track_format.h"
#include "tests/support/test_support.h"

namespace quarnel {
namespace {

using testing::ReadFile;
using testing::TempDir;

std::uint64_t F32(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}
std::uint64_t F64(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

// The chosen values as the numbers they are, for messages and comparisons.
std::vector<std::string> Texts(ValueType type, const std::vector<std::uint64_t>& values)
{
    std::vector<std::string> texts;
    for (const std::uint64_t value : values) texts.push_back(ValueText(type, value));
    return texts;
}

TEST(ProbeValues, FirstValuePlusOneTwoThreePassingOverWhatTheCandidatesHold)
{
    struct Case {
        const char* name;
        ValueType type;
        std::vector<std::uint64_t> held;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"AllTheSame", ValueType::U32, {1200, 1200, 1200}, {"1201", "1202", "1203"}},
        {"PassesHeldOnes", ValueType::U32, {1200, 1202, 1201, 7}, {"1203", "1204", "1205", "1206"}},
        {"DownPastTheLargest", ValueType::U8, {254, 254, 254}, {"255", "253", "252"}},
        {"SignedAtItsTop", ValueType::S8, {127, 126}, {"125", "124"}},
        {"SignedAcrossZero", ValueType::S16, {0xffff, 0xffff}, {"0", "1"}},
        {"U64AtItsTop", ValueType::U64, {~std::uint64_t{0}}, {"18446744073709551614"}},
        {"S64Largest",
         ValueType::S64,
         {0x7fffffffffffffff, 0x8000000000000000},
         {"9223372036854775806", "9223372036854775805"}},
        {"Float", ValueType::F32, {F32(1.5f), F32(2.5f)}, {"3.5", "4.5"}},
        {"ZeroAndMinusZeroAreOne", ValueType::F64, {F64(-1.0), F64(-0.0), F64(0.0)}, {"1", "2", "3"}},
        {"NanStartsFromZero", ValueType::F32, {F32(std::nanf("")), F32(1.0f)}, {"2", "3"}},
        {"LargeF32StepsByItsSpacing", ValueType::F32, {F32(1e30f)}, {"1.0000001e+30"}},
        {"LargestF32GoesDown", ValueType::F32, {F32(std::numeric_limits<float>::max())}, {"3.4028233e+38"}},
        {"LargestF64GoesDown",
         ValueType::F64,
         {F64(std::numeric_limits<double>::max())},
         {"1.7976931348623155e+308"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProbeValues chosen = ChooseProbeValues(c.type, c.held);
        ASSERT_TRUE(chosen.Ok()) << chosen.error;
        EXPECT_EQ(Texts(c.type, chosen.values), c.expected);
        EXPECT_EQ(CheckProbeValues(c.type, chosen.values, c.held), "") << "the values tell them apart";
    }
}

// However crowded the type, the values differ from each other and from
// every held one; a type with too few values left says so.
TEST(ProbeValues, AsManyDistinctValuesAsTheTypeHasLeft)
{
    std::vector<std::uint64_t> held(200, 250);
    for (std::uint64_t v = 0; v < 50; ++v) held[v] = v * 5;
    const ProbeValues many = ChooseProbeValues(ValueType::U8, held);
    ASSERT_TRUE(many.Ok()) << many.error;
    std::set<std::uint64_t> distinct(many.values.begin(), many.values.end());
    EXPECT_EQ(distinct.size(), held.size());
    for (const std::uint64_t value : many.values) {
        EXPECT_LE(value, 255u);
        EXPECT_EQ(std::count(held.begin(), held.end(), value), 0) << value;
    }
    // 256 - 1 held value leaves 255.
    EXPECT_TRUE(ChooseProbeValues(ValueType::S8, std::vector<std::uint64_t>(255, 0)).Ok());
    const ProbeValues tooMany = ChooseProbeValues(ValueType::S8, std::vector<std::uint64_t>(256, 0));
    EXPECT_EQ(tooMany.error,
              "s8 has too few values to give 256 candidates each its own, unlike what they hold now");
    // f32 past 2^24, where 1 no longer changes every value: still all different.
    const ProbeValues wide =
        ChooseProbeValues(ValueType::F32, std::vector<std::uint64_t>(1000, F32(16777215.0f)));
    ASSERT_TRUE(wide.Ok());
    std::set<float> floats;
    for (const std::uint64_t bits : wide.values)
        floats.insert(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    EXPECT_EQ(floats.size(), 1000u);
    EXPECT_EQ(floats.count(16777215.0f), 0u);
}

TEST(ProbeValues, TheUsersValuesMustTellTheCandidatesApart)
{
    const std::vector<std::uint64_t> held = {1200, 1200, 900};
    EXPECT_EQ(CheckProbeValues(ValueType::U32, std::vector<std::uint64_t>{1, 2, 3}, held), "");
    EXPECT_EQ(CheckProbeValues(ValueType::U32, std::vector<std::uint64_t>{1, 2}, held),
              "2 values for 3 candidates; give one value per candidate");
    EXPECT_EQ(CheckProbeValues(ValueType::U32, std::vector<std::uint64_t>{1, 2, 1}, held),
              "the value 1 is given twice; the copy could not tell its candidates apart");
    EXPECT_EQ(CheckProbeValues(ValueType::U32, std::vector<std::uint64_t>{1, 900, 3}, held),
              "a candidate holds 900 now; the copy could not tell it from one left as it was");
    EXPECT_EQ(CheckProbeValues(ValueType::F64, std::vector<std::uint64_t>{F64(0.0), F64(-0.0)},
                               std::vector<std::uint64_t>{F64(5), F64(6)}),
              "the value -0 is given twice; the copy could not tell its candidates apart");
}

// Split copies: no two values of a copy share a byte, and there are as many
// copies as the most candidates sharing one byte (no fewer can do).
TEST(ProbeSplit, OverlappingCandidatesGoToAsFewCopiesAsCanBe)
{
    struct Case {
        const char* name;
        std::vector<std::uint64_t> offsets;
        std::size_t size;
        std::size_t copies;
    };
    const Case cases[] = {
        {"Apart", {0, 4, 8, 100}, 4, 1},
        {"Adjacent", {8, 4, 0}, 4, 1},
        {"Pairs", {0, 2, 4, 6}, 4, 2},
        {"EveryOffset", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 4, 4},
        {"Chain", {0, 3, 6, 9}, 4, 2},
        {"OneByte", {5, 5 + 1}, 1, 1},
        {"Unordered", {9, 0, 7, 2, 5, 100, 1}, 8, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::size_t> copies = SplitOverlapping(c.offsets, c.size);
        ASSERT_EQ(copies.size(), c.offsets.size());
        EXPECT_EQ(*std::max_element(copies.begin(), copies.end()) + 1, c.copies);
        for (std::size_t i = 0; i < c.offsets.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                const bool share =
                    c.offsets[i] < c.offsets[j] + c.size && c.offsets[j] < c.offsets[i] + c.size;
                if (share) {
                    EXPECT_NE(copies[i], copies[j]) << c.offsets[i] << " and " << c.offsets[j];
                }
            }
        }
    }
}

// The copies read back: each candidate holds its value in its copy, stored
// as the machine stores a u16 (big-endian here), and every other byte is the
// source's; the table names the copy of each.
TEST(ProbeSave, TheCopiesHoldEachValueWhereTheTableSays)
{
    TempDir dir;
    std::string bytes(64, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0x40 + i);
    const std::string path = dir.Write("game.sav", bytes);
    const std::vector<std::uint64_t> offsets = {10, 11, 30, 62};  // 10 and 11 share a byte
    const std::vector<std::uint64_t> values = {1000, 1001, 1002, 1003};
    const std::string out = dir.File("game-probe.sav");
    const ProbePlan plan = PlanProbe(out, {ValueType::U16, ByteOrder::Big}, offsets, values);
    ASSERT_EQ(plan.copies.size(), 2u);
    EXPECT_EQ(plan.copies[0].path, out + ".1");
    EXPECT_EQ(plan.copies[1].path, out + ".2");
    const std::string table = ProbeTableCsv(plan.rows, ValueType::U16);
    EXPECT_EQ(table,
              "copy,value,offset\r\n"
              "game-probe.sav.1,1000,10\r\n"
              "game-probe.sav.2,1001,11\r\n"
              "game-probe.sav.1,1002,30\r\n"
              "game-probe.sav.1,1003,62\r\n");
    PatchSource source;
    ASSERT_FALSE(source.Open(path));
    const EditOutcome outcome = SaveProbe(source, plan, ProbeTableName(out), table);
    ASSERT_TRUE(outcome.Ok()) << outcome.error.message();
    EXPECT_EQ(ReadFile(out + ".probe.csv"), table);
    EXPECT_FALSE(std::filesystem::exists(out)) << "split copies leave no unnumbered one";

    for (const ProbeRow& row : plan.rows) {
        SCOPED_TRACE(row.offset);
        const std::string copy = ReadFile(dir.File(row.copy));
        ASSERT_EQ(copy.size(), bytes.size());
        const auto value = static_cast<std::uint16_t>(row.value);
        std::string stored(2, '\0');
        std::memcpy(stored.data(), &value, 2);
        if constexpr (std::endian::native == std::endian::little) std::reverse(stored.begin(), stored.end());
        EXPECT_EQ(copy.substr(row.offset, 2), stored);
    }
    // Apart from the values, each copy is the source.
    std::string expected1 = bytes, expected2 = bytes;
    for (const ProbeRow& row : plan.rows) {
        std::string& expected = row.copy == "game-probe.sav.1" ? expected1 : expected2;
        expected[row.offset] = static_cast<char>(row.value >> 8);
        expected[row.offset + 1] = static_cast<char>(row.value & 0xff);
    }
    EXPECT_EQ(ReadFile(out + ".1"), expected1);
    EXPECT_EQ(ReadFile(out + ".2"), expected2);

    // One copy when nothing overlaps; a name with a comma is quoted.
    const ProbePlan single =
        PlanProbe(dir.File("a,b.sav"), {ValueType::U8, ByteOrder::Little}, std::vector<std::uint64_t>{3, 4},
                  std::vector<std::uint64_t>{255, 254});
    ASSERT_EQ(single.copies.size(), 1u);
    EXPECT_EQ(single.copies[0].path, dir.File("a,b.sav"));
    EXPECT_EQ(ProbeTableCsv(single.rows, ValueType::U8, "\n"),
              "copy,value,offset\n\"a,b.sav\",255,3\n\"a,b.sav\",254,4\n");
}

// A table that cannot be written stops the probe before any copy is made.
TEST(ProbeSave, ATableThatCannotBeWrittenLeavesNoCopy)
{
    TempDir dir;
    const std::string path = dir.Write("game.sav", std::string(16, 'a'));
    const std::string out = dir.File("game-probe.sav");
    const ProbePlan plan = PlanProbe(out, {ValueType::U8, ByteOrder::Little}, std::vector<std::uint64_t>{1},
                                     std::vector<std::uint64_t>{9});
    PatchSource source;
    ASSERT_FALSE(source.Open(path));
    // A folder that is not there, and (where there is one) a device that is
    // always full, which takes the file but not its bytes.
    std::vector<std::string> tables = {dir.File("none/table.csv")};
#ifndef _WIN32
    tables.push_back("/dev/full");
#endif
    for (const std::string& table : tables) {
        SCOPED_TRACE(table);
        const EditOutcome outcome = SaveProbe(source, plan, table, "copy,value,offset\r\n");
        EXPECT_EQ(outcome.end, EditEnd::CannotSave);
        EXPECT_EQ(outcome.path, table);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST(CandidateCsv, OffsetsFromTheFirstColumnOfATrackingCsv)
{
    struct Case {
        const char* name;
        std::string csv;
        std::vector<std::uint64_t> offsets;
        std::string error;
    };
    const Case cases[] = {
        {"AsTrackWritesIt", "offset,a.sav,b.sav\r\n2612,1200,1150\r\n4608,1200,900\r\n", {2612, 4608}, ""},
        {"LfOnlyAndNoLastLineEnd", "offset,a\n1,2\n3,4", {1, 3}, ""},
        {"QuotedNamesWithCommasAndLineEnds", "offset,\"a,\r\nb.sav\",\"c\"\"d\"\r\n7,1,2\r\n", {7}, ""},
        {"HeaderOnly", "offset,a.sav\r\n", {}, ""},
        {"QuotedOffset", "offset\r\n\"12\"\r\n", {12}, ""},
        {"NoHeader", "2612,1200\r\n", {}, "not a tracking CSV: its first line does not start with offset"},
        {"Empty", "", {}, "not a tracking CSV: its first line does not start with offset"},
        {"NotAnOffset", "offset,a\r\n1,2\r\n0x10,3\r\n", {}, "line 3: '0x10' is not an offset"},
        {"LineCountedThroughQuotes", "offset,\"a\nb\"\n1,2\n-4,2\n", {}, "line 4: '-4' is not an offset"},
        {"OpenQuote", "offset,a\n1,\"2\n", {}, "line 2: a quoted field is not closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CandidateOffsets read = ReadCandidateCsv(c.csv);
        EXPECT_EQ(read.error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(read.offsets, c.offsets);
        }
    }
}

}  // namespace
}  // namespace quarnel
