// One of the compare window's two hex panes: a file's rows of 16 bytes (the
// row's offset, the bytes in hexadecimal, the bytes as text), painted only as
// far as they are in sight, with the bytes that differ from the other file
// marked and the part past either file's end marked as such. Where the rows
// are, the caret and the selection come from the cursor both panes share;
// keys, clicks and the wheel move that cursor.
#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "ui/compare/text_cells.h"

class CompareFiles;
class HexCursor;
class QMenu;

class HexPane final : public QWidget {
    Q_OBJECT

public:
    // Backgrounds: a byte that differs from the other file's; a byte only
    // this file has (the other ended); a place past this file's end.
    static const QColor kDifferColour;
    static const QColor kOnlyHereColour;
    static const QColor kPastEndColour;
    static constexpr int kRowHeight = 16;

    explicit HexPane(QWidget* parent = nullptr);

    // Shows file `side` of `files` where `cursor` says; neither is owned, and
    // both must outlive the pane.
    void SetSource(CompareFiles* files, int side, HexCursor* cursor);
    void SetTextEncoding(TextEncoding encoding);
    [[nodiscard]] TextEncoding Encoding() const { return m_encoding; }
    // The menu of what can be done at the caret, for the pane's context menu.
    void SetCaretMenu(QMenu* menu) { m_caretMenu = menu; }

    // The offset of the first byte in sight, and the whole rows in sight.
    [[nodiscard]] std::uint64_t TopOffset() const;
    [[nodiscard]] std::uint64_t WholeRows() const;
    // Where the byte at `offset` stands, in its hexadecimal and its text
    // column; empty when it is out of sight.
    [[nodiscard]] QRect HexCellRect(std::uint64_t offset) const;
    [[nodiscard]] QRect TextCellRect(std::uint64_t offset) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    [[nodiscard]] int CharWidth() const;
    [[nodiscard]] int OffsetDigits() const;
    [[nodiscard]] int HexX(int column) const;
    [[nodiscard]] int TextX(int column) const;
    // The byte under `point`; one past either end of a row is its nearest
    // byte, and above or below the rows the nearest row's, so that a drag
    // past an edge goes on.
    [[nodiscard]] std::optional<std::uint64_t> OffsetAt(QPoint point) const;

    CompareFiles* m_files = nullptr;
    int m_side = 0;
    HexCursor* m_cursor = nullptr;
    TextEncoding m_encoding = TextEncoding::Cp932;
    QMenu* m_caretMenu = nullptr;
    bool m_dragging = false;
};
