// Painting a pane's rows in sight and turning keys, clicks and the wheel into
// moves of the shared cursor.
#include "ui/compare/hex_pane.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <vector>

#include "ui/compare/compare_files.h"
#include "ui/compare/hex_cursor.h"
#include "ui/widgets/form_fonts.h"

namespace {

constexpr int kMargin = 4;
constexpr int kColumns = static_cast<int>(HexCursor::kBytesPerRow);
// What a text cell reads past the row in sight: the rest of a character of
// up to four bytes that starts in it.
constexpr std::size_t kLookAhead = 3;
// Upper-case hex digits, indexed by a nibble's value.
constexpr char kHexDigits[] = "0123456789ABCDEF";

QString HexText(std::uint64_t value, int digits)
{
    // Filled from the right and stopped once the value runs out, so the leading zeros stay:
    // HexText(0x1A2, 8) gives "000001A2".
    QString text(digits, QLatin1Char('0'));
    for (int i = digits - 1; i >= 0 && value != 0; --i, value >>= 4)
        text[i] = QLatin1Char(kHexDigits[value & 0xF]);
    return text;
}

}  // namespace

const QColor HexPane::kDifferColour(0xff, 0xa8, 0xa8);
const QColor HexPane::kOnlyHereColour(0xb4, 0xd4, 0xff);
const QColor HexPane::kPastEndColour(0xdc, 0xdc, 0xdc);

HexPane::HexPane(QWidget* parent) : QWidget(parent)
{
    setFont(FixedPitchFont());
    setFocusPolicy(Qt::StrongFocus);
    // Qt fills the pane with the Base colour before each paint, so paintEvent only has to draw the
    // marks and the text.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setCursor(Qt::IBeamCursor);
}

void HexPane::SetSource(CompareFiles* files, int side, HexCursor* cursor)
{
    m_files = files;
    m_side = side;
    m_cursor = cursor;
    // qOverload<> picks QWidget's update that takes no arguments, so every move of the shared
    // cursor repaints this pane; updateGeometry is needed because the size hints depend on the
    // files' length through OffsetDigits.
    connect(m_cursor, &HexCursor::Changed, this, qOverload<>(&QWidget::update));
    updateGeometry();
    update();
}

void HexPane::SetTextEncoding(TextEncoding encoding)
{
    m_encoding = encoding;
    update();
}

int HexPane::CharWidth() const
{
    // The width of '0' is one cell of the fixed-pitch font, kept at least 1 so that OffsetAt can
    // divide by it.
    return std::max(1, QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')));
}

int HexPane::OffsetDigits() const
{
    const std::uint64_t last = m_files && m_files->Longer() > 0 ? m_files->Longer() - 1 : 0;
    // At least eight hex digits, plus one for each further nibble the last offset needs, up to
    // sixteen: a longer file of 0x100000000 bytes has its last offset at 0xFFFFFFFF and keeps 8
    // digits, while one more byte needs 9.
    int digits = 8;
    while (digits < 16 && (last >> (4 * digits)) != 0) ++digits;
    return digits;
}

int HexPane::HexX(int column) const
{
    // The layout is counted in character cells: the offset, two blanks, then three cells per byte
    // (two digits and a gap); with 8 digits, column 0 starts 10 cells in.
    return kMargin + (OffsetDigits() + 2 + 3 * column) * CharWidth();
}

int HexPane::TextX(int column) const
{
    // The text column starts one cell past the last hex gap, which is cell 59 with 8 digits.
    return kMargin + (OffsetDigits() + 2 + 3 * kColumns + 1 + column) * CharWidth();
}

QSize HexPane::sizeHint() const
{
    // Room for a whole row plus one spare cell, and twenty rows of height; the minimum keeps the
    // row's width but only four rows.
    return {TextX(kColumns) + kMargin + CharWidth(), 20 * kRowHeight};
}

QSize HexPane::minimumSizeHint() const
{
    return {TextX(kColumns) + kMargin, 4 * kRowHeight};
}

std::uint64_t HexPane::TopOffset() const
{
    return m_cursor ? m_cursor->TopOffset() : 0;
}

std::uint64_t HexPane::WholeRows() const
{
    // Only rows that fit completely are counted, at least one; the cursor pages by these and keeps
    // the caret within them, while paintEvent also draws the partly shown row below.
    return static_cast<std::uint64_t>(std::max(1, height() / kRowHeight));
}

QRect HexPane::HexCellRect(std::uint64_t offset) const
{
    const std::uint64_t top = TopOffset();
    // Null for any offset outside the whole rows in sight, which tells paintEvent not to draw the
    // caret.
    if (offset < top || offset >= top + WholeRows() * HexCursor::kBytesPerRow) return {};
    const auto row = static_cast<int>((offset - top) / HexCursor::kBytesPerRow);
    const auto column = static_cast<int>((offset - top) % HexCursor::kBytesPerRow);
    return {HexX(column), row * kRowHeight, 2 * CharWidth(), kRowHeight};
}

QRect HexPane::TextCellRect(std::uint64_t offset) const
{
    const QRect hex = HexCellRect(offset);
    if (hex.isNull()) return {};
    const auto column = static_cast<int>((offset - TopOffset()) % HexCursor::kBytesPerRow);
    return {TextX(column), hex.y(), CharWidth(), kRowHeight};
}

void HexPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The cursor learns the new row count after the base class has handled the resize, and clamps
    // its top row to fit.
    if (m_cursor) m_cursor->SetVisibleRows(WholeRows());
}

void HexPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_files || !m_cursor) return;
    if (!m_files->IsOpen()) {
        painter.drawText(rect().adjusted(kMargin, kMargin, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("ﾌｧｲﾙが開かれていません。"));
        return;
    }
    const int cw = CharWidth();
    // Places the baseline so that the font sits centred in a row: its ascent plus half of what the
    // row height leaves over, which is 2 pixels more for a font 14 high in rows of 18.
    const int ascent = QFontMetrics(font()).ascent() + (kRowHeight - QFontMetrics(font()).height()) / 2;
    // One row more than fits, so that a partly shown last row is painted too.
    const std::uint64_t rows = static_cast<std::uint64_t>(height() / kRowHeight + 1);
    const std::uint64_t top = TopOffset();
    const std::size_t count = static_cast<std::size_t>(rows * HexCursor::kBytesPerRow);
    // This side is read kLookAhead bytes further so that a character starting in the last cells
    // can be decoded whole, while the other side needs only the bytes being compared; the checks
    // below against each vector's size cover reads that come back shorter.
    const std::vector<std::uint8_t> mine = m_files->Read(m_side, top, count + kLookAhead);
    const std::vector<std::uint8_t> other = m_files->Read(1 - m_side, top, count);
    const std::uint64_t mySize = m_files->Size(m_side);
    const std::uint64_t otherSize = m_files->Size(1 - m_side);
    const std::uint64_t longer = m_files->Longer();
    // Cells are asked for only up to the bytes in sight, while the look-ahead bytes stay in the
    // vector.
    const std::vector<TextCell> cells = DecodeCells(mine, std::min(count, mine.size()), m_encoding);
    const std::uint64_t selectionBegin = m_cursor->SelectionBegin();
    const std::uint64_t selectionEnd = m_cursor->SelectionEnd();
    // When anchor and caret meet, nothing is highlighted; the caret shows only as the box drawn at
    // the end.
    const bool selecting = m_cursor->Anchor() != m_cursor->Caret();
    const QPalette& colours = palette();
    const int digits = OffsetDigits();

    for (std::uint64_t row = 0; row < rows; ++row) {
        const std::uint64_t rowOffset = top + row * HexCursor::kBytesPerRow;
        // Rows past the longer file are left blank, except that two empty files still show row 0's
        // offset.
        if (rowOffset >= longer && !(row == 0 && longer == 0)) break;
        const int y = static_cast<int>(row) * kRowHeight;
        painter.setPen(colours.color(QPalette::PlaceholderText));
        painter.drawText(kMargin, y + ascent, HexText(rowOffset, digits));
        QString hexRow(3 * kColumns, QLatin1Char(' '));
        for (int column = 0; column < kColumns; ++column) {
            const std::uint64_t offset = rowOffset + static_cast<std::uint64_t>(column);
            if (offset >= longer) break;
            const std::size_t index = static_cast<std::size_t>(offset - top);
            const bool have = index < mine.size();
            // What marks the byte, the selection first.
            QColor background;
            // After the selection come the bytes past this side's end, then the bytes only this
            // side has, then the bytes that differ from the other side; equal bytes keep the base
            // colour because background stays invalid.
            if (selecting && offset >= selectionBegin && offset < selectionEnd) {
                background = colours.color(QPalette::Highlight);
            } else if (offset >= mySize) {
                background = kPastEndColour;
            } else if (offset >= otherSize) {
                background = kOnlyHereColour;
            } else if (have && index < other.size() && mine[index] != other[index]) {
                background = kDifferColour;
            }
            const QRect hexCell(HexX(column), y, 2 * cw, kRowHeight);
            const QRect textCell(TextX(column), y, cw, kRowHeight);
            if (background.isValid()) {
                // Neighbouring marked bytes join across the space between them.
                const bool joined = column + 1 < kColumns && offset + 1 < longer;
                // Widening the fill by one cell covers the gap up to the next column's first
                // digit, since columns are three cells apart; this is not done after the row's
                // last column or after the file's last byte.
                painter.fillRect(hexCell.adjusted(0, 0, joined ? cw : 0, 0), background);
                painter.fillRect(textCell, background);
            }
            // Bytes this side lacks stay blank in the row's string, which is drawn once for the
            // whole row.
            if (have) {
                hexRow[3 * column] = QLatin1Char(kHexDigits[mine[index] >> 4]);
                hexRow[3 * column + 1] = QLatin1Char(kHexDigits[mine[index] & 0xF]);
            }
        }
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(HexX(0), y + ascent, hexRow);
        // The row's half-width characters in one string, a cell each (the
        // fixed-pitch font gives them one width); the others one by one.
        QString narrow(kColumns, QLatin1Char(' '));
        for (int column = 0; column < kColumns; ++column) {
            // Cells are numbered from the first byte in sight, so this index equals offset minus
            // top, as in the hex loop.
            const std::size_t index =
                static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(column);
            if (index >= cells.size() || cells[index].text.isEmpty()) continue;
            const TextCell& cell = cells[index];
            // Only a single ASCII character one cell wide goes into the shared string; anything
            // else is drawn at its own column's x, so its width cannot push the later cells along.
            if (cell.width == 1 && cell.text.size() == 1 && cell.text[0].unicode() < 0x80) {
                narrow[column] = cell.text[0];
            } else {
                painter.drawText(TextX(column), y + ascent, cell.text);
            }
        }
        painter.drawText(TextX(0), y + ascent, narrow);
        // The selection's text in the highlight's own colour.
        if (selecting) {
            // The selected bytes this side has are drawn again over the text already painted, this
            // time in the highlighted-text colour.
            painter.setPen(colours.color(QPalette::HighlightedText));
            for (int column = 0; column < kColumns; ++column) {
                const std::uint64_t offset = rowOffset + static_cast<std::uint64_t>(column);
                const std::size_t index = static_cast<std::size_t>(offset - top);
                if (offset < selectionBegin || offset >= selectionEnd || index >= mine.size()) continue;
                painter.drawText(HexX(column), y + ascent,
                                 QString(QLatin1Char(kHexDigits[mine[index] >> 4])) +
                                     QLatin1Char(kHexDigits[mine[index] & 0xF]));
                if (index < cells.size() && !cells[index].text.isEmpty())
                    painter.drawText(TextX(column), y + ascent, cells[index].text);
            }
        }
    }

    // The caret: a box round its byte in both columns, drawn bold where the
    // keys go.
    const QRect hex = HexCellRect(m_cursor->Caret());
    if (!hex.isNull()) {
        // Bold and in the text colour only while this pane has the keyboard focus; without focus
        // the box is thin and in the mid colour.
        QPen pen(hasFocus() ? colours.color(QPalette::Text) : colours.color(QPalette::Mid));
        pen.setWidth(hasFocus() ? 2 : 1);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The hex box starts one pixel to the left of the digits.
        painter.drawRect(hex.adjusted(-1, 0, 0, -1));
        painter.drawRect(TextCellRect(m_cursor->Caret()).adjusted(0, 0, -1, -1));
    }
}

