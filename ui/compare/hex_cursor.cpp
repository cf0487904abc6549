// The panes' shared place: every move clamps to the files and keeps the caret
// in sight, and tells the panes once.
#include "ui/compare/hex_cursor.h"

#include <algorithm>

void HexCursor::Reset(std::uint64_t size)
{
    // The visible row count is kept, because it follows the panes' height rather than the files.
    m_size = size;
    m_caret = m_anchor = 0;
    m_topRow = 0;
    emit Changed();
}

std::uint64_t HexCursor::Rows() const
{
    // Rounded up, so 33 bytes make 3 rows and 0 bytes still make 1.
    return std::max<std::uint64_t>(1, (m_size + kBytesPerRow - 1) / kBytesPerRow);
}

std::uint64_t HexCursor::MaxTopRow() const
{
    // The top row that puts the file's last row at the bottom of the view, or 0 when every row
    // fits.
    return Rows() > m_visibleRows ? Rows() - m_visibleRows : 0;
}

void HexCursor::SetVisibleRows(std::uint64_t rows)
{
    rows = std::max<std::uint64_t>(rows, 1);
    // Returning early when the count is unchanged means repeated resizes to the same height emit
    // nothing; otherwise the top is clamped and the caret brought back into sight before Changed.
    if (rows == m_visibleRows) return;
    m_visibleRows = rows;
    m_topRow = std::min(m_topRow, MaxTopRow());
    ShowCaret();
    emit Changed();
}

void HexCursor::ShowCaret()
{
    // Scrolls only as far as needed and emits nothing, so each caller emits Changed once, after
    // all of its own changes.
    const std::uint64_t row = m_caret / kBytesPerRow;
    if (row < m_topRow) m_topRow = row;
    if (row >= m_topRow + m_visibleRows) m_topRow = row - m_visibleRows + 1;
    m_topRow = std::min(m_topRow, MaxTopRow());
}

void HexCursor::MoveCaret(std::uint64_t offset, bool extend)
{
    m_caret = std::min(offset, LastOffset());
    if (!extend) m_anchor = m_caret;
    ShowCaret();
    emit Changed();
}

void HexCursor::MoveCaretBy(std::int64_t delta, bool extend)
{
    // The magnitude is taken in unsigned arithmetic so that even the most negative delta works,
    // and the end tests compare distances instead of adding, so nothing wraps; from caret 5, a
    // delta of -16 gives 0.
    const std::uint64_t magnitude =
        delta < 0 ? 0 - static_cast<std::uint64_t>(delta) : static_cast<std::uint64_t>(delta);
    const std::uint64_t to = delta < 0
                                 ? (m_caret > magnitude ? m_caret - magnitude : 0)
                                 : (LastOffset() - m_caret > magnitude ? m_caret + magnitude : LastOffset());
    MoveCaret(to, extend);
}

void HexCursor::ShowFromAfar(std::uint64_t offset)
{
    const std::uint64_t row = offset / kBytesPerRow;
    if (row < m_topRow || row >= m_topRow + m_visibleRows) {
        // With 30 rows in sight, an out-of-sight row 100 puts row 90 at the top; a row that is
        // already in sight scrolls nothing.
        const std::uint64_t above = m_visibleRows / 3;
        m_topRow = std::min(row > above ? row - above : 0, MaxTopRow());
    }
}

void HexCursor::GoTo(std::uint64_t offset)
{
    m_caret = m_anchor = std::min(offset, LastOffset());
    ShowFromAfar(m_caret);
    emit Changed();
}

void HexCursor::Select(std::uint64_t first, std::uint64_t last)
{
    // The anchor takes the greater of the two offsets, so the bytes between them are selected
    // whichever order they come in.
    m_anchor = std::min(std::max(first, last), LastOffset());
    m_caret = std::min(first, LastOffset());
    ShowFromAfar(m_caret);
    emit Changed();
}

void HexCursor::Page(int direction, bool extend)
{
    const std::uint64_t rows = std::max<std::uint64_t>(m_visibleRows, 1);
    const std::uint64_t bytes = rows * kBytesPerRow;
    if (direction > 0) {
        m_topRow = std::min(m_topRow + rows, MaxTopRow());
        m_caret = LastOffset() - m_caret > bytes ? m_caret + bytes : LastOffset();
    } else {
        m_topRow = m_topRow > rows ? m_topRow - rows : 0;
        m_caret = m_caret > bytes ? m_caret - bytes : 0;
    }
    if (!extend) m_anchor = m_caret;
    // Near either end the top row is clamped while the caret still moves, so ShowCaret runs
    // afterwards to keep the caret in sight.
    ShowCaret();
    emit Changed();
}

void HexCursor::ScrollTo(std::uint64_t row)
{
    // Only the rows move, so the caret may leave sight; nothing is emitted when the row does not
    // change.
    row = std::min(row, MaxTopRow());
    if (row == m_topRow) return;
    m_topRow = row;
    emit Changed();
}

void HexCursor::ScrollBy(std::int64_t rows)
{
    if (rows < 0) {
        // Scrolling up stops at row 0 instead of wrapping.
        const std::uint64_t up = 0 - static_cast<std::uint64_t>(rows);
        ScrollTo(m_topRow > up ? m_topRow - up : 0);
    } else {
        ScrollTo(m_topRow + static_cast<std::uint64_t>(rows));
    }
}
