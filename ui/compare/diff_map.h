// The map of the whole files beside the compare window's panes: each row of
// pixels stands for one slice of the longer file and is the darker the more
// of its bytes differ (a single differing byte still shows), the part only
// the longer file has in a colour of its own, what has not been read yet
// paler. The caret's place and the rows in sight are marked. A click goes
// there.
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>

class CompareSurvey;
class HexCursor;

class DiffMap final : public QWidget {
    Q_OBJECT

public:
    static const QColor kEqualColour;
    static const QColor kUnreadColour;
    static const QColor kRestColour;

    explicit DiffMap(QWidget* parent = nullptr);

    // Shows what `survey` has found, with `cursor`'s place; neither is owned.
    void SetSource(const CompareSurvey* survey, const HexCursor* cursor);

    // The first offset of the slice that pixel row `y` stands for, and the
    // pixel row of `offset`.
    [[nodiscard]] std::uint64_t OffsetAtRow(int y) const;
    [[nodiscard]] int RowOfOffset(std::uint64_t offset) const;
    // The colour of pixel row `y` as painted now.
    [[nodiscard]] QColor RowColour(int y) const;

    [[nodiscard]] QSize sizeHint() const override { return {24, 200}; }

signals:
    // A click on the map: the offset its row stands for.
    void Clicked(std::uint64_t offset);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // Pixel rows inside the frame, and the first of them.
    [[nodiscard]] int Rows() const { return std::max(1, height() - 2); }

    const CompareSurvey* m_survey = nullptr;
    const HexCursor* m_cursor = nullptr;
};
