// The value types' names, sizes and byte orders, and the conditions' texts:
// what is read from each accepted text, the reason given for each refused
// one, and the canonical text read back.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/values/track_condition.h"
#include "core/values/track_query.h"
#include "core/values/track_text.h"
#include "core/values/track_value.h"

namespace quarnel {
namespace {

// Each name in the list must parse, print back exactly as written, and report its byte size. The
// second loop shows that parsing is exact: no case folding, no trimming of spaces or a trailing
// newline, and no near-miss or longer names.
TEST(TrackValue, TypeNamesAreExactlyTheTenLowerCaseNames)
{
    // Each pair is a type name and the byte count ValueSize must report for it. Both float types
    // share sizes with the integers of the same width.
    const std::pair<const char*, std::size_t> names[] = {{"u8", 1},  {"s8", 1},  {"u16", 2}, {"s16", 2},
                                                         {"u32", 4}, {"s32", 4}, {"u64", 8}, {"s64", 8},
                                                         {"f32", 4}, {"f64", 8}};
    for (const auto& [name, size] : names) {
        // ParseValueType returns an empty optional on refusal, so a refused name has to be caught
        // before it is dereferenced below.
        const std::optional<ValueType> type = ParseValueType(name);
        ASSERT_TRUE(type.has_value()) << name;
        EXPECT_EQ(ValueTypeName(*type), name);
        EXPECT_EQ(ValueSize(*type), size) << name;
    }
    // The refused names cover an empty text, upper case, leading and trailing whitespace, a bare
    // prefix, a name of another style, and widths the type set does not have.
    for (const char* wrong : {"", "U8", "u8 ", " u8", "u", "i32", "f16", "u128", "float", "u8\n"})
        EXPECT_FALSE(ParseValueType(wrong).has_value()) << wrong;
}

TEST(TrackValue, ReadsAndStoresEitherByteOrderAtAnyAddress)
{
    // An odd address: reading may not assume alignment.
    const std::uint8_t bytes[] = {0xee, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    // Every read starts at bytes[1], so the leading 0xee guard byte must never show up in a
    // result. For example, U16 Little takes 01 then 02 and yields 0x0201.
    const std::uint8_t* p = bytes + 1;
    EXPECT_EQ(ReadValueBits(p, ValueType::U8, ByteOrder::Big), 0x01u);
    EXPECT_EQ(ReadValueBits(p, ValueType::U16, ByteOrder::Little), 0x0201u);
    EXPECT_EQ(ReadValueBits(p, ValueType::U16, ByteOrder::Big), 0x0102u);
    // ReadValueBits returns raw bits for every type. Signedness is applied separately by
    // SignedValue, and float meaning by FloatValue.
    EXPECT_EQ(ReadValueBits(p, ValueType::S32, ByteOrder::Little), 0x04030201u);
    // An F32 read gives the four bytes' bit pattern in the chosen order, not a converted number.
    EXPECT_EQ(ReadValueBits(p, ValueType::F32, ByteOrder::Big), 0x01020304u);
    // Eight-byte reads reach bytes[8], the last element of the array, so the array is sized to
    // exactly fit the widest type at an offset of one.
    EXPECT_EQ(ReadValueBits(p, ValueType::U64, ByteOrder::Little), 0x0807060504030201u);
    EXPECT_EQ(ReadValueBits(p, ValueType::F64, ByteOrder::Big), 0x0102030405060708u);

    // The buffer is zeroed and the store starts at offset 1. The comparison below then proves that
    // a U32 store writes exactly four bytes and leaves both neighbours at zero.
    std::uint8_t stored[9] = {};
    StoreValueBits(stored + 1, ValueType::U32, ByteOrder::Big, 0x0a0b0c0d);
    EXPECT_EQ(std::vector<std::uint8_t>(stored, stored + 6),
              (std::vector<std::uint8_t>{0, 0x0a, 0x0b, 0x0c, 0x0d, 0}));
    // Little order puts the low byte 0xef first. Only stored[1] and stored[2] change; the 0x0c and
    // 0x0d from the previous store stay behind them.
    StoreValueBits(stored + 1, ValueType::U16, ByteOrder::Little, 0xbeef);
    EXPECT_EQ(stored[1], 0xef);
    EXPECT_EQ(stored[2], 0xbe);
}

TEST(TrackValue, SignedAndFloatValuesOfBits)
{
    // SignedValue reads the low bits of the type's width as two's complement. For S8, 0xff is -1
    // and 0x80 is -128, while U8 passes 0xff through as 255.
    EXPECT_EQ(SignedValue(ValueType::S8, 0xff), -1);
    EXPECT_EQ(SignedValue(ValueType::S8, 0x80), -128);
    EXPECT_EQ(SignedValue(ValueType::S16, 0x7fff), 32767);
    // The LL suffix keeps the expected value a 64-bit integer, so the comparison matches the
    // signed 64-bit result without int conversion.
    EXPECT_EQ(SignedValue(ValueType::S32, 0x80000000u), -2147483648LL);
    EXPECT_EQ(SignedValue(ValueType::S64, 0x8000000000000000u), INT64_MIN);
    EXPECT_EQ(SignedValue(ValueType::U8, 0xff), 255);
    // FloatValue reinterprets the bits as an IEEE float of the type's width. Exact equality is
    // safe here because 3.5 and -2.25 are exactly representable.
    EXPECT_EQ(FloatValue(ValueType::F32, 0x40600000u), 3.5);
    EXPECT_EQ(FloatValue(ValueType::F64, 0xc002000000000000u), -2.25);
}

// One accepted condition: what ParseCondition must read from a text for a given type, and the
// canonical text ConditionText must write for it.
struct Accepted {
    ValueType type;
    const char* text;
    ConditionKind kind;
    // low and high carry value bits in the type's own width, not sign-extended: s8 -128 is 0x80
    // and -5 is 0xfb. Fields a kind does not use stay 0. amount is an unsigned count for integers,
    // but an f64 bit pattern for float types.
    std::uint64_t low, high, amount;
    const char* canonical;
    // The first-snapshot flag is handed to ParseCondition. It defaults to false so that relative
    // kinds, which the first snapshot refuses, need not set it.
    bool isFirst = false;
};

// Each text is parsed, its fields checked, and then written back. The canonical text is parsed
// once more and must give an equal condition, so ConditionText and ParseCondition round-trip for
// every case.
TEST(TrackCondition, ReadsEveryFormAndWritesItBack)
{
    using K = ConditionKind;
    // Integer canonical text drops hex, leading zeros and a negative zero ("=-0" becomes "=0").
    // f32 keeps "=-0", since its sign bit 0x80000000 differs from zero. A leading '-' on an amount
    // marks a decrease, not a sign: u8 "-0x10" is DecreasedBy 16. Amounts are limited by byte
    // width, not by signed range, so s8 accepts "+255" and s32 accepts an amount of 0xffffffff.
    // f64 "=4.9406564584124654e-324" reads as bits 1 and writes back as the shorter "5e-324",
    // which the second parse reads back to the same bits.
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
        // isFirst decides whether ==, !=, >, <, +K and -K are allowed; every case using them
        // leaves it false.
        const ConditionParse parse = ParseCondition(c.text, c.type, c.isFirst);
        ASSERT_TRUE(parse.Ok()) << parse.error;
        EXPECT_EQ(parse.condition.kind, c.kind);
        EXPECT_EQ(parse.condition.low, c.low);
        EXPECT_EQ(parse.condition.high, c.high);
        EXPECT_EQ(parse.condition.amount, c.amount);
        // The canonical text is compared as a whole string, so spelling details such as the
        // exponent form "e+38" are part of what is checked.
        EXPECT_EQ(ConditionText(parse.condition, c.type), c.canonical);
        // The reread uses the same type and flag, so a canonical text that only parsed under
        // different settings would fail here.
        const ConditionParse again = ParseCondition(c.canonical, c.type, c.isFirst);
        EXPECT_TRUE(again.Ok() && again.condition == parse.condition)
            << "the canonical text reads back the same";
    }
}

// One refused condition and the exact one-line message expected for it. isFirst is true only for
// the relative kinds, whose refusal depends on it.
struct Refused {
    ValueType type;
    const char* text;
    const char* error;
    bool isFirst = false;
};

// Each message names the whole input in quotes, then the part at fault in quotes. The exceptions
// are the empty input and whole-condition faults such as a reversed range or a zero amount.
TEST(TrackCondition, RefusesWithAOneLineReason)
{
    // Integer numbers take no spaces, no '+' sign, no fraction and no bare "0x". A number too long
    // for 64 bits is still reported as out of range for the type. A range splits at its first
    // "..", so "1..2..3" fails on the end "2..3". Integer amounts must be at least 1, but float
    // amounts must be greater than 0, so f64 "-0.0" is refused. Floats refuse hex (including
    // "0x1p3"), inf and nan, and refuse values too small to hold, such as 1e-50 for f32, as out of
    // range. The last case shows a newline replaced by '?' in both quoted parts.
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
        // Every refusal here happens inside ParseCondition itself, with no query involved.
        const ConditionParse parse = ParseCondition(c.text, c.type, c.isFirst);
        EXPECT_FALSE(parse.Ok());
        EXPECT_EQ(parse.error, c.error);
        // A failed parse must leave the condition equal to a default TrackCondition, so callers
        // cannot act on fields filled in before the error was found.
        EXPECT_TRUE(parse.condition == TrackCondition{}) << "nothing half-read is left";
    }
}

// 24-bit values: three bytes in either order, the signed one sign-extended.
TEST(TrackValue, TwentyFourBitValues)
{
    // The 24-bit types parse by name like the others; ValueSize gives 3 and S24 counts as signed.
    ASSERT_EQ(ParseValueType("u24"), ValueType::U24);
    ASSERT_EQ(ParseValueType("s24"), ValueType::S24);
    EXPECT_EQ(ValueSize(ValueType::U24), 3u);
    EXPECT_TRUE(IsSignedType(ValueType::S24));
    // The three value bytes 01 02 83 sit between two 0xee guard bytes, so a read of four bytes
    // would change both results below.
    const std::uint8_t bytes[] = {0xee, 0x01, 0x02, 0x83, 0xee};
    EXPECT_EQ(ReadValueBits(bytes + 1, ValueType::U24, ByteOrder::Little), 0x830201u);
    EXPECT_EQ(ReadValueBits(bytes + 1, ValueType::U24, ByteOrder::Big), 0x010283u);
    // 0x830201 has bit 23 set, so S24 sign-extends it: 8585729 - 16777216 = -8191487.
    EXPECT_EQ(SignedValue(ValueType::S24, 0x830201u), 0x830201 - 0x1000000);
    std::uint8_t stored[5] = {};
    // Big order writes ff ff fe into exactly three bytes. The zeroed bytes on either side prove
    // that no fourth byte is touched.
    StoreValueBits(stored + 1, ValueType::S24, ByteOrder::Big, 0xfffffe);
    EXPECT_EQ(std::vector<std::uint8_t>(stored, stored + 5),
              (std::vector<std::uint8_t>{0, 0xff, 0xff, 0xfe, 0}));
    // -8388608 is -2^23, the s24 minimum, and is stored as the 24-bit pattern 0x800000, with no
    // bits above bit 23.
    const ConditionParse parse = ParseCondition("=-8388608", ValueType::S24, true);
    ASSERT_TRUE(parse.Ok()) << parse.error;
    EXPECT_EQ(parse.condition.low, 0x800000u);
    // 16777216 is 2^24, one past the u24 maximum of 16777215.
    EXPECT_EQ(ParseCondition("=16777216", ValueType::U24, true).error,
              "'=16777216': '16777216' is out of range for u24 (0 to 16777215)");
    // The s24 amount range is 1 to 16777215, the same as u24, because amounts are limited by width
    // and not by sign.
    EXPECT_EQ(ParseCondition("+16777216", ValueType::S24, false).error,
              "'+16777216': the amount is out of range for s24 (1 to 16777215)");
}

// "@k" after a relative kind names the snapshot to compare with; it must be
// one before the condition's own, and comes back in the canonical text.
TEST(TrackCondition, ReferencesNameAnEarlierSnapshot)
{
    // Each case pairs a text with the 0-based index of the snapshot it belongs to. The expected
    // reference is 0-based, while "@k" in the text counts from 1, so "==@1" gives reference 0.
    struct Case {
        const char* text;
        std::size_t snapshot;  // the condition's own, from 0
        std::optional<std::uint32_t> reference;
        const char* canonical;
    };
    // "!=@2" at index 4 refers to index 1, which need not be the previous one. "==@001" reads
    // leading zeros and writes back "@1". Plain "==" has no reference at all.
    const Case accepted[] = {
        {"==@1", 1, 0, "==@1"},        {"!=@2", 4, 1, "!=@2"},   {">@1", 2, 0, ">@1"},
        {"<@3", 3, 2, "<@3"},          {"+5@2", 2, 1, "+5@2"},   {"-0x10@1", 5, 0, "-16@1"},
        {"==", 3, std::nullopt, "=="}, {"==@001", 2, 0, "==@1"},
    };
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.text);
        const ConditionParse parse = ParseSnapshotCondition(c.text, ValueType::U16, c.snapshot);
        ASSERT_TRUE(parse.Ok()) << parse.error;
        EXPECT_EQ(parse.condition.reference, c.reference);
        EXPECT_EQ(ConditionText(parse.condition, ValueType::U16), c.canonical);
        // ReferenceOf falls back to the previous snapshot when no "@k" was given; for example,
        // "==" at index 3 gives 2.
        EXPECT_EQ(ReferenceOf(parse.condition, c.snapshot), c.reference ? *c.reference : c.snapshot - 1);
    }
    // Refusals also carry a fault code and detail, the token at fault. detail is empty when no
    // single token is to blame, as with an "@" after a non-relative kind or an unknown form.
    struct Refused {
        const char* text;
        std::size_t snapshot;
        ConditionFault fault;
        const char* detail;
        const char* error;
    };
    // The allowed range in the message is 1 to the condition's own 0-based index: index 1 allows
    // only @1, and index 2 allows @1 to @2. Index 0 has no earlier snapshot at all. "@0", a
    // missing number, a sign and an over-long number are BadReference rather than LaterReference.
    // A zero amount is refused even when a valid reference follows it.
    const Refused refused[] = {
        {"==@2", 1, ConditionFault::LaterReference, "2", "'==@2': @2 must name an earlier snapshot (1 to 1)"},
        {"+1@9", 2, ConditionFault::LaterReference, "9", "'+1@9': @9 must name an earlier snapshot (1 to 2)"},
        {"==@1", 0, ConditionFault::LaterReference, "1",
         "'==@1': @1 must name an earlier snapshot, and the first snapshot has none"},
        {"<@0", 1, ConditionFault::BadReference, "0",
         "'<@0': '@' takes the number of an earlier snapshot (1 is the first)"},
        {"<@", 1, ConditionFault::BadReference, "",
         "'<@': '@' takes the number of an earlier snapshot (1 is the first)"},
        {"<@-1", 1, ConditionFault::BadReference, "-1",
         "'<@-1': '@' takes the number of an earlier snapshot (1 is the first)"},
        {"<@99999999999", 1, ConditionFault::BadReference, "99999999999",
         "'<@99999999999': '@' takes the number of an earlier snapshot (1 is the first)"},
        {"=5@1", 1, ConditionFault::ReferenceNotRelative, "",
         "'=5@1': only ==, !=, >, <, +K and -K compare with another snapshot"},
        {"*@1", 1, ConditionFault::ReferenceNotRelative, "",
         "'*@1': only ==, !=, >, <, +K and -K compare with another snapshot"},
        {"@1", 1, ConditionFault::Unknown, "",
         "'@1': unknown condition; expected *, =V, V..W, ==, !=, >, <, +K or -K"},
        {"+0@1", 1, ConditionFault::AmountZero, "0", "'+0@1': the amount must be at least 1"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.text);
        const ConditionParse parse = ParseSnapshotCondition(c.text, ValueType::U16, c.snapshot);
        EXPECT_EQ(parse.error, c.error);
        EXPECT_EQ(parse.fault, c.fault);
        EXPECT_EQ(parse.detail, c.detail);
        // As with plain conditions, a refused snapshot condition leaves no partly filled fields
        // behind.
        EXPECT_TRUE(parse.condition == TrackCondition{}) << "nothing half-read is left";
    }
    // Where the condition's place is not known, only that k names a snapshot;
    // the query then refuses a reference that is not before its condition.
    const ConditionParse later = ParseCondition("==@5", ValueType::U8, false);
    ASSERT_TRUE(later.Ok());
    TrackQuery query;
    // The condition sits at index 1, which the message calls snapshot 2. "@5" names snapshot 5,
    // which is not before it, so the query is refused.
    query.conditions = {TrackCondition{}, later.condition};
    EXPECT_EQ(TrackQueryError(query),
              "snapshot 2's condition compares with snapshot 5, which is not before it");
}

