// CP932 and UTF-8 conversions: whole texts, texts that arrive in pieces cut
// anywhere, and every code against the system's own conversion (glibc's
// iconv on Linux, Windows' code page 932 there), which the one table both
// builds use must match but for the differences listed here.
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/base/cp932.h"

namespace quarnel {
namespace {

std::string Utf8Of(std::uint32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

#ifdef _WIN32
// Windows' strict conversion of one character: none where it has none.
std::optional<std::string> SystemToUtf8(const std::string& cp932)
{
    wchar_t wide[2];
    if (MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, cp932.data(), static_cast<int>(cp932.size()), wide,
                            2) != 1)
        return std::nullopt;
    return Utf8Of(static_cast<std::uint16_t>(wide[0]));
}

std::optional<std::string> SystemToCp932(std::uint32_t c)
{
    const wchar_t wide = static_cast<wchar_t>(c);
    char out[4];
    BOOL defaulted = FALSE;
    const int size = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, &wide, 1, out, 4, nullptr, &defaulted);
    if (size <= 0 || defaulted) return std::nullopt;
    return std::string(out, static_cast<std::size_t>(size));
}
#else
std::optional<std::string> Iconv(const char* to, const char* from, const std::string& text)
{
    // Opened once for all the codes, and closed at exit.
    struct Converters {
        std::map<std::string, iconv_t> open;
        ~Converters()
        {
            for (const auto& [name, converter] : open) iconv_close(converter);
        }
    };
    static Converters converters;
    iconv_t& cd = converters.open[std::string(to) + from];
    if (!cd) cd = iconv_open(to, from);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size(), outLeft = sizeof buffer;
    char* out = buffer;
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(out - buffer));
}

std::optional<std::string> SystemToUtf8(const std::string& cp932)
{
    return Iconv("UTF-8", "CP932", cp932);
}

std::optional<std::string> SystemToCp932(std::uint32_t c)
{
    return Iconv("CP932", "UTF-8", Utf8Of(c));
}
#endif

// Where Quarnel's table and the system's conversion differ, on purpose:
// characters by code point, with what Quarnel writes ("?" where the system
// writes a code), and bytes Quarnel reads as "?" where the system reads one.
struct Differences {
    std::map<std::uint32_t, std::string> written;
    std::map<std::string, std::string> read;
};

Differences ExpectedDifferences()
{
#ifdef _WIN32
    // Windows writes the JIS characters by other code points only, and has
    // single-byte codes for U+0080 and four private-use characters.
    return {{{0x00A2, "\x81\x91"},
             {0x00A3, "\x81\x92"},
             {0x00A5, "\\"},
             {0x00AC, "\x81\xca"},
             {0x2014, "\x81\x5c"},
             {0x2016, "\x81\x61"},
             {0x203E, "~"},
             {0x2212, "\x81\x7c"},
             {0x301C, "\x81\x60"},
             {0x0080, "?"},
             {0xF8F0, "?"},
             {0xF8F1, "?"},
             {0xF8F2, "?"},
             {0xF8F3, "?"}},
            {{"\x80", "?"}}};
#else
    // glibc's CP932 is the same table.
    return {};
#endif
}

TEST(Cp932, EveryCodeReadsAsTheSystemReadsItButForTheListedDifferences)
{
    const Differences differences = ExpectedDifferences();
    int compared = 0;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        const bool doubleByte = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
        for (int trail = doubleByte ? 0x40 : -1; trail <= (doubleByte ? 0xFC : -1); ++trail) {
            if (trail == 0x7F) continue;
            std::string code(1, static_cast<char>(lead));
            if (trail >= 0) code += static_cast<char>(trail);
            SCOPED_TRACE(::testing::Message() << std::hex << "code " << lead << " " << trail);
            const auto different = differences.read.find(code);
            const std::string expected =
                different != differences.read.end() ? different->second : SystemToUtf8(code).value_or("?");
            EXPECT_EQ(Cp932ToUtf8(code), expected);
            ++compared;
        }
    }
    EXPECT_EQ(compared, 60 * 188 + 68);
}

TEST(Cp932, EveryCharacterIsWrittenAsTheSystemWritesItButForTheListedDifferences)
{
    const Differences differences = ExpectedDifferences();
    int written = 0;
    for (std::uint32_t c = 0x80; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        SCOPED_TRACE(::testing::Message() << "U+" << std::hex << c);
        const auto different = differences.written.find(c);
        const std::string expected =
            different != differences.written.end() ? different->second : SystemToCp932(c).value_or("?");
        const std::string cp932 = Utf8ToCp932(Utf8Of(c));
        EXPECT_EQ(cp932, expected);
        if (cp932 != "?") ++written;
    }
    EXPECT_EQ(written, 9278) << "the characters CP932 has, and the nine JIS names";
}

