// Painting the map from the survey's slices: a pixel row sums the slices it
// covers (or shows the one slice it lies in, when rows outnumber slices).
#include "ui/compare/diff_map.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/compare/compare_survey.h"
#include "ui/compare/hex_cursor.h"

namespace {

__extension__ using Wide = unsigned __int128;

std::uint64_t Scale(std::uint64_t value, std::uint64_t numerator, std::uint64_t denominator)
{
    return static_cast<std::uint64_t>(static_cast<Wide>(value) * numerator / denominator);
}

// From a pale red for one differing byte in a slice to a deep red for all,
// on a scale of orders of magnitude, so that one byte in four million shows.
QColor DifferColour(double fraction)
{
    const double level = std::clamp((std::log10(std::max(fraction, 1e-7)) + 7.0) / 7.0, 0.0, 1.0);
    const double t = 0.3 + 0.7 * level;
    return QColor::fromRgbF(static_cast<float>(1.0 - 0.25 * t), static_cast<float>(0.75 * (1.0 - t)),
                            static_cast<float>(0.75 * (1.0 - t)));
}

}  // namespace

const QColor DiffMap::kEqualColour(0xff, 0xff, 0xff);
const QColor DiffMap::kUnreadColour(0xe8, 0xe8, 0xe8);
const QColor DiffMap::kRestColour(0x78, 0x9c, 0xe0);

DiffMap::DiffMap(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumWidth(16);
}

void DiffMap::SetSource(const CompareSurvey* survey, const HexCursor* cursor)
{
    m_survey = survey;
    m_cursor = cursor;
    update();
}

std::uint64_t DiffMap::OffsetAtRow(int y) const
{
    if (!m_survey || m_survey->Longer() == 0) return 0;
    const int row = std::clamp(y - 1, 0, Rows() - 1);
    return Scale(m_survey->Longer(), static_cast<std::uint64_t>(row), static_cast<std::uint64_t>(Rows()));
}

int DiffMap::RowOfOffset(std::uint64_t offset) const
{
    if (!m_survey || m_survey->Longer() == 0) return 1;
    const std::uint64_t row = Scale(std::min(offset, m_survey->Longer() - 1),
                                    static_cast<std::uint64_t>(Rows()), m_survey->Longer());
    return 1 + static_cast<int>(row);
}

QColor DiffMap::RowColour(int y) const
{
    if (!m_survey || !m_survey->Started() || m_survey->Longer() == 0) return kUnreadColour;
    const int row = std::clamp(y - 1, 0, Rows() - 1);
    const std::uint64_t longer = m_survey->Longer();
    const std::uint64_t first =
        Scale(longer, static_cast<std::uint64_t>(row), static_cast<std::uint64_t>(Rows()));
    std::uint64_t end =
        Scale(longer, static_cast<std::uint64_t>(row) + 1, static_cast<std::uint64_t>(Rows()));
    end = std::max(end, first + 1);
    const std::uint64_t common = m_survey->Common();
    // The longer file's rest shows on every row that reaches it, however
    // small a part of the files it is.
    if (end > common) return kRestColour;
    // The slices the row covers, within the common part.
    const std::uint64_t sliceBytes = m_survey->SliceBytes();
    const std::size_t firstSlice = static_cast<std::size_t>(first / sliceBytes);
    const std::size_t endSlice = std::max(
        firstSlice + 1, static_cast<std::size_t>((std::min(end, common) + sliceBytes - 1) / sliceBytes));
    std::uint64_t differing = 0;
    for (std::size_t slice = firstSlice; slice < endSlice && slice < m_survey->SliceCount(); ++slice)
        differing += m_survey->Differing(slice);
    const std::uint64_t sliceStart = static_cast<std::uint64_t>(firstSlice) * sliceBytes;
    const std::uint64_t sliceEnd =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(endSlice) * sliceBytes, common);
    if (differing > 0)
        return DifferColour(static_cast<double>(differing) / static_cast<double>(sliceEnd - sliceStart));
    return m_survey->Done() >= sliceEnd ? kEqualColour : kUnreadColour;
}

void DiffMap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const int width = this->width() - 2;
    for (int y = 1; y <= Rows(); ++y) painter.fillRect(1, y, width, 1, RowColour(y));
    if (!m_cursor || !m_survey || m_survey->Longer() == 0) return;
    // The rows in sight as a bracket at the left edge, the caret as a line.
    const int top = RowOfOffset(m_cursor->TopOffset());
    const int bottom =
        RowOfOffset(m_cursor->TopOffset() + m_cursor->VisibleRows() * HexCursor::kBytesPerRow - 1);
    painter.fillRect(1, top, 3, std::max(1, bottom - top + 1), palette().color(QPalette::Highlight));
    painter.fillRect(1, RowOfOffset(m_cursor->Caret()), width, 2, Qt::black);
}

void DiffMap::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) emit Clicked(OffsetAtRow(event->position().toPoint().y()));
}

void DiffMap::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) emit Clicked(OffsetAtRow(event->position().toPoint().y()));
}