// Texts: stored as the encoding stores them, decoded to show with "?" for
// what does not decode and for characters that would break a line or turn
// it around.
TEST(TrackText, EncodesAndDecodesEachEncoding)
{
    // Each case gives text in UTF-8, and either the bytes EncodeText must produce or nullopt when
    // it must fail.
    struct Case {
        TextEncoding encoding;
        const char* utf8;
        std::optional<std::string> stored;
    };
    // Little order writes each UTF-16 unit's low byte first and big order the reverse. The emoji
    // needs a surrogate pair, four bytes. A literal '?' encodes as itself, so it is not confused
    // with a replacement. An incomplete UTF-8 input is refused even when UTF-8 is the target.
    const Case encoded[] = {
        {TextEncoding::Cp932, "ﾎﾟｰｼｮﾝ", std::string("\xce\xdf\xb0\xbc\xae\xdd")},
        {TextEncoding::Cp932, "ポーション", std::string("\x83\x7c\x81\x5b\x83\x56\x83\x87\x83\x93")},
        {TextEncoding::Cp932, "a?b", std::string("a?b")},
        {TextEncoding::Cp932, "\xc3\xa9", std::nullopt},  // é: CP932 lacks it
        {TextEncoding::Utf8, "\xc3\xa9", std::string("\xc3\xa9")},
        {TextEncoding::Utf8, "\xc3", std::nullopt},  // no UTF-8
        {TextEncoding::Utf16Le, "Aあ", std::string("A\0\x42\x30", 4)},
        {TextEncoding::Utf16Be, "Aあ", std::string("\0A\x30\x42", 4)},
        {TextEncoding::Utf16Le, "\xf0\x9f\x98\x80", std::string("\x3d\xd8\x00\xde", 4)},  // 😀, a pair
    };
    for (const Case& c : encoded) {
        SCOPED_TRACE(::testing::Message() << TextEncodingName(c.encoding) << " " << c.utf8);
        const EncodedText made = EncodeText(c.utf8, c.encoding);
        // Ok() must match whether bytes were expected, and the bytes are compared only on success.
        EXPECT_EQ(made.Ok(), c.stored.has_value()) << made.error;
        if (c.stored) EXPECT_EQ(made.bytes, *c.stored);
    }
    struct Decoded {
        TextEncoding encoding;
        std::string stored;
        const char* shown;
    };
    // Each byte or unit that cannot be shown becomes one '?'. This covers a newline, DEL, a lead
    // byte cut off at the end, bytes outside CP932, a stray 0xff, a right-to-left override, a C1
    // control, a lone high surrogate followed by a proper pair, a line separator, and an odd
    // trailing byte.
    const Decoded decoded[] = {
        {TextEncoding::Cp932, "\x83\x7c\x81\x5b", "ポー"},
        {TextEncoding::Cp932, "a\nb\x7f", "a?b?"},
        {TextEncoding::Cp932, "\x83", "?"},       // a lead byte at the end
        {TextEncoding::Cp932, "\xa0\xfd", "??"},  // no CP932
        {TextEncoding::Utf8, "a\xc3\xa9\xff", "aé?"},
        {TextEncoding::Utf8,
         "\xe2\x80\xae"
         "ab",
         "?ab"},                                  // a right-to-left override
        {TextEncoding::Utf8, "\xc2\x85x", "?x"},  // a control character of C1
        {TextEncoding::Utf16Le, std::string("A\0\0\xd8\x3d\xd8\x00\xde", 8), "A?😀"},
        {TextEncoding::Utf16Be, std::string("\0A\x20\x28\0", 5), "A??"},  // a line separator, half a unit
    };
    for (const Decoded& c : decoded) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(DecodeText(c.stored, c.encoding), c.shown);
    }
    // Every listed encoding's name parses back to it. Other spellings of the same encodings are
    // refused, so names must match exactly.
    for (const TextEncoding encoding : kTextEncodings)
        EXPECT_EQ(ParseTextEncoding(TextEncodingName(encoding)), encoding);
    EXPECT_FALSE(ParseTextEncoding("UTF-8").has_value());
    EXPECT_FALSE(ParseTextEncoding("shift_jis").has_value());
}

