// Writing findings out.
#include "core/checksum/checksum_report.h"

#include "core/values/number_column.h"

namespace quarnel {
namespace {

// Strips the leading spaces from the column text so that the number can sit inside a phrase such
// as a range.
std::string Offset(std::uint64_t value)
{
    std::string text;
    AppendNumberColumn(text, value);
    return text.substr(text.find_first_not_of(' '));
}

// Pads to the column but always adds at least one space, so a cell longer than its column (a line
// of 18 characters padded to 15) is still separated from the next one.
void Pad(std::string& line, std::size_t column)
{
    line.append(column > line.size() ? column - line.size() : 1, ' ');
}

}  // namespace

std::string RangeText(const ChecksumRule& rule)
{
    switch (rule.range.kind) {
    case ChecksumRangeKind::All: return "all";
    case ChecksumRangeKind::ToEnd: return Offset(rule.range.first) + "..end";
    case ChecksumRangeKind::Bytes: return Offset(rule.range.first) + ".." + Offset(rule.range.last);
    }
    return {};
}

// A 1-byte field has no byte order, so only its width is shown.
std::string FieldText(const ChecksumRule& rule)
{
    const unsigned bytes = rule.FieldBytes();
    if (bytes == 1) return "1";
    return std::to_string(bytes) + (rule.bigEndian ? " be" : " le");
}

// Joins the free-end note and the unlisted count with "; ", for example "the same with any first
// offset from 0 to 3; and 2 more ranges not listed".
std::string AlsoText(const ChecksumFinding& finding)
{
    std::string text;
    if (finding.also != ChecksumFinding::AlsoEnd::None) {
        text += finding.also == ChecksumFinding::AlsoEnd::First ? "the same with any first offset from "
                                                                : "the same with any last offset from ";
        text += Offset(finding.sameFrom) + " to " + Offset(finding.sameTo);
    }
    if (finding.moreRanges != 0) {
        if (!text.empty()) text += "; ";
        text += "and " + std::to_string(finding.moreRanges) + " more range" +
                (finding.moreRanges == 1 ? "" : "s") + " not listed";
        // Only widths of 1 and 2 get the note about matches by chance.
        if (finding.rule.FieldBytes() < 4) text += " (a field this narrow matches some by chance)";
    }
    return text;
}

std::string NothingFoundText(const FindResult& result)
{
    if (result.changedBytes == 0)
        return "no checksum found: the snapshots hold the same bytes, so no field changes";
    return "no checksum found: no changing field holds a checksum of a range in every snapshot";
}

// Each finding's columns start at the fixed offsets below, and a note goes on its own line
// indented to the range column.
std::string FindingsReport(const FindResult& result, std::size_t snapshots)
{
    if (result.findings.empty()) return NothingFoundText(result) + "\n";
    std::string text = std::to_string(result.findings.size()) + " checksum" +
                       (result.findings.size() == 1 ? "" : "s") + " found in " + std::to_string(snapshots) +
                       " snapshots (" + std::to_string(result.changedBytes) + " bytes differ)\n";
    constexpr std::size_t kSize = 15, kAlgorithm = 21, kRange = 40, kChanged = 82, kRule = 91;
    std::string header = "field";
    Pad(header, kSize);
    header += "size";
    Pad(header, kAlgorithm);
    header += "algorithm";
    Pad(header, kRange);
    header += "range";
    Pad(header, kChanged);
    header += "changed";
    Pad(header, kRule);
    text += header + "spec\n";
    // The changed counts compare each snapshot with the one before, so n snapshots give n - 1
    // comparisons, shown as "k of n-1".
    const unsigned comparisons = static_cast<unsigned>(snapshots - 1);
    for (const ChecksumFinding& finding : result.findings) {
        std::string line;
        AppendNumberColumn(line, finding.rule.offset);
        Pad(line, kSize);
        line += FieldText(finding.rule);
        Pad(line, kAlgorithm);
        line += InfoOf(finding.rule.algorithm).name;
        Pad(line, kRange);
        line += RangeText(finding.rule);
        Pad(line, kChanged);
        line += std::to_string(finding.changed) + " of " + std::to_string(comparisons);
        Pad(line, kRule);
        line += FormatRule(finding.rule);
        text += line + "\n";
        const std::string also = AlsoText(finding);
        if (!also.empty()) text += std::string(kRange, ' ') + "(" + also + ")\n";
    }
    return text;
}

// The order column says le or be even for 1-byte fields, unlike FieldText.
std::string FindingsCsv(std::span<const ChecksumFinding> findings, std::string_view lineEnd)
{
    std::string csv = "offset,width,order,algorithm,first,last,changed,spec";
    csv += lineEnd;
    for (const ChecksumFinding& finding : findings) {
        const ChecksumRule& rule = finding.rule;
        csv += std::to_string(rule.offset) + "," + std::to_string(rule.FieldBytes()) + "," +
               (rule.bigEndian ? "be" : "le") + "," + std::string(InfoOf(rule.algorithm).name) + ",";
        switch (rule.range.kind) {
        // For All, this comma and the separator after the switch leave both first and last empty;
        // for ToEnd, last alone is empty.
        case ChecksumRangeKind::All: csv += ","; break;
        case ChecksumRangeKind::ToEnd: csv += std::to_string(rule.range.first) + ","; break;
        case ChecksumRangeKind::Bytes:
            csv += std::to_string(rule.range.first) + "," + std::to_string(rule.range.last);
            break;
        }
        csv += ',';
        csv += std::to_string(finding.changed);
        csv += ',';
        csv += FormatRule(rule);
        csv += lineEnd;
    }
    return csv;
}

}  // namespace quarnel
