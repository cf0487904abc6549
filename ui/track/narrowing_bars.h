// The narrowing of the tracking window's last search, beside its snapshot
// list: in each snapshot's row, how many candidates were left after its
// condition, as a number over a bar on a log scale from one to the offsets
// looked at, so that a condition that wiped out everything (no bar, a red
// mark), or narrowed nothing (a bar as long as the one before), shows at once.
#pragma once

#include <QStyledItemDelegate>
#include <cstdint>
#include <vector>

class SnapshotList;

class NarrowingBars final : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The count and the scale's top, in the count items' data.
    static constexpr int kCountRole = Qt::UserRole + 1;
    static constexpr int kScaleRole = Qt::UserRole + 2;
    // The colours of a bar, and of the mark of a count of 0.
    static const QColor kBarColour;
    static const QColor kNoneColour;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The length of a count's bar in a cell `width` pixels wide: 0 for 0,
    // `width` for the scale's top, log-scaled between.
    [[nodiscard]] static int BarLength(std::uint64_t count, std::uint64_t scale, int width);
};

// Shows `counts` (one per listed snapshot, in order) over a scale of
// `searched` offsets in the list's count column, each with its tip; the
// search ended early when `finished` is false, and the tips say so. Counts of
// another number of snapshots show nothing.
void ShowNarrowing(SnapshotList& list, const std::vector<std::uint64_t>& counts, std::uint64_t searched,
                   bool finished);
// Empties the count column: what it showed no longer holds.
void ClearNarrowing(SnapshotList& list);
