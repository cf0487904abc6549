// The snapshots' conditions in the tracking window: whether each reads for
// its snapshot and what the search looks for, an edit taken or refused with
// its reason, the ones that no longer read marked, and the request they make.
#pragma once

#include <QString>
#include <optional>

#include "core/search/track_request.h"
#include "ui/track/track_reasons.h"

class QTableWidget;
class QTableWidgetItem;
class SnapshotList;

// Why `text` cannot be the condition of snapshot `row` (from 0) for
// `target`, as the user is told it; empty when it can.
[[nodiscard]] QString ConditionProblem(const QString& text, const ConditionTarget& target, int row);

class TrackConditions {
public:
    // Works on the condition column of `list`, shown by `grid`; both the
    // window's, and alive as long as this object.
    TrackConditions(SnapshotList& list, QTableWidget& grid) : m_list(list), m_grid(grid) {}

    // Marks the conditions that do not read for their snapshot and `target`
    // (after a move, a removal or a change of type) in red, each with its
    // reason as a tip; the others as usual.
    void Mark(const ConditionTarget& target);

    // A condition the user edited in its cell: taken, cleaned, when it reads
    // for its snapshot; otherwise the cell keeps the condition it had, the
    // user is told why once the edit is over, and the cell opens again with
    // the text as typed, to be put right. True when a condition other than
    // the one the cell had was taken.
    bool TakeEdit(QTableWidgetItem& item, const ConditionTarget& target);
    // True from a refused edit until its reason has been told.
    [[nodiscard]] bool RefusalPending() const { return m_refusalPending; }

    // The listed snapshots with their conditions, for what `query` looks for
    // (its subject, type, byte orders, encoding and alignment). The first
    // condition that does not read is told, its cell selected, and nothing is
    // returned; so are conditions that do not go together.
    [[nodiscard]] std::optional<quarnel::TrackRequest> Request(const quarnel::TrackQuery& query);

private:
    void Refuse(int row, const QString& typed, const QString& reason);

    SnapshotList& m_list;
    QTableWidget& m_grid;
    bool m_refusalPending = false;
};
