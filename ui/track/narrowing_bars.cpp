// Drawing the narrowing bars in the snapshot list's count column.
#include "ui/track/narrowing_bars.h"

#include <QApplication>
#include <QLocale>
#include <QPainter>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "ui/track/snapshot_list.h"

const QColor NarrowingBars::kBarColour(0x5b, 0x8f, 0xd9);
const QColor NarrowingBars::kNoneColour(0xc0, 0x00, 0x00);

namespace {

// Digits grouped by thousands, whatever the system's locale.
QString Grouped(std::uint64_t count)
{
    // The Japanese locale groups digits with commas on every system, so 1234567 becomes
    // "1,234,567".
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(static_cast<qulonglong>(count));
}

}  // namespace

int NarrowingBars::BarLength(std::uint64_t count, std::uint64_t scale, int width)
{
    // A zero scale is refused because log1p(0) is 0 and would be the divisor. A zero count or a
    // non-positive width also gives no bar.
    if (count == 0 || scale == 0 || width <= 0) return 0;
    // log(1 + n) so that one candidate still shows a sliver.
    const double share = std::log1p(static_cast<double>(count)) / std::log1p(static_cast<double>(scale));
    // Worked example: count 10, scale 1000, width 100 gives log1p(10) ≈ 2.398 over log1p(1000) ≈
    // 6.909, a share of about 0.347, so 35 pixels. The clamp keeps the bar between 1 pixel and the
    // full width, even when the count exceeds the scale.
    return std::clamp(static_cast<int>(std::lround(share * width)), 1, width);
}

void NarrowingBars::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    // The base delegate paints first, drawing the background and selection, and the bar and number
    // go over it.
    QStyledItemDelegate::paint(painter, option, index);
    const QVariant count = index.data(kCountRole);
    // A cell with no count role, as ClearNarrowing leaves it, gets only the base painting.
    if (!count.isValid()) return;
    const auto n = count.toULongLong();
    const auto scale = index.data(kScaleRole).toULongLong();
    // The bar sits 2 pixels in from each side and 3 from the top and bottom.
    const QRect area = option.rect.adjusted(2, 3, -2, -3);
    // save and restore keep the pen change below from reaching later painting with this painter.
    painter->save();
    if (n == 0) {
        // A count of 0 gets a 2-pixel red mark at the left instead of a bar.
        painter->fillRect(QRect(area.left(), area.top(), 2, area.height()), kNoneColour);
    } else {
        painter->fillRect(QRect(area.left(), area.top(), BarLength(n, scale, area.width()), area.height()),
                          kBarColour);
    }
    painter->setPen(option.palette.color(QPalette::Text));
    // The grouped count is drawn right-aligned over the bar in the palette's text colour.
    painter->drawText(option.rect.adjusted(2, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, Grouped(n));
    painter->restore();
}

void ShowNarrowing(SnapshotList& list, const std::vector<std::uint64_t>& counts, std::uint64_t searched,
                   bool finished)
{
    // The Fill guard is held for the whole update and released when the function returns, on
    // either path.
    const SnapshotList::Fill filling(list);
    // Counts that do not match the listed rows one for one are not shown; the column is emptied
    // instead.
    if (counts.size() != static_cast<std::size_t>(list.Count())) {
        ClearNarrowing(list);
        return;
    }
    for (int row = 0; row < list.Count(); ++row) {
        QTableWidgetItem* item = list.CountItem(row);
        const std::uint64_t count = counts[static_cast<std::size_t>(row)];
        item->setData(NarrowingBars::kCountRole, static_cast<qulonglong>(count));
        // Every row shares one scale, the offsets searched, so bar lengths compare across rows.
        item->setData(NarrowingBars::kScaleRole, static_cast<qulonglong>(searched));
        // The tip numbers the rows from 1, so row 0 speaks of file 1.
        QString tip = QStringLiteral("ﾌｧｲﾙ1から%1までの条件を満たす候補 %2件 (調べた %3件のうち)")
                          .arg(QString::number(row + 1), Grouped(count), Grouped(searched));
        if (!finished) tip += QStringLiteral("\n検索が途中で終わったため、そこまでに調べた分だけです。");
        item->setToolTip(tip);
    }
}

void ClearNarrowing(SnapshotList& list)
{
    const SnapshotList::Fill filling(list);
    for (int row = 0; row < list.Count(); ++row) {
        QTableWidgetItem* item = list.CountItem(row);
        // Empty QVariants make paint skip the bar and the number.
        item->setData(NarrowingBars::kCountRole, QVariant());
        item->setData(NarrowingBars::kScaleRole, QVariant());
        item->setToolTip(QString());
    }
}