// A text search's conditions: "=" and the text between the first and the
// last double quote, stored in the encoding; *, == and != with their @k.
TEST(TrackCondition, TextConditions)
{
    // The text is whatever lies between the first and the last double quote, so the inner quotes
    // are kept. The nine characters take 18 bytes in UTF-16LE, with no terminator added.
    const ConditionParse name = ParseTextCondition("=\"say \"hi\"\"", TextEncoding::Utf16Le, 0);
    ASSERT_TRUE(name.Ok()) << name.error;
    EXPECT_EQ(name.condition.text, std::string("s\0a\0y\0 \0\"\0h\0i\0\"\0", 16));
    // Written back, the inner quotes are not escaped; reading again takes the first and last quote
    // as before.
    EXPECT_EQ(TextConditionText(name.condition, TextEncoding::Utf16Le), "=\"say \"hi\"\"");
    // At index 2, "@1" names index 0, an earlier snapshot, so the text condition is accepted with
    // kind Changed.
    const ConditionParse back = ParseTextCondition("!=@1", TextEncoding::Cp932, 2);
    ASSERT_TRUE(back.Ok());
    EXPECT_EQ(back.condition.kind, ConditionKind::Changed);
    EXPECT_EQ(TextConditionText(back.condition, TextEncoding::Cp932), "!=@1");

    struct Refused {
        const char* text;
        std::size_t snapshot;
        ConditionFault fault;
        const char* error;
    };
    // The closing quote must end the text, so "=\"ab\"c" is refused as unquoted. An empty text is
    // refused, and so is a character CP932 lacks, with a message that names the encoding. ">" and
    // ranges are refused with NotForText even though number searches take them. A relative form at
    // index 0 and an "@k" after "=" fail as they do for numbers.
    const Refused refused[] = {
        {"=abc", 0, ConditionFault::TextNotQuoted,
         "'=abc': a text is written between double quotes: =\"...\""},
        {"=\"abc", 0, ConditionFault::TextNotQuoted,
         "'=\"abc': a text is written between double quotes: =\"...\""},
        {"=\"ab\"c", 0, ConditionFault::TextNotQuoted,
         "'=\"ab\"c': a text is written between double quotes: =\"...\""},
        {"=\"\"", 0, ConditionFault::TextEmpty, "'=\"\"': the text is empty"},
        {"=\"\xc3\xa9\"", 0, ConditionFault::TextNotStored,
         "'=\"\xc3\xa9\"': cp932 cannot store every character of the text"},
        {">", 1, ConditionFault::NotForText, "'>': a text search takes only *, =\"...\", == and !="},
        {"1..2", 0, ConditionFault::NotForText, "'1..2': a text search takes only *, =\"...\", == and !="},
        {"==", 0, ConditionFault::RelativeFirst,
         "'==': compares with the previous snapshot, and the first snapshot has none"},
        {"=\"a\"@1", 1, ConditionFault::ReferenceNotRelative,
         "'=\"a\"@1': only ==, !=, >, <, +K and -K compare with another snapshot"},
        {"", 0, ConditionFault::Empty, "empty condition; expected *, =\"...\", == or !="},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.text);
        // Every refusal is read with CP932, which is why the unstorable-character message names
        // cp932.
        const ConditionParse parse = ParseTextCondition(c.text, TextEncoding::Cp932, c.snapshot);
        EXPECT_EQ(parse.error, c.error);
        EXPECT_EQ(parse.fault, c.fault);
    }
    // With two UTF-16LE bytes per 'a', kMaxTextBytes / 2 letters stay within kMaxTextBytes and are
    // accepted. One letter more goes past it and gives TextTooLong, so the limit applies to stored
    // bytes, not characters.
    const std::string longest = "=\"" + std::string(kMaxTextBytes / 2, 'a') + "\"";
    EXPECT_TRUE(ParseTextCondition(longest, TextEncoding::Utf16Le, 0).Ok());
    EXPECT_EQ(
        ParseTextCondition("=\"" + std::string(kMaxTextBytes / 2 + 1, 'a') + "\"", TextEncoding::Utf16Le, 0)
            .fault,
        ConditionFault::TextTooLong);
}

