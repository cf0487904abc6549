// Decoding bytes into cells. The rows in sight are decoded from their first
// byte on, as any hex view does: where a two-byte character is cut by the top
// of the view, its second byte is read as it stands.
#include "ui/compare/text_cells.h"

#include <string>
#include <unordered_map>

#include "core/base/cp932.h"

namespace {

const QString kNone = QStringLiteral(".");

bool IsPrintableAscii(std::uint8_t byte)
{
    return byte >= 0x20 && byte < 0x7f;
}

bool IsCp932Lead(std::uint8_t byte)
{
    return (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
}

bool IsCp932Trail(std::uint8_t byte)
{
    return (byte >= 0x40 && byte <= 0x7e) || (byte >= 0x80 && byte <= 0xfc);
}

// A two-byte CP932 character, or empty where CP932 has none there. Kept once
// converted: a screen shows the same characters again and again.
const QString& Cp932Pair(std::uint8_t lead, std::uint8_t trail)
{
    static std::unordered_map<std::uint16_t, QString> known;
    const auto key = static_cast<std::uint16_t>(lead << 8 | trail);
    if (const auto found = known.find(key); found != known.end()) return found->second;
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    const std::string utf8 = quarnel::Cp932ToUtf8(std::string_view(pair, 2));
    QString text = QString::fromStdString(utf8);
    // A pair CP932 does not map comes back as "?"; a control character is
    // no character to show.
    if (text == QStringLiteral("?") || text.size() != 1 || !text[0].isPrint()) text.clear();
    return known.emplace(key, text).first->second;
}

// Full-width in the fixed-pitch font: the East Asian wide ranges that matter here.
bool IsWide(char32_t code)
{
    return (code >= 0x1100 && code <= 0x115f) || (code >= 0x2e80 && code <= 0xa4cf) ||
           (code >= 0xac00 && code <= 0xd7a3) || (code >= 0xf900 && code <= 0xfaff) ||
           (code >= 0xfe30 && code <= 0xfe4f) || (code >= 0xff00 && code <= 0xff60) ||
           (code >= 0xffe0 && code <= 0xffe6) || (code >= 0x20000 && code <= 0x3fffd);
}

// The length of the UTF-8 sequence that starts at `at`, when it is a whole,
// well-formed one; 0 otherwise.
std::size_t Utf8Length(std::span<const std::uint8_t> bytes, std::size_t at)
{
    const std::uint8_t lead = bytes[at];
    std::size_t length = 0;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
        length = 3;
    else if (lead >= 0xf0 && lead <= 0xf4)
        length = 4;
    if (length == 0 || at + length > bytes.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((bytes[at + k] & 0xc0) != 0x80) return 0;
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
    const std::uint8_t second = bytes[at + 1];
    if (lead == 0xe0 && second < 0xa0) return 0;
    if (lead == 0xed && second >= 0xa0) return 0;
    if (lead == 0xf0 && second < 0x90) return 0;
    if (lead == 0xf4 && second >= 0x90) return 0;
    return length;
}

}  // namespace

std::vector<TextCell> DecodeCells(std::span<const std::uint8_t> bytes, std::size_t shown,
                                  TextEncoding encoding)
{
    shown = std::min(shown, bytes.size());
    std::vector<TextCell> cells(shown, TextCell{kNone, 1});
    for (std::size_t i = 0; i < shown;) {
        const std::uint8_t byte = bytes[i];
        if (IsPrintableAscii(byte)) {
            cells[i].text = QString(QLatin1Char(static_cast<char>(byte)));
            ++i;
            continue;
        }
        std::size_t length = 0;
        QString text;
        if (encoding == TextEncoding::Cp932) {
            if (byte >= 0xa1 && byte <= 0xdf) {
                text = QString(QChar(static_cast<char16_t>(0xff61 + (byte - 0xa1))));
                length = 1;
            } else if (IsCp932Lead(byte) && i + 1 < bytes.size() && IsCp932Trail(bytes[i + 1])) {
                text = Cp932Pair(byte, bytes[i + 1]);
                if (!text.isEmpty()) length = 2;
            }
        } else if (encoding == TextEncoding::Utf8) {
            length = Utf8Length(bytes, i);
            if (length > 0) {
                text = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data() + i),
                                         static_cast<qsizetype>(length));
                if (!text.at(0).isPrint() && !(text.size() == 2 && text.at(0).isHighSurrogate())) {
                    text.clear();
                    length = 0;
                }
            }
        }
        if (length == 0) {
            ++i;
            continue;
        }
        const char32_t code = text.size() == 2 ? QChar::surrogateToUcs4(text[0], text[1]) : text[0].unicode();
        cells[i] = {text, IsWide(code) ? 2 : 1};
        for (std::size_t k = 1; k < length && i + k < shown; ++k) cells[i + k] = {QString(), 0};
        i += length;
    }
    return cells;
}
