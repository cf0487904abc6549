// Conversions between CP932 (Windows Shift_JIS), the encoding of every report
// line and message, and UTF-8, the encoding of Linux paths and terminals.
#pragma once

#include <string>
#include <string_view>

namespace quarnel {

// Converts UTF-8 to CP932; a character CP932 lacks, or a byte that is no
// UTF-8, becomes "?".
[[nodiscard]] std::string Utf8ToCp932(std::string_view utf8);
// Converts CP932 to UTF-8; a byte sequence that is no CP932 becomes "?".
[[nodiscard]] std::string Cp932ToUtf8(std::string_view cp932);

// Converts CP932 text that arrives in pieces cut anywhere, as a report read
// a buffer at a time: a two-byte character cut by a piece's end is held back
// and converted with the next piece, so the result is that of converting the
// whole text at once.
class Cp932ToUtf8Stream {
public:
    // The UTF-8 of `piece` as far as it is whole.
    [[nodiscard]] std::string Convert(std::string_view piece);
    // The UTF-8 of what is held back ("?" for a lead byte the text ended on).
    [[nodiscard]] std::string Finish();

private:
    std::string m_held;  // a lead byte whose second byte is still to come
};

}  // namespace quarnel
