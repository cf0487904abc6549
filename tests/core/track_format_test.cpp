// The texts of tracked values: decimal text and report columns at each type's
// limits, candidate lines, and CSV records with RFC 4180 quoting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/values/track_format.h"

namespace quarnel {
namespace {

struct ValueCase {
    ValueType type;
    std::uint64_t bits;
    const char* text;
    const char* column;
};

TEST(TrackFormat, ValuesAtEachTypesLimits)
{
    const ValueCase cases[] = {
        {ValueType::U8, 0, "0", "    0(0x0000)"},
        {ValueType::U8, 0xff, "255", "  255(0x00ff)"},
        {ValueType::S8, 0x80, "-128", " -128(0x0080)"},
        {ValueType::S8, 0xff, "-1", "   -1(0x00ff)"},
        {ValueType::S8, 0x7f, "127", "  127(0x007f)"},
        {ValueType::U16, 0xffff, "65535", "65535(0xffff)"},
        {ValueType::S16, 0x8000, "-32768", "-32768(0x8000)"},
        {ValueType::S16, 0x7fff, "32767", " 32767(0x7fff)"},
        {ValueType::U24, 0xffffff, "16777215", "16777215(0xffffff)"},
        {ValueType::U24, 5, "5", "       5(0x000005)"},
        {ValueType::S24, 0x800000, "-8388608", "-8388608(0x800000)"},
        {ValueType::S24, 0xffffff, "-1", "      -1(0xffffff)"},
        {ValueType::U32, 0, "0", "         0(0x00000000)"},
        {ValueType::U32, 0xffffffff, "4294967295", "4294967295(0xffffffff)"},
        {ValueType::S32, 0x80000000, "-2147483648", "-2147483648(0x80000000)"},
        {ValueType::S32, 0x7fffffff, "2147483647", " 2147483647(0x7fffffff)"},
        {ValueType::U64, 1200, "1200", "                1200(0x00000000000004b0)"},
        {ValueType::U64, ~0ull, "18446744073709551615", "18446744073709551615(0xffffffffffffffff)"},
        {ValueType::S64, 1ull << 63, "-9223372036854775808", "-9223372036854775808(0x8000000000000000)"},
        {ValueType::S64, ~0ull >> 1, "9223372036854775807", " 9223372036854775807(0x7fffffffffffffff)"},
        {ValueType::S64, ~0ull, "-1", "                  -1(0xffffffffffffffff)"},
        // f32: 3.5, the largest, one of the longest texts, -0, the smallest
        // subnormal, infinity, a NaN.
        {ValueType::F32, 0x40600000, "3.5", "            3.5"},
        {ValueType::F32, 0x7f7fffff, "3.4028235e+38", "  3.4028235e+38"},
        {ValueType::F32, 0x83aa242d, "-1.00000075e-36", "-1.00000075e-36"},
        {ValueType::F32, 0x80000000, "-0", "             -0"},
        {ValueType::F32, 0x00000001, "1e-45", "          1e-45"},
        {ValueType::F32, 0x7f800000, "inf", "            inf"},
        {ValueType::F32, 0x7fc00000, "nan", "            nan"},
        // f64: 0.1, the largest, the smallest normal negated (a longest text),
        // minus infinity.
        {ValueType::F64, 0x3fb999999999999a, "0.1", "                     0.1"},
        {ValueType::F64, 0x7fefffffffffffff, "1.7976931348623157e+308", " 1.7976931348623157e+308"},
        {ValueType::F64, 0x8010000000000000, "-2.2250738585072014e-308", "-2.2250738585072014e-308"},
        {ValueType::F64, 0xfff0000000000000, "-inf", "                    -inf"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << ValueTypeName(c.type) << " " << c.text);
        EXPECT_EQ(ValueText(c.type, c.bits), c.text);
        std::string column = "|";
        AppendValueColumn(column, c.type, c.bits);
        EXPECT_EQ(column, std::string("|").append(c.column));
        EXPECT_EQ(ValueColumnWidth(c.type), std::string(c.column).size());
    }
}

TEST(TrackFormat, CandidateLineIsTheOffsetColumnThenTheValues)
{
    std::string line;
    const std::uint64_t values[] = {1200, 1150, 1150};
    AppendCandidateLine(line, 70000, ValueType::U32, values);
    EXPECT_EQ(line, "70000(0x11170)|      1200(0x000004b0)       1150(0x0000047e)       1150(0x0000047e)");

    line.clear();
    const std::uint64_t one[] = {0xff};
    AppendCandidateLine(line, 16, ValueType::S8, one);
    EXPECT_EQ(line, "   16(0x0010)|   -1(0x00ff)");
}

// A search of every type names each line's type and order, and pads every
// value to the widest column of the types it searched, so that columns line
// up whatever the line's type.
TEST(TrackFormat, EveryTypesLinesNameTheTypeAndLineUp)
{
    const std::vector<ValueVariant> variants = {{ValueType::U8, ByteOrder::Little},
                                                {ValueType::U32, ByteOrder::Big},
                                                {ValueType::F32, ByteOrder::Little}};
    EXPECT_EQ(VariantValueWidth(variants), 22u);
    EXPECT_EQ(OrderName(variants[0]), "-");
    EXPECT_EQ(OrderName(variants[1]), "be");
    std::string line;
    const std::uint64_t bytes[] = {200, 150};
    AppendVariantCandidateLine(line, 3, variants[0], 22, bytes);
    EXPECT_EQ(line, "    3(0x0003)|u8  - |           200(0x00c8)            150(0x0096)");
    line.clear();
    const std::uint64_t wide[] = {1200, 1150};
    AppendVariantCandidateLine(line, 3, variants[1], 22, wide);
    EXPECT_EQ(line, "    3(0x0003)|u32 be|      1200(0x000004b0)       1150(0x0000047e)");
    line.clear();
    const std::uint64_t floats[] = {0x40600000, 0x40100000};
    AppendVariantCandidateLine(line, 70000, variants[2], 22, floats);
    EXPECT_EQ(line, "70000(0x11170)|f32 le|                   3.5                   2.25");

    std::string csv;
    AppendVariantCsvHeader(csv, std::vector<std::string>{"a,1", "b"});
    AppendVariantCsvRow(csv, 3, variants[0], bytes);
    AppendVariantCsvRow(csv, 3, variants[1], wide);
    EXPECT_EQ(csv, "offset,type,order,\"a,1\",b\r\n3,u8,-,200,150\r\n3,u32,be,1200,1150\r\n");
}

// A text search's lines show each text decoded, in CP932, left-aligned in a
// column as wide as the text's bytes (at least the header's); a byte that
// does not decode, a control character and one CP932 lacks show as "?".
TEST(TrackFormat, TextLinesAndRowsShowTheTextsDecoded)
{
    EXPECT_EQ(TextColumnWidth(4, 3), 9u);
    EXPECT_EQ(TextColumnWidth(12, 3), 12u);
    EXPECT_EQ(TextColumnWidth(4, 10), 10u);
    std::string line;
    // UTF-16LE "AB" and "A" then a lone high surrogate; then 3 snapshots.
    const std::string_view texts[] = {std::string_view("A\0B\0", 4), std::string_view("A\0\x00\xd8", 4),
                                      std::string_view("\n\0\xa9\0", 4)};
    AppendTextCandidateLine(line, 5, TextEncoding::Utf16Le, 9, texts);
    EXPECT_EQ(line, "    5(0x0005)|AB        A?        ??");

    std::string csv;
    AppendTextCsvRow(csv, 5, TextEncoding::Utf16Le, texts);
    EXPECT_EQ(csv, "5,AB,A?,?\xc2\xa9\r\n") << "UTF-8 in the CSV, which has ©";
}

TEST(TrackFormat, CsvQuotesOnlyFieldsThatNeedIt)
{
    const std::vector<std::string> names = {"save1.dat", "a,b.dat", "say \"hi\"", "two\nlines",
                                            "cr\r",      "",        "セーブ"};
    std::string csv;
    AppendCsvHeader(csv, names);
    EXPECT_EQ(csv, "offset,save1.dat,\"a,b.dat\",\"say \"\"hi\"\"\",\"two\nlines\",\"cr\r\",,セーブ\r\n");

    csv.clear();
    const std::uint64_t ints[] = {0xff, 0x7f};
    AppendCsvRow(csv, 4099, ValueType::S8, ints);
    const std::uint64_t floats[] = {0x40600000, 0x7fc00000, 0x3dcccccd};
    AppendCsvRow(csv, 18446744073709551615u, ValueType::F32, floats);
    const std::uint64_t wide[] = {~0ull};
    AppendCsvRow(csv, 0, ValueType::U64, wide);
    EXPECT_EQ(csv, "4099,-1,127\r\n18446744073709551615,3.5,nan,0.1\r\n0,18446744073709551615\r\n");
}

}  // namespace
}  // namespace quarnel
