// CP932 and UTF-8 conversions: whole texts, and texts that arrive in pieces
// cut anywhere.
#include <gtest/gtest.h>

#include <string>

#include "core/cp932.h"

namespace quarnel {
namespace {

TEST(Cp932, ConvertsBothWaysAndMarksWhatCannotBe)
{
    EXPECT_EQ(Cp932ToUtf8("\x83\x74\x83\x40\x83\x43\x83\x8b \xb1 a\\b"), "ファイル ｱ a\\b");
    EXPECT_EQ(Utf8ToCp932("ファイル ｱ a\\b～"), "\x83\x74\x83\x40\x83\x43\x83\x8b \xb1 a\\b\x81\x60");
    EXPECT_EQ(Cp932ToUtf8("a\x83"), "a?") << "a lead byte at the end";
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
