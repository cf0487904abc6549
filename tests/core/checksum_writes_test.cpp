// Checksums a patch keeps right: worked out over the patched bytes across
// read pieces, several in an order where each sees the one it covers, the
// problems that refuse a plan, and a stop while they are worked out.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/checksum/checksum_state.h"
#include "core/edit/checksum_writes.h"
#include "tests/support/test_support.h"

namespace quarnel {
namespace {

using testing::ReadFile;
using testing::TempDir;

// Parses the rule text; on a parse failure it records a non-fatal failure with the parser's
// message and returns a default rule, so the test runs on.
ChecksumRule Rule(const char* text)
{
    std::string error;
    const std::optional<ChecksumRule> rule = ParseRule(text, error);
    EXPECT_TRUE(rule) << error;
    return rule.value_or(ChecksumRule{});
}

std::string Counting(std::size_t size)
{
    std::string bytes(size, '\0');
    // The i / 251 term shifts the pattern every 251 bytes, so the bytes do not repeat every 256 as
    // i * 7 alone would.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

std::uint32_t Of(ChecksumAlgorithm algorithm, const std::string& bytes, std::size_t begin, std::size_t end)
{
    // Checksums the half-open range [begin, end) of the string's bytes.
    return ChecksumOf(algorithm, {reinterpret_cast<const std::uint8_t*>(bytes.data()) + begin, end - begin});
}

TEST(ChecksumWrites, WorkedOutOverThePatchedBytesEachSeeingTheOneItCovers)
{
    TempDir dir;
    // Three pieces of a MiB and a bit: the value and the inner field lie in
    // different pieces from the outer one.
    const std::string bytes = Counting((std::size_t{3} << 20) + 77);
    const std::string path = dir.Write("save.dat", bytes);
    PatchSource source;
    ASSERT_FALSE(source.Open(path));
    PatchPlan plan{{{(std::size_t{1} << 20) - 2, "\x01\x02\x03\x04"}}};  // across the first piece's end
    // Ranges here are inclusive: 4..2097151 is [4, 2097152). The inner field at 2097152 lies
    // inside the crc32 range 4..end, so the inner value has to be written before the outer one is
    // worked out.
    const std::vector<ChecksumRule> rules = {Rule("crc16-kermit:be@2097152=4..2097151"),
                                             Rule("crc32:le@0=4..end")};
    ASSERT_FALSE(AppendChecksumWrites(source, plan, rules));
    // One value write and two checksum writes, with the inner checksum ahead of the outer one.
    ASSERT_EQ(plan.writes.size(), 3u);

    std::string patched = bytes;
    patched.replace((std::size_t{1} << 20) - 2, 4, "\x01\x02\x03\x04");
    const std::uint32_t inner = Of(ChecksumAlgorithm::Crc16Kermit, patched, 4, 2097152);
    // Big-endian, two bytes: the high byte comes first, so 0x1234 gives "\x12\x34".
    std::string innerBytes = {static_cast<char>(inner >> 8), static_cast<char>(inner)};
    EXPECT_EQ(plan.writes[1].offset, 2097152u);
    EXPECT_EQ(plan.writes[1].bytes, innerBytes);
    // The inner field goes into the copy before the outer checksum is worked out, because the
    // outer range covers offset 2097152.
    patched.replace(2097152, 2, innerBytes);
    const std::uint32_t outer = Of(ChecksumAlgorithm::Crc32, patched, 4, patched.size());
    EXPECT_EQ(plan.writes[2].offset, 0u);
    // Little-endian, four bytes: the low byte comes first.
    EXPECT_EQ(plan.writes[2].bytes,
              std::string({static_cast<char>(outer), static_cast<char>(outer >> 8),
                           static_cast<char>(outer >> 16), static_cast<char>(outer >> 24)}));

    // Saved: a copy with all three writes, which the rules then hold.
    PatchPlan again{{{(std::size_t{1} << 20) - 2, "\x01\x02\x03\x04"}}};
    const EditOutcome saved = SavePatchWithChecksums(source, again, rules, dir.File("out.dat"));
    ASSERT_TRUE(saved.Ok());
    PatchSource out;
    ASSERT_FALSE(out.Open(dir.File("out.dat")));
    for (const ChecksumRule& rule : rules) {
        std::uint32_t worked = 0;
        // With no pending writes, the checksum is worked out from the saved file's own bytes and
        // compared with what its field holds.
        ASSERT_FALSE(WorkOutChecksum(out, {}, rule, worked));
        std::string field;
        ASSERT_FALSE(out.Read(rule.offset, rule.FieldBytes(), field));
        EXPECT_EQ(
            ReadField(reinterpret_cast<const std::uint8_t*>(field.data()), rule.FieldBytes(), rule.bigEndian),
            worked)
            << FormatRule(rule);
    }
}

TEST(ChecksumWrites, ProblemsThatRefuseAPlan)
{
    const PatchPlan plan{{{10, "ab"}}};
    struct Case {
        std::vector<const char*> rules;
        const char* problem;
    };
    // In turn: the fields lie clear of the value and of each other; bytes 8..11 overlap the value
    // at 10..11; fields 20..23 and 22..23 overlap; a field at 30 lies inside 1..end; and a field
    // at 60..63 runs past a size of 62.
    const Case cases[] = {
        {{"sum8:le@0=1..9", "crc32:le@20=24..end"}, ""},
        {{"crc32:le@8=12..end"}, "'crc32:le@8=12..end''s field and a value at 10 write the same bytes"},
        {{"crc32:le@20=0..19", "sum16:le@22=0..9"},
         "'crc32:le@20=0..19' and 'sum16:le@22=0..9' write the same bytes"},
        {{"sum8:le@0=1..end", "sum8:le@30=31..39"},
         "'sum8:le@0=1..end' covers the field of 'sum8:le@30=31..39', which would change it: give "
         "'sum8:le@30=31..39' first"},
        {{"crc32:le@60=0..59"}, "'crc32:le@60=0..59': its field runs past the end (62 bytes)"},
    };
    for (const Case& c : cases) {
        std::vector<ChecksumRule> rules;
        for (const char* text : c.rules) rules.push_back(Rule(text));
        // The size 62 is passed as the file's length, and it is what "end" resolves to.
        EXPECT_EQ(ChecksumPlanProblem(rules, plan, 62), c.problem);
    }
}

TEST(ChecksumWrites, OrderPutsEachAfterTheOnesItCovers)
{
    const std::vector<ChecksumRule> given = {Rule("sum8:le@0=1..end"), Rule("xor8:le@30=31..39"),
                                             Rule("crc16-arc:le@40=42..49")};
    // The sum8 range 1..end covers the fields at 30 and 40, so it goes last. The other two fields
    // do not cover each other, and they keep their given order.
    const std::vector<ChecksumRule> ordered = OrderChecksums(given, 64);
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(FormatRule(ordered[0]), "xor8:le@30=31..39");
    EXPECT_EQ(FormatRule(ordered[1]), "crc16-arc:le@40=42..49");
    EXPECT_EQ(FormatRule(ordered[2]), "sum8:le@0=1..end");
    // Two that hold each other's fields cannot both be right.
    EXPECT_TRUE(OrderChecksums(std::vector{Rule("sum8:le@0=1..9"), Rule("sum8:le@5=0..4")}, 64).empty());
}

// Stops the work on the calls-th report and records the total from the last report it saw.
class StopAfter final : public SearchProgress {
public:
    explicit StopAfter(int calls) : m_calls(calls) {}
    bool Continue(const SearchProgressInfo& info) override
    {
        total = info.total;
        // With StopAfter(2), the first report returns true (1 > 0) and the second returns false.
        return --m_calls > 0;
    }
    std::uint64_t total = 0;

private:
    int m_calls;
};

TEST(ChecksumWrites, AStopWhileWorkingThemOutLeavesEveryFileAsItWas)
{
    TempDir dir;
    const std::string bytes = Counting((std::size_t{2} << 20) + 9);
    const std::string path = dir.Write("save.dat", bytes);
    const std::vector<ChecksumRule> rules = {Rule("crc32:le@0=4..end")};
    // The stop is tried both while writing a copy and while writing over the source itself.
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "copy");
        PatchSource source;
        ASSERT_FALSE(source.Open(path));
        PatchPlan plan{{{100, "x"}}};
        StopAfter stop(2);
        const EditOutcome outcome = SavePatchWithChecksums(
            source, plan, rules, inPlace ? std::nullopt : std::optional<std::string>(dir.File("out.dat")),
            &stop);
        EXPECT_EQ(outcome.end, EditEnd::Stopped);
        // The source is left as it was in either mode.
        EXPECT_TRUE(ReadFile(path) == bytes);
        // Only save.dat remains in the folder: no copy and no left-over file from the stopped
        // save.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
        // The reading of the range and the copies told as one piece of work.
        EXPECT_EQ(stop.total, (bytes.size() - 4) + bytes.size() * (inPlace ? 2 : 1));
    }
}

}  // namespace
}  // namespace quarnel
