// CP932 <-> UTF-8 through glibc's iconv, which knows CP932 (IBM and NEC
// extensions, 0x5C as the backslash) unlike its SHIFT_JIS table.
#include "core/base/cp932.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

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

// Converts `text`, replacing what cannot be converted with "?". Skips an
// unconvertible character by its length in the source encoding.
std::string Convert(const char* to, const char* from, std::string_view text,
                    std::size_t (*sequenceLength)(std::string_view))
{
    // ASCII reads the same in both encodings: no converter needed, which
    // spares a small search the loading of one.
    if (IsAscii(text)) return std::string(text);
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter to be had (no memory left to load one): what is not
        // ASCII cannot be converted, and each such byte becomes one "?".
        std::string out(text);
        for (char& c : out) {
            if (static_cast<unsigned char>(c) >= 0x80) c = '?';
        }
        return out;
    }
    std::string out;
    out.reserve(text.size() * 3 / 2 + 4);
    char buffer[4096];
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // EILSEQ or EINVAL (a sequence cut short at the end): one "?" for it.
        const std::size_t skip = std::min(inLeft, sequenceLength(std::string_view(in, inLeft)));
        in += skip;
        inLeft -= skip;
        out.push_back('?');
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::string Utf8ToCp932(std::string_view utf8)
{
    return Convert("CP932", "UTF-8", utf8, Utf8SequenceLength);
}

std::string Cp932ToUtf8(std::string_view cp932)
{
    return Convert("UTF-8", "CP932", cp932, Cp932SequenceLength);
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
