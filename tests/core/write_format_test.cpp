// Values and texts as the patch command writes them: every type in both byte
// orders against the bytes the machine itself stores for that value, the
// limits of each type, what does not fit, and texts in every encoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/values/track_text.h"
#include "core/edit/write_format.h"

namespace {

using quarnel::ByteOrder;
using quarnel::EncodeText;
using quarnel::EncodeValue;
using quarnel::NumberFormat;
using quarnel::TextEncoding;
using quarnel::TextFormat;
using quarnel::ValueType;

// The bytes of `value` as the machine stores it, turned to `order`: the
// reference each encoding is held to.
template <class T>
std::string Stored(T value, ByteOrder order)
{
    // Zero-filled to the size of T, then overwritten with the value's bytes exactly as the machine
    // holds them, padding-free for these integer and floating types.
    std::string bytes(sizeof(T), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
    const bool machineLittle = std::endian::native == std::endian::little;
    // Reversed only when the machine's order differs from the one asked for: a u16 0x1234 on a
    // little-endian machine is held as 34 12, and asking for Big turns it into 12 34.
    if (machineLittle != (order == ByteOrder::Little)) std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// One accepted input: the text the user types, the type it is written as, and a function giving
// the expected bytes for either byte order.
struct ValueCase {
    const char* text;
    ValueType type;
    std::string (*stored)(ByteOrder);  // the reference, as the machine stores the number
};

// The lambda captures nothing, so it converts to the plain function pointer in ValueCase; `value`
// sits inside it, so it is converted to T there, as in Stored<T>.
#define CASE(text, type, T, value)                                             \
    {                                                                          \
        text, ValueType::type, [](ByteOrder o) { return Stored<T>(value, o); } \
    }
// Each type at its limits, with hexadecimal and negative hexadecimal forms ("-0x80" is -128), and
// for floats the largest value and the smallest denormal.
const ValueCase kValueCases[] = {
    CASE("0", U8, std::uint8_t, 0),
    CASE("255", U8, std::uint8_t, 255),
    CASE("0xff", U8, std::uint8_t, 255),
    CASE("-128", S8, std::int8_t, -128),
    CASE("127", S8, std::int8_t, 127),
    CASE("-0x80", S8, std::int8_t, -128),
    CASE("65535", U16, std::uint16_t, 65535),
    CASE("0x1234", U16, std::uint16_t, 0x1234),
    CASE("-32768", S16, std::int16_t, -32768),
    CASE("32767", S16, std::int16_t, 32767),
    CASE("1200", U32, std::uint32_t, 1200),
    CASE("4294967295", U32, std::uint32_t, 4294967295u),
    CASE("-2147483648", S32, std::int32_t, std::numeric_limits<std::int32_t>::min()),
    CASE("-1", S32, std::int32_t, -1),
    CASE("18446744073709551615", U64, std::uint64_t, std::numeric_limits<std::uint64_t>::max()),
    CASE("0x0123456789abcdef", U64, std::uint64_t, 0x0123456789abcdefu),
    CASE("-9223372036854775808", S64, std::int64_t, std::numeric_limits<std::int64_t>::min()),
    CASE("9223372036854775807", S64, std::int64_t, std::numeric_limits<std::int64_t>::max()),
    CASE("1.5", F32, float, 1.5f),
    CASE("-0.1", F32, float, -0.1f),
    CASE("3.4028234663852886e38", F32, float, std::numeric_limits<float>::max()),
    CASE("1e-45", F32, float, std::numeric_limits<float>::denorm_min()),
    CASE("0", F32, float, 0.0f),
    CASE("2.5", F64, double, 2.5),
    CASE("-1e300", F64, double, -1e300),
    CASE("1.7976931348623157e308", F64, double, std::numeric_limits<double>::max()),
    CASE("4.9e-324", F64, double, std::numeric_limits<double>::denorm_min()),
};
#undef CASE

TEST(WriteFormat, EveryTypeInBothOrdersIsStoredAsTheMachineStoresTheNumber)
{
    for (const ValueCase& c : kValueCases) {
        for (const ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
            // Names the type, text and order, so a failing pair of the loops can be told apart.
            SCOPED_TRACE(std::string(quarnel::ValueTypeName(c.type)) + " " + c.text +
                         (order == ByteOrder::Big ? " big-endian" : " little-endian"));
            const quarnel::WriteFormat format = NumberFormat{c.type, order};
            // The first argument is the whole argument as typed, which error messages quote; the
            // second is the value text alone.
            const quarnel::EncodedValue encoded = EncodeValue(std::string("16=") + c.text, c.text, format);
            ASSERT_TRUE(encoded.Ok()) << encoded.error;
            EXPECT_EQ(encoded.bytes, c.stored(order));
            // Shown again from its bytes, as the patch prints the new value.
            const std::string shown = quarnel::ShowValue(encoded.bytes, format);
            // Round trip: the shown text must encode back to the same bytes. Bytes are compared,
            // not texts, so "0xff" may be shown in another form; the quoted argument is left empty
            // because no error is expected.
            EXPECT_EQ(EncodeValue("", shown, format).bytes, encoded.bytes) << shown;
        }
    }
}

// A number is a number, never a bit pattern, and must fit its type; the
// message quotes the argument and says why.
TEST(WriteFormat, AValueThatDoesNotFitItsTypeIsRefusedWithItsReason)
{
    struct Case {
        const char* text;
        ValueType type;
        const char* error;
    };
    // Each message starts with the quoted argument. Integer messages give the type's range, float
    // ones do not. "0xFF" is 255 and not s8's -1. "1e-50" is refused for f32 rather than written
    // as zero, while "1e-45" is taken in the table above.
    const Case cases[] = {
        {"256", ValueType::U8, "'0x10=256': '256' is out of range for u8 (0 to 255)"},
        {"-1", ValueType::U8, "'0x10=-1': '-1' is out of range for u8 (0 to 255)"},
        {"0xFF", ValueType::S8, "'0x10=0xFF': '0xFF' is out of range for s8 (-128 to 127)"},
        {"-129", ValueType::S8, "'0x10=-129': '-129' is out of range for s8 (-128 to 127)"},
        {"65536", ValueType::U16, "'0x10=65536': '65536' is out of range for u16 (0 to 65535)"},
        {"2147483648", ValueType::S32,
         "'0x10=2147483648': '2147483648' is out of range for s32 (-2147483648 to 2147483647)"},
        {"18446744073709551616", ValueType::U64,
         "'0x10=18446744073709551616': '18446744073709551616' is out of range for u64 (0 to "
         "18446744073709551615)"},
        {"3.5e38", ValueType::F32, "'0x10=3.5e38': '3.5e38' is out of range for f32"},
        {"1e-50", ValueType::F32, "'0x10=1e-50': '1e-50' is out of range for f32"},
        {"1e309", ValueType::F64, "'0x10=1e309': '1e309' is out of range for f64"},
        {"0x10", ValueType::F64, "'0x10=0x10': f64 takes decimal numbers, not hexadecimal"},
        {"inf", ValueType::F32, "'0x10=inf': 'inf' is not a decimal number"},
        {"12a", ValueType::U32, "'0x10=12a': '12a' is not a decimal or 0x hexadecimal number"},
        {"", ValueType::U32, "'0x10=': '' is not a decimal or 0x hexadecimal number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Only little-endian is tried here.
        const quarnel::EncodedValue encoded =
            EncodeValue(std::string("0x10=") + c.text, c.text, NumberFormat{c.type, ByteOrder::Little});
        EXPECT_FALSE(encoded.Ok());
        EXPECT_EQ(encoded.error, c.error);
        // A refused value gives no bytes at all, not a partial result.
        EXPECT_EQ(encoded.bytes, "");
    }
}

TEST(WriteFormat, TextsInEveryEncodingAreTheirBytesWithoutATerminator)
{
    struct Case {
        const char* utf8;
        TextEncoding encoding;
        std::string bytes;
    };
    // In cp932, あ is 82 A0, the halfwidth ｱ is the single byte B1, the fullwidth ～ is 81 60, and
    // the backslash stays one byte. 😀 (U+1F600) is the surrogate pair D83D DE00, each unit in the
    // order's byte order; the length is given because those strings hold NUL bytes.
    const Case cases[] = {
        {"Gold", TextEncoding::Cp932, "Gold"},
        {"Aあｱ～\\", TextEncoding::Cp932, "A\x82\xa0\xb1\x81\x60\\"},
        {"\xe2\x91\xa0", TextEncoding::Cp932, "\x87\x40"},  // ① of the NEC extension
        {"Aあ😀", TextEncoding::Utf8, "A\xe3\x81\x82\xf0\x9f\x98\x80"},
        {"Aあ😀", TextEncoding::Utf16Le, std::string("A\0\x42\x30\x3d\xd8\x00\xde", 8)},
        {"Aあ😀", TextEncoding::Utf16Be, std::string("\0A\x30\x42\xd8\x3d\xde\x00", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(quarnel::TextEncodingName(c.encoding)) + " " + c.utf8);
        const quarnel::WriteFormat format = TextFormat{c.encoding};
        const quarnel::EncodedValue encoded = EncodeValue(std::string("0=") + c.utf8, c.utf8, format);
        ASSERT_TRUE(encoded.Ok()) << encoded.error;
        EXPECT_EQ(encoded.bytes, c.bytes);
        // The shown form is the text back in UTF-8, inside double quotes.
        EXPECT_EQ(quarnel::ShowValue(encoded.bytes, format), std::string("\"") + c.utf8 + "\"");
    }
}

TEST(WriteFormat, ATextTheEncodingCannotHoldIsRefusedNamingTheCharacter)
{
    struct Case {
        const char* name;
        std::string utf8;
        TextEncoding encoding;
        std::string error;
    };
    // The error names the first character that cannot be held, with its code point. A "?" already
    // in the text is not mistaken for that character. Byte offsets count from 0: in "a\xff" the
    // bad byte is 1. ED A0 80 encodes a lone surrogate and C0 AF is overlong; both are refused at
    // their first byte. An empty text is refused in every encoding.
    const Case cases[] = {
        {"AccentInCp932", "caf\xc3\xa9", TextEncoding::Cp932,
         "'0=caf\xc3\xa9': cp932 cannot hold '\xc3\xa9' (U+00E9)"},
        {"EmojiInCp932", "A\xf0\x9f\x98\x80", TextEncoding::Cp932,
         "'0=A\xf0\x9f\x98\x80': cp932 cannot hold '\xf0\x9f\x98\x80' (U+1F600)"},
        {"QuestionMarkBeforeALackingOne", "?\xc3\xa9", TextEncoding::Cp932,
         "'0=?\xc3\xa9': cp932 cannot hold '\xc3\xa9' (U+00E9)"},
        {"NotUtf8", "a\xff", TextEncoding::Utf8, "'0=a\xff': the text is not UTF-8 (byte 1)"},
        {"Surrogate", "\xed\xa0\x80", TextEncoding::Utf16Le,
         "'0=\xed\xa0\x80': the text is not UTF-8 (byte 0)"},
        {"Overlong", "\xc0\xaf", TextEncoding::Cp932, "'0=\xc0\xaf': the text is not UTF-8 (byte 0)"},
        {"Empty", "", TextEncoding::Utf8, "'0=': the text is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the error and the empty bytes are checked; the error text alone shows the refusal.
        const quarnel::EncodedValue encoded = EncodeValue("0=" + c.utf8, c.utf8, TextFormat{c.encoding});
        EXPECT_EQ(encoded.error, c.error);
        EXPECT_EQ(encoded.bytes, "");
    }
    // A "?" typed by the user is no sign of a character lacking.
    EXPECT_EQ(EncodeText("a?b", TextEncoding::Cp932).bytes, "a?b");
}

// Old bytes shown as the value they were: what does not decode, and control
// characters, as "?", so a printed line stays one line.
TEST(WriteFormat, StoredBytesThatAreNoTextShowWithQuestionMarks)
{
    struct Case {
        std::string bytes;
        TextEncoding encoding;
        std::string shown;
    };
    // Each byte that cannot be decoded, and each control character, shows as one "?". In cp932,
    // the NUL and the newline become two "?" before あ. In UTF-8, FF and the cut-off E3 81 give
    // three. In the UTF-16 rows, the lone high surrogate D800 and the lone low surrogate DC00 each
    // give one.
    const Case cases[] = {
        {std::string("A\0\n\x82\xa0", 5), TextEncoding::Cp932, "\"A??\xe3\x81\x82\""},
        {"a\xff\xe3\x81", TextEncoding::Utf8, "\"a???\""},
        {std::string("\x00\xd8"
                     "A\0",
                     4),
         TextEncoding::Utf16Le, "\"?A\""},
        {std::string("\0A\xdc\x00", 4), TextEncoding::Utf16Be, "\"A?\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(quarnel::ShowValue(c.bytes, TextFormat{c.encoding}), c.shown);
    }
    // Raw bytes as lowercase two-digit hexadecimal, one space between them, with no trailing
    // space.
    EXPECT_EQ(quarnel::ShowBytes(std::string("\x4b\x04\0\xff", 4)), "4b 04 00 ff");
}

TEST(WriteFormat, EncodingsByTheirNames)
{
    // Every encoding's name parses back to that encoding.
    for (const TextEncoding encoding : quarnel::kTextEncodings)
        EXPECT_EQ(quarnel::ParseTextEncoding(quarnel::TextEncodingName(encoding)), encoding);
    // Names are lowercase: "utf-16le" is taken, "UTF-8" is not, and "sjis" is no other name for
    // cp932.
    EXPECT_EQ(quarnel::ParseTextEncoding("utf-16le"), TextEncoding::Utf16Le);
    EXPECT_FALSE(quarnel::ParseTextEncoding("UTF-8"));
    EXPECT_FALSE(quarnel::ParseTextEncoding("sjis"));
}

}  // namespace