void HexPane::keyPressEvent(QKeyEvent* event)
{
    if (!m_cursor) return QWidget::keyPressEvent(event);
    // With Shift the anchor stays where it is, so the move extends the selection.
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const auto row = static_cast<std::int64_t>(HexCursor::kBytesPerRow);
    const std::uint64_t caret = m_cursor->Caret();
    switch (event->key()) {
    case Qt::Key_Left: m_cursor->MoveCaretBy(-1, extend); break;
    case Qt::Key_Right: m_cursor->MoveCaretBy(1, extend); break;
    case Qt::Key_Up: m_cursor->MoveCaretBy(-row, extend); break;
    case Qt::Key_Down: m_cursor->MoveCaretBy(row, extend); break;
    case Qt::Key_PageUp: m_cursor->Page(-1, extend); break;
    case Qt::Key_PageDown: m_cursor->Page(1, extend); break;
    case Qt::Key_Home:
        // Home goes to the start of the caret's row and Ctrl+Home to offset 0; from caret 37, Home
        // gives 32 and End gives 47.
        m_cursor->MoveCaret(control ? 0 : caret - caret % HexCursor::kBytesPerRow, extend);
        break;
    case Qt::Key_End:
        // End aims at the row's last byte and Ctrl+End at UINT64_MAX; MoveCaret clamps both to the
        // file's last byte.
        m_cursor->MoveCaret(
            control ? UINT64_MAX : caret - caret % HexCursor::kBytesPerRow + HexCursor::kBytesPerRow - 1,
            extend);
        break;
    // Any other key goes to QWidget unaccepted, so the parents can still handle it.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

std::optional<std::uint64_t> HexPane::OffsetAt(QPoint point) const
{
    if (!m_cursor) return std::nullopt;
    const int cw = CharWidth();
    int column = -1;
    // Points from half a cell before the text column count as text, where each byte takes one
    // cell.
    if (point.x() >= TextX(0) - cw / 2) {
        column = (point.x() - TextX(0)) / cw;
    } else {
        // A hex column's area begins half a cell before its first digit: with cells 8 wide and
        // HexX(0) at 84, x 103 falls in column 0 and x 104 in column 1.
        column = (point.x() - HexX(0) + cw / 2) / (3 * cw);
    }
    // Points past either side map to the nearest column.
    column = std::clamp(column, 0, kColumns - 1);
    const std::uint64_t top = m_cursor->TopRow();
    std::uint64_t row = top;
    // Above the pane (negative y while dragging) the row above the top is chosen, so MoveCaret
    // scrolls up one row per move; points below the whole rows scroll down in the same way.
    if (point.y() >= 0) {
        row = top + static_cast<std::uint64_t>(point.y() / kRowHeight);
    } else {
        row = top > 0 ? top - 1 : 0;
    }
    // Offsets past the files' end are left for MoveCaret to clamp.
    return row * HexCursor::kBytesPerRow + static_cast<std::uint64_t>(column);
}

void HexPane::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Focus moves here first so that the caret box is drawn bold in this pane.
    setFocus(Qt::MouseFocusReason);
    if (const std::optional<std::uint64_t> offset = OffsetAt(event->position().toPoint())) {
        m_dragging = true;
        // Shift-click extends from the current anchor, and the press starts a drag that the
        // following moves extend.
        m_cursor->MoveCaret(*offset, event->modifiers() & Qt::ShiftModifier);
    }
}

void HexPane::mouseMoveEvent(QMouseEvent* event)
{
    // Only a drag begun by a left press in this pane moves the caret.
    if (!m_dragging) return;
    if (const std::optional<std::uint64_t> offset = OffsetAt(event->position().toPoint()))
        m_cursor->MoveCaret(*offset, true);
}

void HexPane::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) m_dragging = false;
}

void HexPane::wheelEvent(QWheelEvent* event)
{
    // Counts whole notches only: angleDelta is in eighths of a degree, 120 to a notch, so a
    // smaller movement gives zero steps and goes to QWidget. Rolling toward the user gives
    // negative steps and scrolls down, so one notch with three wheel lines moves three rows.
    const int steps = event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
    if (!m_cursor || steps == 0) return QWidget::wheelEvent(event);
    m_cursor->ScrollBy(-static_cast<std::int64_t>(steps) * QApplication::wheelScrollLines());
    event->accept();
}

void HexPane::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Repaints so that the caret box switches between bold and thin.
    update();
}

void HexPane::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void HexPane::contextMenuEvent(QContextMenuEvent* event)
{
    // Nothing is shown when no caret menu has been set.
    if (m_caretMenu) m_caretMenu->exec(event->globalPos());
}
