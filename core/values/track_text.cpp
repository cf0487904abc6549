// Encoding a typed text and decoding stored bytes: UTF-8 and UTF-16 by hand,
// CP932 through the base room's conversions.
#include "core/values/track_text.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/base/cp932.h"

namespace quarnel {
namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

// Characters that would break a shown line or turn the text around.
bool Hidden(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
           (c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The character that starts `text` and its length in bytes, or kInvalid and
// 1 when the first byte starts no well-formed UTF-8 character.
std::pair<char32_t, std::size_t> NextUtf8(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t low = 0;  // the least character of that length: no overlong forms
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
        return {kInvalid, 1};
    }
    if (text.size() < length) return {kInvalid, 1};
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {kInvalid, 1};
        c = (c << 6) | (byte(i) & 0x3F);
    }
    if (c < low || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {kInvalid, 1};
    return {c, length};
}

std::optional<std::vector<char32_t>> Utf8Characters(std::string_view text)
{
    std::vector<char32_t> characters;
    while (!text.empty()) {
        const auto [c, length] = NextUtf8(text);
        if (c == kInvalid) return std::nullopt;
        characters.push_back(c);
        text.remove_prefix(length);
    }
    return characters;
}

void AppendUnit(std::string& out, std::uint16_t unit, bool big)
{
    const auto high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out.push_back(big ? high : low);
    out.push_back(big ? low : high);
}

// Shown UTF-8 of decoded characters, kInvalid and hidden ones as "?".
std::string Shown(const std::vector<char32_t>& characters)
{
    std::string out;
    for (const char32_t c : characters) {
        if (c == kInvalid || Hidden(c))
            out.push_back('?');
        else
            AppendUtf8(out, c);
    }
    return out;
}

std::vector<char32_t> DecodeUtf16(std::string_view bytes, bool big)
{
    std::vector<char32_t> characters;
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<std::uint16_t>(big ? (a << 8 | b) : (b << 8 | a));
    };
    std::size_t i = 0;
    for (; i + 2 <= bytes.size(); i += 2) {
        const std::uint16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 4 <= bytes.size()) {
            const std::uint16_t next = unit(i + 2);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                characters.push_back(0x10000 + ((char32_t{u} - 0xD800) << 10) + (next - 0xDC00));
                i += 2;
                continue;
            }
        }
        characters.push_back(u >= 0xD800 && u <= 0xDFFF ? kInvalid : u);
    }
    if (i < bytes.size()) characters.push_back(kInvalid);  // half a code unit
    return characters;
}

// "U+00E9", for naming a character whatever the terminal shows of it.
std::string CodePointName(char32_t code)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
    return name;
}

// The conversion writes one "?" for each character CP932 lacks; "?" itself
// is 0x3F, a byte no double-byte character of CP932 holds, so a "?" more
// than the text had is a character it cannot store.
bool Cp932HoldsAll(std::string_view utf8, std::string_view cp932)
{
    return std::count(cp932.begin(), cp932.end(), '?') == std::count(utf8.begin(), utf8.end(), '?');
}

}  // namespace

std::optional<TextEncoding> ParseTextEncoding(std::string_view name)
{
    for (const TextEncoding encoding : kTextEncodings) {
        if (TextEncodingName(encoding) == name) return encoding;
    }
    return std::nullopt;
}

std::string_view TextEncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Cp932: return "cp932";
    case TextEncoding::Utf8: return "utf-8";
    case TextEncoding::Utf16Le: return "utf-16le";
    case TextEncoding::Utf16Be: return "utf-16be";
    }
    return "cp932";
}

EncodedText EncodeText(std::string_view utf8, TextEncoding encoding)
{
    EncodedText encoded;
    // Every encoding starts from the characters, so text that is no UTF-8 is
    // refused alike for each.
    std::vector<char32_t> characters;
    for (std::string_view rest = utf8; !rest.empty();) {
        const auto [c, length] = NextUtf8(rest);
        if (c == kInvalid) {
            encoded.error = "the text is not UTF-8 (byte " + std::to_string(utf8.size() - rest.size()) + ")";
            return encoded;
        }
        characters.push_back(c);
        rest.remove_prefix(length);
    }
    switch (encoding) {
    case TextEncoding::Utf8: encoded.bytes = std::string(utf8); break;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: {
        const bool big = encoding == TextEncoding::Utf16Be;
        for (const char32_t c : characters) {
            if (c < 0x10000) {
                AppendUnit(encoded.bytes, static_cast<std::uint16_t>(c), big);
            } else {
                AppendUnit(encoded.bytes, static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)), big);
                AppendUnit(encoded.bytes, static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)), big);
            }
        }
        break;
    }
    case TextEncoding::Cp932: {
        encoded.bytes = Utf8ToCp932(utf8);
        if (Cp932HoldsAll(utf8, encoded.bytes)) break;
        // Which character it lacks, found one at a time.
        encoded.bytes.clear();
        for (const char32_t c : characters) {
            std::string one;
            AppendUtf8(one, c);
            if (Cp932HoldsAll(one, Utf8ToCp932(one))) continue;
            encoded.error = "cp932 cannot hold '" + Shown({c}) + "' (" + CodePointName(c) + ")";
            return encoded;
        }
        // Held one at a time but not together: no such text is known.
        encoded.error = "cp932 cannot hold the text";
        break;
    }
    }
    return encoded;
}

std::string DecodeText(std::string_view bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: {
        std::vector<char32_t> characters;
        while (!bytes.empty()) {
            const auto [c, length] = NextUtf8(bytes);
            characters.push_back(c);
            bytes.remove_prefix(length);
        }
        return Shown(characters);
    }
    case TextEncoding::Utf16Le: return Shown(DecodeUtf16(bytes, false));
    case TextEncoding::Utf16Be: return Shown(DecodeUtf16(bytes, true));
    case TextEncoding::Cp932: {
        // CP932's conversion already writes "?" for what does not decode; a
        // control character is a byte below 0x20 or 0x7f, never a trail byte.
        std::string out = Cp932ToUtf8(bytes);
        const std::optional<std::vector<char32_t>> characters = Utf8Characters(out);
        return characters ? Shown(*characters) : out;
    }
    }
    return {};
}

}  // namespace quarnel