// Conditions read for every type: a type is left out at the first
// condition naming a number it cannot hold, with why.
TEST(TrackQuery, EveryTypeLeavesOutTheTypesThatCannotHoldTheNumbers)
{
    // Each case reads its texts in order; left lists the types that are left out, and fault is the
    // reason for the first of them.
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        std::vector<ValueType> left;  // in kValueTypes' order
        ConditionFault fault;         // of the first left out
    };
    using V = ValueType;
    // "=1200" drops u8 and s8, while "<" drops nothing. "-5..5" drops every unsigned type, u24
    // included. "=3.5" drops every integer as NotANumber. "+300" drops the one-byte types by
    // amount. "=0x10" drops both floats. "=1e39" drops the integers and f32, leaving only f64, and
    // the first dropped (u8) fails to read it as an integer at all.
    const Case cases[] = {
        {"1200 and the bytes", {"=1200", "<"}, {V::U8, V::S8}, ConditionFault::OutOfRange},
        {"a negative number and unsigned types",
         {"-5..5"},
         {V::U8, V::U16, V::U24, V::U32, V::U64},
         ConditionFault::OutOfRange},
        {"a fraction and the integers",
         {"*", "=3.5"},
         {V::U8, V::S8, V::U16, V::S16, V::U24, V::S24, V::U32, V::S32, V::U64, V::S64},
         ConditionFault::NotANumber},
        {"a difference beyond a type's changes",
         {"*", "+300"},
         {V::U8, V::S8},
         ConditionFault::AmountOutOfRange},
        {"hexadecimal and the floats", {"=0x10"}, {V::F32, V::F64}, ConditionFault::Hexadecimal},
        {"a number too large for a float too",
         {"=1e39"},
         {V::U8, V::S8, V::U16, V::S16, V::U24, V::S24, V::U32, V::S32, V::U64, V::S64, V::F32},
         ConditionFault::NotANumber},
        {"nothing to leave out", {"*", "!=", "==@1"}, {}, ConditionFault::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackQuery query;
        query.subject = TrackSubject::EveryType;
        // Reading succeeds while at least one type remains; the types dropped are recorded instead
        // of refused.
        const ConditionsRead read = ReadConditions(query, c.texts);
        ASSERT_TRUE(read.Ok()) << read.error;
        std::vector<ValueType> left;
        for (const LeftOutType& out : query.leftOut) left.push_back(out.type);
        EXPECT_EQ(left, c.left);
        if (!query.leftOut.empty()) {
            EXPECT_EQ(query.leftOut.front().fault, c.fault);
        }
        // Each type ends up in exactly one of types and leftOut.
        EXPECT_EQ(query.types.size() + query.leftOut.size(), std::size(kValueTypes));
        // conditionTexts keeps the texts as given, not their canonical forms.
        EXPECT_EQ(query.conditionTexts, c.texts);
        EXPECT_EQ(TrackQueryError(query), "");
    }
    // Both orders of each type wider than a byte, one-byte types once.
    TrackQuery query;
    query.subject = TrackSubject::EveryType;
    ASSERT_TRUE(ReadConditions(query, std::vector<std::string>{"*"}).Ok());
    const std::vector<ValueVariant> variants = SearchedVariants(query);
    // There are 12 types (11 dropped plus f64 in one case above), and both one-byte types appear
    // once while the other ten appear twice: 2 + 10 x 2 = 22. Each type's little variant comes
    // before its big one.
    ASSERT_EQ(variants.size(), 22u);
    EXPECT_EQ(variants[0], (ValueVariant{V::U8, ByteOrder::Little}));
    EXPECT_EQ(variants[2], (ValueVariant{V::U16, ByteOrder::Little}));
    EXPECT_EQ(variants[3], (ValueVariant{V::U16, ByteOrder::Big}));
    // Limiting the search to big order gives one variant per type, 12 in all.
    query.orders = ByteOrders::Big;
    EXPECT_EQ(SearchedVariants(query).size(), 12u);
}

