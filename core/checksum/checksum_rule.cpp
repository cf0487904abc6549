// Reading, writing and placing checksum rules.
#include "core/checksum/checksum_rule.h"

#include "core/values/offset_text.h"

namespace quarnel {

// Writes "crc32:be@12=16..end" in decimal; a 1-byte field is always written le. ParseRule reads
// the same form back.
std::string FormatRule(const ChecksumRule& rule)
{
    std::string text(InfoOf(rule.algorithm).name);
    text += rule.bigEndian && rule.FieldBytes() > 1 ? ":be@" : ":le@";
    text += std::to_string(rule.offset) + "=";
    switch (rule.range.kind) {
    case ChecksumRangeKind::All: text += "all"; break;
    case ChecksumRangeKind::ToEnd: text += std::to_string(rule.range.first) + "..end"; break;
    case ChecksumRangeKind::Bytes:
        text += std::to_string(rule.range.first) + ".." + std::to_string(rule.range.last);
        break;
    }
    return text;
}

// The first ':', '@' and '=' must appear in that order. For "sum16:be@0x10=0..15", the name is
// sum16, the order is be, the offset is 16 and the range is 0..15; the field covers 16..17, so the
// range stays clear of it and is accepted.
std::optional<ChecksumRule> ParseRule(std::string_view text, std::string& error)
{
    std::string quoted(1, '\'');
    quoted.append(text).push_back('\'');
    const std::size_t colon = text.find(':');
    const std::size_t at = text.find('@');
    const std::size_t equals = text.find('=');
    if (colon == std::string_view::npos || at == std::string_view::npos || equals == std::string_view::npos ||
        !(colon < at && at < equals)) {
        error = quoted + ": expected ALGORITHM:le|be@OFFSET=FIRST..LAST, =FIRST..end or =all";
        return std::nullopt;
    }
    ChecksumRule rule;
    const std::string_view name = text.substr(0, colon);
    const std::optional<ChecksumAlgorithm> algorithm = ChecksumNamed(name);
    if (!algorithm) {
        error = quoted + ": unknown algorithm '" + std::string(name) + "' (known: " + ChecksumNames() + ")";
        return std::nullopt;
    }
    rule.algorithm = *algorithm;
    const std::string_view order = text.substr(colon + 1, at - colon - 1);
    if (order != "le" && order != "be") {
        error = quoted + ": the byte order is le or be, not '" + std::string(order) + "'";
        return std::nullopt;
    }
    // be is kept only for fields wider than a byte, so a 1-byte rule parses the same whatever
    // order was written.
    rule.bigEndian = order == "be" && rule.FieldBytes() > 1;
    const std::string_view offsetText = text.substr(at + 1, equals - at - 1);
    const std::optional<std::uint64_t> offset = ParseOffset(offsetText);
    if (!offset) {
        error = quoted + ": '" + std::string(offsetText) + "' is not an offset (decimal or 0x hexadecimal)";
        return std::nullopt;
    }
    rule.offset = *offset;
    const std::uint64_t width = rule.FieldBytes();
    // Rejects an offset whose field end would wrap past the largest 64-bit value, so fieldEnd
    // below is exact.
    if (rule.offset > ~std::uint64_t{0} - width) {
        error = quoted + ": the field runs past the largest offset";
        return std::nullopt;
    }
    const std::uint64_t fieldEnd = rule.offset + width;

    const std::string_view range = text.substr(equals + 1);
    // All needs no overlap check, since it always leaves out the field.
    if (range == "all") {
        rule.range = {ChecksumRangeKind::All, 0, 0};
        return rule;
    }
    const std::size_t dots = range.find("..");
    if (dots == std::string_view::npos) {
        error = quoted + ": the range is FIRST..LAST, FIRST..end or all";
        return std::nullopt;
    }
    const std::string_view firstText = range.substr(0, dots);
    const std::string_view lastText = range.substr(dots + 2);
    const std::optional<std::uint64_t> first = ParseOffset(firstText);
    if (!first) {
        error = quoted + ": '" + std::string(firstText) + "' is not an offset (decimal or 0x hexadecimal)";
        return std::nullopt;
    }
    if (lastText == "end") {
        rule.range = {ChecksumRangeKind::ToEnd, *first, 0};
        // A range to the end must begin at or after the field's end, so a field at 20 with 0..end
        // is refused, since that range would hold it.
        if (*first < fieldEnd) {
            error = quoted + ": the range holds the field itself; a checksum covers other bytes";
            return std::nullopt;
        }
        return rule;
    }
    const std::optional<std::uint64_t> last = ParseOffset(lastText);
    if (!last) {
        error =
            quoted + ": '" + std::string(lastText) + "' is not an offset (decimal or 0x hexadecimal) nor end";
        return std::nullopt;
    }
    // Once first <= last holds, both the range and the field are intervals, which the test below
    // relies on.
    if (*first > *last) {
        error = quoted + ": the range's first offset is past its last";
        return std::nullopt;
    }
    rule.range = {ChecksumRangeKind::Bytes, *first, *last};
    // The range [first, last] meets the field [offset, fieldEnd) exactly when last >= offset and
    // first < fieldEnd: for a 2-byte field at 16, 10..16 is refused and 10..15 accepted.
    if (*last >= rule.offset && *first < fieldEnd) {
        error = quoted + ": the range holds the field itself; a checksum covers other bytes";
        return std::nullopt;
    }
    return rule;
}

// Adds the half-open lengths of the pieces in use; an empty piece adds 0.
std::uint64_t RulePieces::Bytes() const
{
    std::uint64_t bytes = 0;
    for (int i = 0; i < count; ++i) bytes += end[i] - begin[i];
    return bytes;
}

// Pieces are half-open. All gives the bytes on each side of the field: offset 10, width 4 and size
// 100 give [0,10) and [14,100); a field at 0 makes the first piece empty.
RulePieces PiecesOf(const ChecksumRule& rule, std::uint64_t size)
{
    RulePieces pieces;
    switch (rule.range.kind) {
    case ChecksumRangeKind::Bytes:
        pieces.count = 1;
        pieces.begin[0] = rule.range.first;
        pieces.end[0] = rule.range.last + 1;
        break;
    case ChecksumRangeKind::ToEnd:
        pieces.count = 1;
        pieces.begin[0] = rule.range.first;
        pieces.end[0] = size;
        break;
    case ChecksumRangeKind::All:
        pieces.count = 2;
        pieces.begin[0] = 0;
        pieces.end[0] = rule.offset;
        pieces.begin[1] = rule.offset + rule.FieldBytes();
        pieces.end[1] = size;
        break;
    }
    return pieces;
}

std::string RuleMisfit(const ChecksumRule& rule, std::uint64_t size)
{
    // Written as size - offset rather than offset + width, so that no sum can wrap; in a 10-byte
    // file a 4-byte field at 7 leaves 3 bytes and fails. An empty result means the rule fits.
    if (rule.offset >= size || size - rule.offset < rule.FieldBytes()) return "its field runs past the end";
    switch (rule.range.kind) {
    case ChecksumRangeKind::Bytes:
        if (rule.range.last >= size) return "its range runs past the end";
        break;
    case ChecksumRangeKind::ToEnd:
        if (rule.range.first >= size) return "its range starts past the end";
        break;
    case ChecksumRangeKind::All: break;
    }
    return {};
}

// Tests each of the later rule's pieces against the earlier rule's field bytes with a half-open
// overlap test, so pieces that merely touch the field do not count.
bool CoversField(const ChecksumRule& later, const ChecksumRule& earlier, std::uint64_t size)
{
    const RulePieces pieces = PiecesOf(later, size);
    const std::uint64_t begin = earlier.offset;
    const std::uint64_t end = earlier.offset + earlier.FieldBytes();
    for (int i = 0; i < pieces.count; ++i) {
        if (pieces.begin[i] < end && begin < pieces.end[i]) return true;
    }
    return false;
}

}  // namespace quarnel
