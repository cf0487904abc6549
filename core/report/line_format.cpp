// Match-line formatting. Saving a report of hundreds of millions of lines is
// dominated by this, so numbers are written by hand instead of by snprintf.
#include "core/report/line_format.h"

#include <algorithm>
#include <cstring>

namespace quarnel {
namespace {

// What follows the offset column: "|" and a byte's column, and in two
// columns " " and the second byte's column.
constexpr std::size_t ValuesSize(MatchLayout layout)
{
    return layout == MatchLayout::OneColumn ? 14 : 28;
}

std::size_t WriteValues(char* out, MatchLayout layout, std::uint8_t a, std::uint8_t b)
{
    out[0] = '|';
    std::memcpy(out + 1, ByteColumn(a), 13);
    if (layout == MatchLayout::OneColumn) return ValuesSize(layout);
    out[14] = ' ';
    std::memcpy(out + 15, ByteColumn(b), 13);
    return ValuesSize(layout);
}

}  // namespace

std::size_t MatchLineSize(MatchLayout layout, std::uint64_t offset)
{
    return NumberColumnWidth(offset) + ValuesSize(layout);
}

std::size_t WriteMatchLine(char* out, MatchLayout layout, std::uint64_t offset, std::uint8_t a,
                           std::uint8_t b)
{
    const std::size_t size = WriteNumberColumn(out, offset);
    return size + WriteValues(out + size, layout, a, b);
}

void MatchLineWriter::Rebuild(std::uint64_t offset)
{
    const NumberColumnLayout layout = WriteNumberColumnLayout(m_text, offset);
    m_size = layout.size;
    m_decimalBegin = layout.decimalBegin;
    m_decimalEnd = layout.decimalEnd;
    m_hexBegin = layout.hexBegin;
    m_hexEnd = layout.hexEnd;
    m_offset = offset;
    m_valid = true;
}

// Adds one to both digit runs in place. False when a carry would run out of
// a run, which widens the text: the caller then rebuilds it.
bool MatchLineWriter::Increment()
{
    std::size_t i = m_decimalEnd;
    while (i > m_decimalBegin && m_text[i - 1] == '9') --i;
    if (i == m_decimalBegin) return false;
    std::size_t h = m_hexEnd;
    while (h > m_hexBegin && m_text[h - 1] == 'f') --h;
    if (h == m_hexBegin) return false;

    ++m_text[i - 1];
    for (std::size_t k = i; k < m_decimalEnd; ++k) m_text[k] = '0';
    char& hexDigit = m_text[h - 1];
    hexDigit = hexDigit == '9' ? 'a' : static_cast<char>(hexDigit + 1);
    for (std::size_t k = h; k < m_hexEnd; ++k) m_text[k] = '0';
    ++m_offset;
    return true;
}

MatchLineWriter::MatchLineWriter(MatchLayout layout, std::string_view lineEnd)
    : m_layout(layout), m_endSize(std::min(lineEnd.size(), sizeof m_end))
{
    std::memcpy(m_end, lineEnd.data(), m_endSize);
}

std::size_t MatchLineWriter::Write(char* out, std::uint64_t offset, std::uint8_t a, std::uint8_t b)
{
    if (!m_valid || offset != m_offset + 1 || !Increment()) Rebuild(offset);
    // Copies of a fixed size compile to a few moves; the caller's buffer has
    // room for what they write past the line.
    std::memcpy(out, m_text, sizeof m_text);
    const std::size_t size = m_size + WriteValues(out + m_size, m_layout, a, b);
    std::memcpy(out + size, m_end, sizeof m_end);
    return size + m_endSize;
}

}  // namespace quarnel
