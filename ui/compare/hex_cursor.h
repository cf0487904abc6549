// Where the compare window's two panes are: the first row in sight, the
// caret and the selection, shared by both panes so that they always scroll
// together and show the same caret. Offsets run over the longer file.
#pragma once

#include <QObject>
#include <algorithm>
#include <cstdint>

class HexCursor final : public QObject {
    Q_OBJECT

public:
    static constexpr std::uint64_t kBytesPerRow = 16;

    explicit HexCursor(QObject* parent = nullptr) : QObject(parent) {}

    // Starts over on files of which the longer has `size` bytes: the caret
    // at 0, nothing selected, the first row at the top.
    void Reset(std::uint64_t size);
    [[nodiscard]] std::uint64_t Size() const { return m_size; }

    [[nodiscard]] std::uint64_t Caret() const { return m_caret; }
    [[nodiscard]] std::uint64_t Anchor() const { return m_anchor; }
    // The selection, from its first byte to past its last: the bytes from
    // the anchor to the caret, both included; just the caret when they meet.
    [[nodiscard]] std::uint64_t SelectionBegin() const { return std::min(m_anchor, m_caret); }
    [[nodiscard]] std::uint64_t SelectionEnd() const { return std::max(m_anchor, m_caret) + 1; }

    [[nodiscard]] std::uint64_t TopRow() const { return m_topRow; }
    [[nodiscard]] std::uint64_t TopOffset() const { return m_topRow * kBytesPerRow; }
    // Rows of the longer file (at least one, for an empty file's caret).
    [[nodiscard]] std::uint64_t Rows() const;
    [[nodiscard]] std::uint64_t MaxTopRow() const;
    // The whole rows the panes show; set by the panes as they are resized.
    [[nodiscard]] std::uint64_t VisibleRows() const { return m_visibleRows; }
    void SetVisibleRows(std::uint64_t rows);

    // Puts the caret at `offset` (the last byte at most); with `extend` the
    // anchor stays, else it follows. The rows scroll as little as brings the
    // caret into sight.
    void MoveCaret(std::uint64_t offset, bool extend);
    // Moves the caret by `delta` bytes (no further than either end).
    void MoveCaretBy(std::int64_t delta, bool extend);
    // Goes to `offset` from afar: caret and anchor there, and, when it is out
    // of sight, its row a third of the way down.
    void GoTo(std::uint64_t offset);
    // Selects `first` to `last` with the caret on `first`, shown as GoTo does.
    void Select(std::uint64_t first, std::uint64_t last);
    // A page: the caret and the rows both move by the rows in sight.
    void Page(int direction, bool extend);

    void ScrollTo(std::uint64_t row);
    void ScrollBy(std::int64_t rows);

signals:
    // The caret, the selection or the rows in sight changed.
    void Changed();

private:
    [[nodiscard]] std::uint64_t LastOffset() const { return m_size == 0 ? 0 : m_size - 1; }
    void ShowCaret();
    void ShowFromAfar(std::uint64_t offset);

    std::uint64_t m_size = 0;
    std::uint64_t m_caret = 0;
    std::uint64_t m_anchor = 0;
    std::uint64_t m_topRow = 0;
    std::uint64_t m_visibleRows = 1;
};
