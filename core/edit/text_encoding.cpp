// Encoding texts strictly and decoding them for showing.
#include "core/edit/text_encoding.h"

#include <algorithm>
#include <cstdio>

#include "core/base/cp932.h"

namespace quarnel {
namespace {

// One character of UTF-8 text: its code point and its length in bytes.
struct Utf8Character {
    char32_t code = 0;
    std::size_t length = 1;
    bool valid = false;
};

// The character that starts `text` (not empty). A byte that starts no well
// formed character (a stray continuation, an overlong form, a surrogate, a
// code point past U+10FFFF, a sequence cut short) is invalid, one byte long.
Utf8Character FirstCharacter(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    char32_t low = 0;  // the least code point of that length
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
        return {};
    }
    if (text.size() < length) return {};
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {};
        code = (code << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (code < low || code > 0x10FFFF || surrogate) return {};
    return {code, length, true};
}

void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void AppendUnit(std::string& out, std::uint16_t unit, TextEncoding encoding)
{
    const auto high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    if (encoding == TextEncoding::Utf16Le) {
        out += low;
        out += high;
    } else {
        out += high;
        out += low;
    }
}

// "U+00E9", for naming a character whatever the terminal shows of it.
std::string CodePointName(char32_t code)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
    return name;
}

// A character for showing: a control character is "?", so that a message
// or a line stays one line.
void AppendShown(std::string& out, char32_t code)
{
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0))
        out += '?';
    else
        AppendUtf8(out, code);
}

// glibc's converter writes one "?" for each character CP932 lacks; "?"
// itself is 0x3F, a byte no double-byte character of CP932 holds.
bool Cp932HoldsAll(std::string_view utf8, const std::string& cp932)
{
    return std::count(cp932.begin(), cp932.end(), '?') == std::count(utf8.begin(), utf8.end(), '?');
}

}  // namespace

std::optional<TextEncoding> ParseTextEncoding(std::string_view name)
{
    for (TextEncoding encoding : kTextEncodings) {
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
    return "utf-8";
}

EncodedText EncodeText(std::string_view utf8, TextEncoding encoding)
{
    EncodedText encoded;
    // Every encoding starts from the characters, so text that is no UTF-8 is
    // refused alike for each.
    for (std::string_view rest = utf8; !rest.empty();) {
        const Utf8Character character = FirstCharacter(rest);
        if (!character.valid) {
            encoded.error = "the text is not UTF-8 (byte " + std::to_string(utf8.size() - rest.size()) + ")";
            return encoded;
        }
        rest.remove_prefix(character.length);
        if (encoding != TextEncoding::Utf16Le && encoding != TextEncoding::Utf16Be) continue;
        if (character.code < 0x10000) {
            AppendUnit(encoded.bytes, static_cast<std::uint16_t>(character.code), encoding);
        } else {
            const char32_t above = character.code - 0x10000;
            AppendUnit(encoded.bytes, static_cast<std::uint16_t>(0xD800 | (above >> 10)), encoding);
            AppendUnit(encoded.bytes, static_cast<std::uint16_t>(0xDC00 | (above & 0x3FF)), encoding);
        }
    }
    switch (encoding) {
    case TextEncoding::Utf8: encoded.bytes = std::string(utf8); break;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: break;
    case TextEncoding::Cp932: {
        encoded.bytes = Utf8ToCp932(utf8);
        if (Cp932HoldsAll(utf8, encoded.bytes)) break;
        // Which character it lacks, found one at a time.
        for (std::string_view rest = utf8; !rest.empty();) {
            const Utf8Character character = FirstCharacter(rest);
            const std::string_view one = rest.substr(0, character.length);
            rest.remove_prefix(character.length);
            if (Cp932HoldsAll(one, Utf8ToCp932(one))) continue;
            std::string shown;
            AppendShown(shown, character.code);
            encoded.bytes.clear();
            encoded.error = "cp932 cannot hold '" + shown + "' (" + CodePointName(character.code) + ")";
            return encoded;
        }
        // Held one at a time but not together: no such text is known.
        encoded.bytes.clear();
        encoded.error = "cp932 cannot hold the text";
        break;
    }
    }
    return encoded;
}

std::string DecodeText(std::string_view bytes, TextEncoding encoding)
{
    std::string shown;
    switch (encoding) {
    case TextEncoding::Cp932: {
        const std::string utf8 = Cp932ToUtf8(bytes);
        for (std::string_view rest = utf8; !rest.empty();) {
            const Utf8Character character = FirstCharacter(rest);
            AppendShown(shown, character.valid ? character.code : U'?');
            rest.remove_prefix(character.length);
        }
        break;
    }
    case TextEncoding::Utf8:
        for (std::string_view rest = bytes; !rest.empty();) {
            const Utf8Character character = FirstCharacter(rest);
            AppendShown(shown, character.valid ? character.code : U'?');
            rest.remove_prefix(character.length);
        }
        break;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: {
        const auto unit = [&](std::size_t i) -> char32_t {
            const auto first = static_cast<unsigned char>(bytes[i]);
            const auto second = static_cast<unsigned char>(bytes[i + 1]);
            return encoding == TextEncoding::Utf16Le ? first | second << 8 : first << 8 | second;
        };
        std::size_t i = 0;
        for (; i + 1 < bytes.size(); i += 2) {
            const char32_t code = unit(i);
            const bool high = code >= 0xD800 && code <= 0xDBFF;
            const bool low = code >= 0xDC00 && code <= 0xDFFF;
            if (high && i + 3 < bytes.size()) {
                const char32_t next = unit(i + 2);
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    AppendShown(shown, 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00));
                    i += 2;
                    continue;
                }
            }
            AppendShown(shown, high || low ? U'?' : code);
        }
        // A byte left over is half a unit.
        if (i < bytes.size()) shown += '?';
        break;
    }
    }
    return shown;
}

}  // namespace quarnel
