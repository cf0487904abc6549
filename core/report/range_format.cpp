// Writing difference ranges as text, without printf: a report of two unrelated
// files holds a range for every run of equal bytes.
#include "core/report/range_format.h"

#include <charconv>

#include "core/base/texts.h"
#include "core/values/number_column.h"

namespace quarnel {
namespace {

// Indexed by a nibble, 0 to 15, to give one hexadecimal digit of a byte.
constexpr char kHexDigits[] = "0123456789abcdef";
// The length and differing columns: wide enough for a range of a 9 GB file
// before they widen.
constexpr std::size_t kCountWidth = 10;

// Pads on the left with spaces up to `width` but never cuts a longer number; 24 chars hold any
// 20-digit uint64. Example: 2 at width 10 gives nine spaces, then "2".
void AppendDecimal(std::string& out, std::uint64_t value, std::size_t width = 0)
{
    char text[24];
    const std::size_t size =
        static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text);
    if (size < width) out.append(width - size, ' ');
    out.append(text, size);
}

// Always writes kRangeHeadBytes fields joined by spaces, so the column keeps one width; fields
// past `size` read "--". Example: size 3 with bytes 41 00 43 gives "41 00 43 -- -- -- -- --".
void AppendHead(std::string& out, const std::uint8_t* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < kRangeHeadBytes; ++i) {
        if (i > 0) out.push_back(' ');
        if (i < size) {
            out.push_back(kHexDigits[bytes[i] >> 4]);
            out.push_back(kHexDigits[bytes[i] & 0xF]);
        } else {
            out.append("--");
        }
    }
}

}  // namespace

std::string_view RangeKindName(RangeKind kind)
{
    switch (kind) {
    case RangeKind::Changed: return "changed";
    case RangeKind::OnlyA: return "only_a";
    case RangeKind::OnlyB: return "only_b";
    }
    // Reached only when `kind` holds none of the three enumerators; such a value is named as
    // changed.
    return "changed";
}

std::string RangeColumnHeader()
{
    return std::string(texts::kRangeHeader);
}

void AppendRangeLine(std::string& out, const DiffRange& range)
{
    AppendNumberColumn(out, range.start);
    out.push_back('-');
    AppendNumberColumn(out, range.last);
    out.push_back('|');
    // Length() is last - start + 1, so start 16 and last 17 give 2; a count longer than ten digits
    // widens the line instead of being cut.
    AppendDecimal(out, range.Length(), kCountWidth);
    out.push_back(' ');
    AppendDecimal(out, range.differing, kCountWidth);
    out.push_back('|');
    AppendHead(out, range.headA.data(), range.headSizeA);
    out.push_back('|');
    AppendHead(out, range.headB.data(), range.headSizeB);
}

std::string RangesClosingLine(std::uint64_t ranges, std::uint64_t differing)
{
    // The counts are written unpadded between the fixed texts.
    std::string line(texts::kRangesCount);
    AppendDecimal(line, ranges);
    line += texts::kDifferingCount;
    AppendDecimal(line, differing);
    line += texts::kPieces;
    return line;
}

// Every field is a decimal number or a fixed lowercase name, so no field needs quoting.
void AppendRangeCsvRow(std::string& out, const DiffRange& range)
{
    AppendDecimal(out, range.start);
    out.push_back(',');
    AppendDecimal(out, range.last);
    out.push_back(',');
    AppendDecimal(out, range.Length());
    out.push_back(',');
    AppendDecimal(out, range.differing);
    out.push_back(',');
    out.append(RangeKindName(range.kind));
    out.append("\r\n");
}

void AppendRangeJson(std::string& out, const DiffRange& range)
{
    out.append("{\"start\":");
    AppendDecimal(out, range.start);
    // The "end" key carries `last`, which is inclusive, like the CSV's end column.
    out.append(",\"end\":");
    AppendDecimal(out, range.last);
    out.append(",\"length\":");
    AppendDecimal(out, range.Length());
    out.append(",\"differing\":");
    AppendDecimal(out, range.differing);
    out.append(",\"kind\":\"");
    out.append(RangeKindName(range.kind));
    out.append("\"}");
}

}  // namespace quarnel
