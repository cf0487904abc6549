// CP932 and UTF-8 conversions: whole texts, and texts that arrive in pieces
// cut anywhere.
#include <gtest/gtest.h>

#include <string>

#include "core/base/cp932.h"

namespace quarnel {
namespace {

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