// What the companion and the window refuse when the conditions do not read
// together, and for a text, their length.
TEST(TrackQuery, ConditionsThatDoNotGoTogether)
{
    // Each case gives the query fault expected, the 0-based index of the condition where reading
    // stopped, and the message.
    struct Case {
        const char* name;
        TrackSubject subject;
        std::vector<std::string> texts;
        QueryFault fault;
        std::size_t snapshot;
        const char* error;
    };
    // When no type reads a condition, the error is the integer-form message for that condition.
    // When each type is dropped by some condition but none by all, NoTypeHoldsAll is given, with
    // index 0. A text search needs an "=" text, and the texts must agree in byte length; the
    // message lists each "=" text with its length. The one-type error shows that a default query's
    // type is u8.
    const Case cases[] = {
        {"no type reads it",
         TrackSubject::EveryType,
         {"*", "=abc"},
         QueryFault::Condition,
         1,
         "'=abc': 'abc' is not a decimal or 0x hexadecimal number"},
        {"no type holds every number",
         TrackSubject::EveryType,
         {"=3.5", "=0x10"},
         QueryFault::NoTypeHoldsAll,
         0,
         "no type can hold every number the conditions name"},
        {"a relative first",
         TrackSubject::EveryType,
         {">"},
         QueryFault::Condition,
         0,
         "'>': compares with the previous snapshot, and the first snapshot has none"},
        {"a text without =",
         TrackSubject::Text,
         {"*", "=="},
         QueryFault::NoText,
         0,
         "a text search needs at least one =\"...\" condition: it gives the length to look for"},
        {"texts of different lengths",
         TrackSubject::Text,
         {"=\"ab\"", "*", "=\"abc\""},
         QueryFault::TextLengthsDiffer,
         0,
         "the texts differ in length in cp932: =\"ab\" (2 bytes) =\"abc\" (3 bytes)"},
        {"one type",
         TrackSubject::OneType,
         {"=1", "=256"},
         QueryFault::Condition,
         1,
         "'=256': '256' is out of range for u8 (0 to 255)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackQuery query;
        query.subject = c.subject;
        const ConditionsRead read = ReadConditions(query, c.texts);
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(read.queryFault, c.fault);
        EXPECT_EQ(read.snapshot, c.snapshot);
        // On any failure the query keeps no conditions, so SnapshotCount stays 0.
        EXPECT_EQ(SnapshotCount(query), 0u) << "nothing half-read is left";
    }
    // Texts that differ in characters but not in bytes are searched.
    TrackQuery query;
    query.subject = TrackSubject::Text;
    // The two texts have different characters and different character counts, but each takes six
    // bytes in CP932, the encoding a default text query uses.
    ASSERT_TRUE(
        ReadConditions(query, std::vector<std::string>{"=\"ﾎﾟｰｼｮﾝ\"", "=\"ab\xe3\x81\x82\xe3\x81\x84\""})
            .Ok());
    // TextLength gives the byte length shared by every "=" text, here 6.
    EXPECT_EQ(TextLength(query), 6u);
}

}  // namespace
}  // namespace quarnel
