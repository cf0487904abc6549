// The value types' names, sizes and byte orders, and the conditions' texts:
// what is read from each accepted text, the reason given for each refused
// one, and the canonical text read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/values/track_condition.h"
#include "core/values/track_value.h"

namespace quarnel {
namespace {

TEST(TrackValue, TypeNamesAreExactlyTheTenLowerCaseNames)
{
    const std::pair<const char*, std::size_t> names[] = {{"u8", 1},  {"s8", 1},  {"u16", 2}, {"s16", 2},
                                                         {"u32", 4}, {"s32", 4}, {"u64", 8}, {"s64", 8},
                                                         {"f32", 4}, {"f64", 8}};
    for (const auto& [name, size] : names) {
        const std::optional<ValueType> type = ParseValueType(name);
        ASSERT_TRUE(type.has_value()) << name;
        EXPECT_EQ(ValueTypeName(*type), name);
        EXPECT_EQ(ValueSize(*type), size) << name;
    }
    for (const char* wrong : {"", "U8", "u8 ", " u8", "u", "i32", "f16", "u128", "float", "u8\n"})
        EXPECT_FALSE(ParseValueType(wrong).has_value()) << wrong;
}

TEST(TrackValue, ReadsAndStoresEitherByteOrderAtAnyAddress)
{
    // An odd address: reading may not assume alignment.
    const std::uint8_t bytes[] = {0xee, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    const std::uint8_t* p = bytes + 1;
    EXPECT_EQ(ReadValueBits(p, ValueType::U8, ByteOrder::Big), 0x01u);
    EXPECT_EQ(ReadValueBits(p, ValueType::U16, ByteOrder::Little), 0x0201u);
    EXPECT_EQ(ReadValueBits(p, ValueType::U16, ByteOrder::Big), 0x0102u);
    EXPECT_EQ(ReadValueBits(p, ValueType::S32, ByteOrder::Little), 0x04030201u);
    EXPECT_EQ(ReadValueBits(p, ValueType::F32, ByteOrder::Big), 0x01020304u);
    EXPECT_EQ(ReadValueBits(p, ValueType::U64, ByteOrder::Little), 0x0807060504030201u);
    EXPECT_EQ(ReadValueBits(p, ValueType::F64, ByteOrder::Big), 0x0102030405060708u);

    std::uint8_t stored[9] = {};
    StoreValueBits(stored + 1, ValueType::U32, ByteOrder::Big, 0x0a0b0c0d);
    EXPECT_EQ(std::vector<std::uint8_t>(stored, stored + 6),
              (std::vector<std::uint8_t>{0, 0x0a, 0x0b, 0x0c, 0x0d, 0}));
    StoreValueBits(stored + 1, ValueType::U16, ByteOrder::Little, 0xbeef);
    EXPECT_EQ(stored[1], 0xef);
    EXPECT_EQ(stored[2], 0xbe);
}

TEST(TrackValue, SignedAndFloatValuesOfBits)
{
    EXPECT_EQ(SignedValue(ValueType::S8, 0xff), -1);
    EXPECT_EQ(SignedValue(ValueType::S8, 0x80), -128);
    EXPECT_EQ(SignedValue(ValueType::S16, 0x7fff), 32767);
    EXPECT_EQ(SignedValue(ValueType::S32, 0x80000000u), -2147483648LL);
    EXPECT_EQ(SignedValue(ValueType::S64, 0x8000000000000000u), INT64_MIN);
    EXPECT_EQ(SignedValue(ValueType::U8, 0xff), 255);
    EXPECT_EQ(FloatValue(ValueType::F32, 0x40600000u), 3.5);
    EXPECT_EQ(FloatValue(ValueType::F64, 0xc002000000000000u), -2.25);
}

struct Accepted {
    ValueType type;
    const char* text;
    ConditionKind kind;
    std::uint64_t low, high, amount;
    const char* canonical;
    bool isFirst = false;
};

TEST(TrackCondition, ReadsEveryFormAndWritesItBack)
{
    using K = ConditionKind;
    const Accepted cases[] = {
        {ValueType::U8, "*", K::Any, 0, 0, 0, "*", true},
        {ValueType::U8, "=255", K::Equal, 0xff, 0, 0, "=255", true},
        {ValueType::U8, "=0xfF", K::Equal, 0xff, 0, 0, "=255", true},
        {ValueType::U8, "=0X0a", K::Equal, 0x0a, 0, 0, "=10", true},
        {ValueType::U8, "=007", K::Equal, 7, 0, 0, "=7", true},
        {ValueType::U8, "=-0", K::Equal, 0, 0, 0, "=0", true},
        {ValueType::U8, "3..5", K::Range, 3, 5, 0, "3..5", true},
        {ValueType::U8, "4..4", K::Range, 4, 4, 0, "4..4", true},
        {ValueType::U8, "==", K::Unchanged, 0, 0, 0, "=="},
        {ValueType::U8, "!=", K::Changed, 0, 0, 0, "!="},
        {ValueType::U8, ">", K::Increased, 0, 0, 0, ">"},
        {ValueType::U8, "<", K::Decreased, 0, 0, 0, "<"},
        {ValueType::U8, "+1", K::IncreasedBy, 0, 0, 1, "+1"},
        {ValueType::U8, "+255", K::IncreasedBy, 0, 0, 255, "+255"},
        {ValueType::U8, "-0x10", K::DecreasedBy, 0, 0, 16, "-16"},
        {ValueType::S8, "=-128", K::Equal, 0x80, 0, 0, "=-128", true},
        {ValueType::S8, "=-0x80", K::Equal, 0x80, 0, 0, "=-128", true},
        {ValueType::S8, "=127", K::Equal, 0x7f, 0, 0, "=127", true},
        {ValueType::S8, "-128..127", K::Range, 0x80, 0x7f, 0, "-128..127", true},
        {ValueType::S8, "-5..-5", K::Range, 0xfb, 0xfb, 0, "-5..-5", true},
        {ValueType::S8, "+255", K::IncreasedBy, 0, 0, 255, "+255"},
        {ValueType::S16, "=-32768", K::Equal, 0x8000, 0, 0, "=-32768", true},
        {ValueType::U16, "=65535", K::Equal, 0xffff, 0, 0, "=65535", true},
        {ValueType::U32, "=1200", K::Equal, 1200, 0, 0, "=1200", true},
        {ValueType::U32, "=0x4b0", K::Equal, 1200, 0, 0, "=1200", true},
        {ValueType::S32, "=-1", K::Equal, 0xffffffff, 0, 0, "=-1", true},
        {ValueType::S32, "-4294967295", K::DecreasedBy, 0, 0, 0xffffffff, "-4294967295"},
        {ValueType::U64, "=18446744073709551615", K::Equal, ~0ull, 0, 0, "=18446744073709551615", true},
        {ValueType::U64, "=0xFFFFFFFFFFFFFFFF", K::Equal, ~0ull, 0, 0, "=18446744073709551615", true},
        {ValueType::U64, "+18446744073709551615", K::IncreasedBy, 0, 0, ~0ull, "+18446744073709551615"},
        {ValueType::S64, "=-9223372036854775808", K::Equal, 1ull << 63, 0, 0, "=-9223372036854775808", true},
        {ValueType::S64, "=9223372036854775807", K::Equal, ~0ull >> 1, 0, 0, "=9223372036854775807", true},
        {ValueType::S64, "-18446744073709551615", K::DecreasedBy, 0, 0, ~0ull, "-18446744073709551615"},
        // f32 numbers are rounded to f32 (0.1 is 3dcccccd), K stays a double
        // (0.1 is 3fb999999999999a).
        {ValueType::F32, "=3.5", K::Equal, 0x40600000, 0, 0, "=3.5", true},
        {ValueType::F32, "=0.1", K::Equal, 0x3dcccccd, 0, 0, "=0.1", true},
        {ValueType::F32, "=-0", K::Equal, 0x80000000, 0, 0, "=-0", true},
        {ValueType::F32, "=.5", K::Equal, 0x3f000000, 0, 0, "=0.5", true},
        {ValueType::F32, "=5.", K::Equal, 0x40a00000, 0, 0, "=5", true},
        {ValueType::F32, "=2.5e1", K::Equal, 0x41c80000, 0, 0, "=25", true},
        {ValueType::F32, "=3.4028235e38", K::Equal, 0x7f7fffff, 0, 0, "=3.4028235e+38", true},
        {ValueType::F32, "-1..2", K::Range, 0xbf800000, 0x40000000, 0, "-1..2", true},
        {ValueType::F32, "+0.1", K::IncreasedBy, 0, 0, 0x3fb999999999999a, "+0.1"},
        {ValueType::F64, "=0.1", K::Equal, 0x3fb999999999999a, 0, 0, "=0.1", true},
        {ValueType::F64, "=4.9406564584124654e-324", K::Equal, 1, 0, 0, "=5e-324", true},
        {ValueType::F64, "-1e300", K::DecreasedBy, 0, 0, 0x7e37e43c8800759c, "-1e+300"},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(::testing::Message() << ValueTypeName(c.type) << " " << c.text);
        const ConditionParse parse = ParseCondition(c.text, c.type, c.isFirst);
        ASSERT_TRUE(parse.Ok()) << parse.error;
        EXPECT_EQ(parse.condition.kind, c.kind);
        EXPECT_EQ(parse.condition.low, c.low);
        EXPECT_EQ(parse.condition.high, c.high);
        EXPECT_EQ(parse.condition.amount, c.amount);
        EXPECT_EQ(ConditionText(parse.condition, c.type), c.canonical);
        const ConditionParse again = ParseCondition(c.canonical, c.type, c.isFirst);
        EXPECT_TRUE(again.Ok() && again.condition == parse.condition)
            << "the canonical text reads back the same";
    }
}

struct Refused {
    ValueType type;
    const char* text;
    const char* error;
    bool isFirst = false;
};

TEST(TrackCondition, RefusesWithAOneLineReason)
{
    const Refused cases[] = {
        {ValueType::U8, "", "empty condition; expected *, =V, V..W, ==, !=, >, <, +K or -K"},
        {ValueType::U8, "5", "'5': unknown condition; expected *, =V, V..W, ==, !=, >, <, +K or -K"},
        {ValueType::U8, "= 5", "'= 5': ' 5' is not a decimal or 0x hexadecimal number"},
        {ValueType::U8, "=5 ", "'=5 ': '5 ' is not a decimal or 0x hexadecimal number"},
        {ValueType::U8, "=+5", "'=+5': '+5' is not a decimal or 0x hexadecimal number"},
        {ValueType::U8, "=12x", "'=12x': '12x' is not a decimal or 0x hexadecimal number"},
        {ValueType::U8, "=", "'=': '' is not a decimal or 0x hexadecimal number"},
        {ValueType::U8, "=0x", "'=0x': '0x' is not a decimal or 0x hexadecimal number"},
        {ValueType::U8, "=1.5", "'=1.5': '1.5' is not a decimal or 0x hexadecimal number"},
        {ValueType::U8, "=256", "'=256': '256' is out of range for u8 (0 to 255)"},
        {ValueType::U8, "=0x100", "'=0x100': '0x100' is out of range for u8 (0 to 255)"},
        {ValueType::U8, "=-1", "'=-1': '-1' is out of range for u8 (0 to 255)"},
        {ValueType::U8, "=99999999999999999999",
         "'=99999999999999999999': '99999999999999999999' is out of range for u8 (0 to 255)"},
        {ValueType::S8, "=0x80", "'=0x80': '0x80' is out of range for s8 (-128 to 127)"},
        {ValueType::S8, "=-129", "'=-129': '-129' is out of range for s8 (-128 to 127)"},
        {ValueType::S16, "0..32768", "'0..32768': '32768' is out of range for s16 (-32768 to 32767)"},
        {ValueType::U64, "=18446744073709551616",
         "'=18446744073709551616': '18446744073709551616' is out of range for u64 (0 to "
         "18446744073709551615)"},
        {ValueType::S64, "=-9223372036854775809",
         "'=-9223372036854775809': '-9223372036854775809' is out of range for s64 (-9223372036854775808 to "
         "9223372036854775807)"},
        {ValueType::U8, "5..3", "'5..3': the start is greater than the end"},
        {ValueType::S8, "-1..-2", "'-1..-2': the start is greater than the end"},
        {ValueType::U8, "..3", "'..3': '' is not a decimal or 0x hexadecimal number"},
        {ValueType::U8, "1..2..3", "'1..2..3': '2..3' is not a decimal or 0x hexadecimal number"},
        {ValueType::U8, "+0", "'+0': the amount must be at least 1"},
        {ValueType::U8, "-0x0", "'-0x0': the amount must be at least 1"},
        {ValueType::U8, "+256", "'+256': the amount is out of range for u8 (1 to 255)"},
        {ValueType::S8, "-256", "'-256': the amount is out of range for s8 (1 to 255)"},
        {ValueType::U64, "+18446744073709551616",
         "'+18446744073709551616': the amount is out of range for u64 (1 to 18446744073709551615)"},
        {ValueType::U8, "+-5", "'+-5': '-5' is not a decimal or 0x hexadecimal number"},
        {ValueType::U8, "--5", "'--5': '-5' is not a decimal or 0x hexadecimal number"},
        {ValueType::U8, "+", "'+': '' is not a decimal or 0x hexadecimal number"},
        {ValueType::U8, "==", "'==': compares with the previous snapshot, and the first snapshot has none",
         true},
        {ValueType::U8, "!=", "'!=': compares with the previous snapshot, and the first snapshot has none",
         true},
        {ValueType::U8, ">", "'>': compares with the previous snapshot, and the first snapshot has none",
         true},
        {ValueType::U8, "<", "'<': compares with the previous snapshot, and the first snapshot has none",
         true},
        {ValueType::U8, "+1", "'+1': compares with the previous snapshot, and the first snapshot has none",
         true},
        {ValueType::U8, "-5", "'-5': compares with the previous snapshot, and the first snapshot has none",
         true},
        {ValueType::F32, "=0x10", "'=0x10': f32 takes decimal numbers, not hexadecimal"},
        {ValueType::F64, "+0x1p3", "'+0x1p3': f64 takes decimal numbers, not hexadecimal"},
        {ValueType::F32, "=inf", "'=inf': 'inf' is not a decimal number"},
        {ValueType::F32, "=-inf", "'=-inf': '-inf' is not a decimal number"},
        {ValueType::F64, "=nan", "'=nan': 'nan' is not a decimal number"},
        {ValueType::F64, "=1e", "'=1e': '1e' is not a decimal number"},
        {ValueType::F64, "=1,5", "'=1,5': '1,5' is not a decimal number"},
        {ValueType::F32, "=1e39", "'=1e39': '1e39' is out of range for f32"},
        {ValueType::F32, "=-1e39", "'=-1e39': '-1e39' is out of range for f32"},
        {ValueType::F32, "=1e-50", "'=1e-50': '1e-50' is out of range for f32"},
        {ValueType::F64, "=1e309", "'=1e309': '1e309' is out of range for f64"},
        {ValueType::F64, "=1e-400", "'=1e-400': '1e-400' is out of range for f64"},
        {ValueType::F32, "+1e39", "'+1e39': '1e39' is out of range for f32"},
        {ValueType::F32, "2.5..-1", "'2.5..-1': the start is greater than the end"},
        {ValueType::F32, "+0", "'+0': the amount must be greater than 0"},
        {ValueType::F64, "-0.0", "'-0.0': the amount must be greater than 0"},
        {ValueType::F64, "+-1", "'+-1': '-1' is not a decimal number"},
        // Control characters never break the message's one line.
        {ValueType::U8, "=1\n2", "'=1?2': '1?2' is not a decimal or 0x hexadecimal number"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(::testing::Message() << ValueTypeName(c.type) << " " << c.text);
        const ConditionParse parse = ParseCondition(c.text, c.type, c.isFirst);
        EXPECT_FALSE(parse.Ok());
        EXPECT_EQ(parse.error, c.error);
        EXPECT_TRUE(parse.condition == TrackCondition{}) << "nothing half-read is left";
    }
}

}  // namespace
}  // namespace quarnel
