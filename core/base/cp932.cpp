// CP932 <-> UTF-8 through one table of our own (core/base/cp932_table.cpp,
// Windows' code page 932 with the JIS names of nine characters), so that
// Linux and Windows write the same bytes for the same text.
#include "core/base/cp932.h"

#include <algorithm>
#include <cstdint>

#include "core/base/cp932_table.h"

namespace quarnel {
namespace {

// The length of the character that starts `text` when it is well formed
// UTF-8, else 1: a character CP932 lacks becomes one "?", and so does each
// byte that is no UTF-8, so no valid character after it is lost.
std::size_t Utf8SequenceLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 1;
    std::uint32_t low = 0;  // the least code point of that length (no overlong forms)
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        low = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = 0x10000;
    } else {
        return 1;
    }
    if (text.size() < length) return 1;
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 1;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < low || code > 0x10FFFF || surrogate ? 1 : length;
}

// The same for CP932: two bytes for a lead byte and a byte that can follow
// it, else one.
std::size_t Cp932SequenceLength(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    const bool doubleByte = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    if (!doubleByte || text.size() < 2) return 1;
    const auto trail = static_cast<unsigned char>(text[1]);
    return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC) ? 2 : 1;
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | code >> 6));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | code >> 12));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The code point of a well-formed UTF-8 sequence of `length` bytes.
std::uint32_t DecodeUtf8(std::string_view text, std::size_t length)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    if (length == 1) return lead;
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) code = code << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
    return code;
}

// The CP932 code of a character above U+007F, or 0 when CP932 lacks it.
std::uint16_t Cp932Code(std::uint32_t character)
{
    if (character > 0xFFFF) return 0;
    const cp932::Encoding* begin = cp932::kEncodings;
    const cp932::Encoding* end = begin + cp932::kEncodingCount;
    const cp932::Encoding* found =
        std::lower_bound(begin, end, character,
                         [](const cp932::Encoding& entry, std::uint32_t c) { return entry.character < c; });
    return found != end && found->character == character ? found->code : 0;
}

// The character of a two-byte code, or 0 when the code has none.
std::uint16_t DoubleByteCharacter(unsigned char lead, unsigned char trail)
{
    const int row = lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31;
    return cp932::kDoubleByte[row * cp932::kTrailBytes + (trail - cp932::kTrailFirst)];
}

}  // namespace

std::string Utf8ToCp932(std::string_view utf8)
{
    if (IsAscii(utf8)) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const std::size_t length = Utf8SequenceLength(utf8);
        const auto lead = static_cast<unsigned char>(utf8.front());
        if (length == 1 && lead < 0x80) {
            out.push_back(static_cast<char>(lead));
        } else if (const std::uint16_t code = length == 1 ? 0 : Cp932Code(DecodeUtf8(utf8, length))) {
            if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
        } else {
            out.push_back('?');
        }
        utf8.remove_prefix(length);
    }
    return out;
}

std::string Cp932ToUtf8(std::string_view cp932)
{
    if (IsAscii(cp932)) return std::string(cp932);
    std::string out;
    out.reserve(cp932.size() * 3 / 2 + 4);
    while (!cp932.empty()) {
        const std::size_t length = Cp932SequenceLength(cp932);
        const auto lead = static_cast<unsigned char>(cp932[0]);
        if (length == 1 && lead < 0x80) {
            out.push_back(static_cast<char>(lead));
        } else {
            std::uint32_t character = 0;
            if (length == 2) {
                character = DoubleByteCharacter(lead, static_cast<unsigned char>(cp932[1]));
            } else if (lead >= 0xA1 && lead <= 0xDF) {
                character = 0xFF61 + (lead - 0xA1);  // half-width katakana
            }
            // A code with no character, or a byte that is none (0x80, 0xA0,
            // 0xFD..0xFF, a lead byte without its second), is one "?".
            if (character != 0) {
                AppendUtf8(out, character);
            } else {
                out.push_back('?');
            }
        }
        cp932.remove_prefix(length);
    }
    return out;
}

std::string Cp932ToUtf8Stream::Convert(std::string_view piece)
{
    std::string out;
    if (!m_held.empty() && !piece.empty()) {
        m_held.push_back(piece.front());
        piece.remove_prefix(1);
        out = Cp932ToUtf8(m_held);
        m_held.clear();
    }
    // Walk from the piece's start, which is a character's start, to see
    // whether its last byte opens a character the next piece completes.
    std::size_t i = 0;
    while (i < piece.size()) {
        const auto lead = static_cast<unsigned char>(piece[i]);
        i += (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1;
    }
    if (i > piece.size()) {
        m_held.assign(1, piece.back());
        piece.remove_suffix(1);
    }
    out += Cp932ToUtf8(piece);
    return out;
}

std::string Cp932ToUtf8Stream::Finish()
{
    std::string out = Cp932ToUtf8(m_held);
    m_held.clear();
    return out;
}

}  // namespace quarnel
