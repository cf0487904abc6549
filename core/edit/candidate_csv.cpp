// Reading the candidates' offsets from a tracking CSV.
#include "core/edit/candidate_csv.h"

#include <charconv>
#include <optional>

namespace quarnel {
namespace {

// Reads RFC 4180 records one field at a time, counting lines for messages.
class CsvReader {
public:
    explicit CsvReader(std::string_view text) : m_text(text) {}

    [[nodiscard]] bool AtEnd() const { return m_at >= m_text.size(); }
    [[nodiscard]] std::size_t Line() const { return m_line; }

    // The next field's text (quotes undone); empty when a quote is left
    // open. `last` tells whether the field ended its record.
    std::optional<std::string> Field(bool& last)
    {
        std::string field;
        if (!AtEnd() && m_text[m_at] == '"') {
            ++m_at;
            for (;;) {
                if (AtEnd()) return std::nullopt;
                const char c = m_text[m_at++];
                if (c == '"') {
                    if (AtEnd() || m_text[m_at] != '"') break;
                    ++m_at;
                } else if (c == '\n') {
                    ++m_line;
                }
                field += c;
            }
        }
        // Unquoted text, or whatever follows a closing quote up to the separator.
        while (!AtEnd() && m_text[m_at] != ',' && m_text[m_at] != '\n') {
            if (m_text[m_at] != '\r') field += m_text[m_at];
            ++m_at;
        }
        last = AtEnd() || m_text[m_at] == '\n';
        if (!AtEnd()) {
            if (m_text[m_at] == '\n') ++m_line;
            ++m_at;
        }
        return field;
    }

    // Passes over the rest of the record; false when a quote is left open.
    bool SkipRecord(bool last)
    {
        while (!last) {
            if (!Field(last)) return false;
        }
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
    std::size_t m_line = 1;
};

std::string AtLine(std::size_t line)
{
    return "line " + std::to_string(line) + ": ";
}

std::optional<std::uint64_t> Decimal(std::string_view text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

CandidateOffsets ReadCandidateCsv(std::string_view csv)
{
    CandidateOffsets read;
    CsvReader reader(csv);
    bool last = false;
    const std::optional<std::string> header = reader.Field(last);
    if (!header || *header != "offset") {
        read.error = "not a tracking CSV: its first line does not start with offset";
        return read;
    }
    if (!reader.SkipRecord(last)) {
        read.error = AtLine(reader.Line()) + "a quoted field is not closed";
        return read;
    }
    while (!reader.AtEnd()) {
        const std::size_t line = reader.Line();
        const std::optional<std::string> field = reader.Field(last);
        if (!field || !reader.SkipRecord(last)) {
            read.error = AtLine(line) + "a quoted field is not closed";
            return read;
        }
        // An empty line (the file's last, say) holds no candidate.
        if (field->empty() && last) continue;
        const std::optional<std::uint64_t> offset = Decimal(*field);
        if (!offset) {
            std::string shown;
            for (const char c : *field) shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
            read.error = AtLine(line) + "'" + shown + "' is not an offset";
            return read;
        }
        read.offsets.push_back(*offset);
    }
    return read;
}

}  // namespace quarnel