// The characters Japanese text on Linux and on Windows names differently are
// written as the JIS code they are, and read back as Windows names them; the
// bytes that are no character of CP932 text read as "?".
TEST(Cp932, DisputedCharactersAndBytes)
{
    struct Case {
        const char* name;
        std::string utf8, cp932, readBack;
    };
    const Case cases[] = {
        {"WaveDash", "〜", "\x81\x60", "～"},
        {"FullwidthTilde", "～", "\x81\x60", "～"},
        {"MinusSign", "−", "\x81\x7c", "－"},
        {"EmDash", "—", "\x81\x5c", "―"},
        {"DoubleVerticalLine", "‖", "\x81\x61", "∥"},
        {"Cent", "¢", "\x81\x91", "￠"},
        {"Pound", "£", "\x81\x92", "￡"},
        {"Not", "¬", "\x81\xca", "￢"},
        {"Yen", "¥", "\\", "\\"},
        {"Overline", "‾", "~", "~"},
        {"NecAndIbmRomanNumeralOne", "Ⅰ", "\x87\x54", "Ⅰ"},
        {"IbmSmallRomanNumeralOne", "ⅰ", "\xfa\x40", "ⅰ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932);
        if (!c.readBack.empty()) {
            EXPECT_EQ(Cp932ToUtf8(c.cp932), c.readBack);
        }
    }
    EXPECT_EQ(Cp932ToUtf8("\xee\xef"), "ⅰ") << "NEC-selected IBM row reads as the character";
    EXPECT_EQ(Cp932ToUtf8("\x80.\xa0.\xfd.\xfe.\xff"), "?.?.?.?.?");
    EXPECT_EQ(Utf8ToCp932("\xc2\x80.\xef\xa3\xb0"), "?.?") << "U+0080 and U+F8F0";
}

TEST(Cp932, ConvertsBothWaysAndMarksWhatCannotBe)
{
    EXPECT_EQ(Cp932ToUtf8("\x83\x74\x83\x40\x83\x43\x83\x8b \xb1 a\\b"), "ファイル ｱ a\\b");
    EXPECT_EQ(Utf8ToCp932("ファイル ｱ a\\b～"), "\x83\x74\x83\x40\x83\x43\x83\x8b \xb1 a\\b\x81\x60");
    EXPECT_EQ(Cp932ToUtf8("a\x83"), "a?") << "a lead byte at the end";
}

// One "?" for a character CP932 lacks, and one for each byte that is no
// UTF-8: what follows such a byte is kept.
TEST(Cp932, EachByteThatIsNoUtf8BecomesOneQuestionMark)
{
    struct Case {
        const char* name;
        std::string utf8, cp932;
    };
    const Case cases[] = {
        {"LoneLatin1Byte", "caf\xe9_report.bin", "caf?_report.bin"},
        {"LeadByteBeforeAscii", "a\xe3z", "a?z"},
        {"CutAtTheEnd", "a\xe3\x81", "a??"},
        {"ContinuationAlone", "\x80\xbfx", "??x"},
        {"Overlong", "\xc0\xaf.", "??."},
        {"Surrogate", "\xed\xa0\x80!",
         "??"
         "?!"},
        {"BeyondUnicode", "\xf4\x90\x80\x80", "????"},
        {"CharacterCp932Lacks", "\xc3\xbc.bin", "?.bin"},
        {"ValidAroundInvalid", "\xe3\x83\x87\xff\xe3\x83\x87", "\x83\x66?\x83\x66"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932);
    }
    EXPECT_EQ(Cp932ToUtf8("\x83\x20x"), "? x") << "a lead byte before a byte that cannot follow it";
}

// Every cut of a text into two pieces, and a cut after every byte, give
// what converting it whole gives: two-byte characters cut in two included.
TEST(Cp932, StreamConvertsPiecesAsTheWhole)
{
    const std::string text = "\x83\x74\x83\x40 x\x82\xa0\x82\xa0\xb1\x82\xa0\r\n\x8f\x49";
    const std::string whole = Cp932ToUtf8(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(cut);
        Cp932ToUtf8Stream stream;
        std::string out = stream.Convert(std::string_view(text).substr(0, cut));
        out += stream.Convert(std::string_view(text).substr(cut));
        out += stream.Finish();
        EXPECT_EQ(out, whole);
    }
    Cp932ToUtf8Stream stream;
    std::string out;
    for (char byte : text) out += stream.Convert(std::string_view(&byte, 1));
    out += stream.Finish();
    EXPECT_EQ(out, whole);
    EXPECT_EQ(Cp932ToUtf8Stream().Convert("\x82") + "", "") << "held back, not yet a '?'";
}

}  // namespace
}  // namespace quarnel
