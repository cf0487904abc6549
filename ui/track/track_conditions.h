// The snapshots' conditions in the tracking window: whether each reads for
// its snapshot and the chosen type, an edit taken or refused with its
// reason, the ones that no longer read marked, and the request they make.
#pragma once

#include <QString>
#include <optional>

#include "core/search/track_request.h"
#include "core/values/track_value.h"

class QTableWidget;
class QTableWidgetItem;
class SnapshotList;

// A condition as typed, made readable for ParseCondition: full-width
// characters (an input method's "＝１２００") become their ASCII forms, and
// blanks around it go.
[[nodiscard]] QString CleanCondition(const QString& typed);

// Why `text` cannot be the condition of snapshot `row` (from 0) for `type`,
// as the user is told it; empty when it can.
[[nodiscard]] QString ConditionProblem(const QString& text, quarnel::ValueType type, int row);

class TrackConditions {
public:
    // Works on the condition column of `list`, shown by `grid`; both the
    // window's, and alive as long as this object.
    TrackConditions(SnapshotList& list, QTableWidget& grid) : m_list(list), m_grid(grid) {}

    // Marks the conditions that do not read for their snapshot and `type`
    // (after a move, a removal or a change of type) in red, each with its
    // reason as a tip; the others as usual.
    void Mark(quarnel::ValueType type);

    // A condition the user edited in its cell: taken, cleaned, when it reads
    // for its snapshot; otherwise the cell keeps the condition it had, the
    // user is told why once the edit is over, and the cell opens again with
    // the text as typed, to be put right.
    void TakeEdit(QTableWidgetItem& item, quarnel::ValueType type);
    // True from a refused edit until its reason has been told.
    [[nodiscard]] bool RefusalPending() const { return m_refusalPending; }

    // The listed snapshots with their conditions, for the type, byte order
    // and alignment of `spec`. The first condition that does not read is
    // told, its cell selected, and nothing is returned; so is a spec the
    // core refuses.
    [[nodiscard]] std::optional<quarnel::TrackRequest> Request(const quarnel::TrackSpec& spec);

private:
    void Refuse(int row, const QString& typed, const QString& reason);

    SnapshotList& m_list;
    QTableWidget& m_grid;
    bool m_refusalPending = false;
};
