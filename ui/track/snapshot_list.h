// The tracking window's list of snapshots (its StringGrid1): a row per
// snapshot in the order they were taken, its path and its condition, added,
// removed and moved as the user asks (conditions are read in track_conditions.h).
#pragma once

#include <QStringList>

#include "core/workspace/workspace.h"

class QTableWidget;
class QTableWidgetItem;

class SnapshotList {
public:
    // The columns of the grid.
    static constexpr int kPathColumn = 0;
    static constexpr int kConditionColumn = 1;
    // The candidates the last search left after each snapshot (narrowing_bars.h).
    static constexpr int kCountColumn = 2;

    // Works on `grid`, which the window owns and which has the three columns.
    explicit SnapshotList(QTableWidget& grid) : m_grid(grid) {}

    // Appends a row for each path, in order, with the condition "*".
    void Add(const QStringList& paths);
    // Removes row `row`; the one after it (or before, at the end) is
    // selected then, so that several can be removed in a row.
    void Remove(int row);
    // Swaps row `from` with its neighbour `to`, conditions and all; the moved
    // one stays selected.
    void Move(int from, int to);

    [[nodiscard]] int Count() const;
    // The paths as listed, in order.
    [[nodiscard]] QStringList Paths() const;
    [[nodiscard]] QString Path(int row) const;
    [[nodiscard]] QTableWidgetItem* ConditionItem(int row) const;
    [[nodiscard]] QTableWidgetItem* CountItem(int row) const;

    // What a workspace keeps of snapshot `row` beside its path and condition
    // (size, digest, time, label, note), held by its path cell; empty facts
    // for one added by hand until they are read.
    void SetFacts(int row, const quarnel::WorkspaceSnapshot& facts);
    [[nodiscard]] quarnel::WorkspaceSnapshot Facts(int row) const;
    // A snapshot that changed or went missing since the workspace was saved:
    // marked, with `reason` as its tip, until accepted (an empty reason) or removed.
    void SetMark(int row, const QString& reason);
    [[nodiscard]] QString Mark(int row) const;

    // True while the list itself is changing the grid: the grid's change
    // notices are then no edits of the user's.
    [[nodiscard]] bool Filling() const { return m_filling; }

    // Changes made to the grid by the list or its conditions, not by the
    // user: Filling() is true while one lives.
    class Fill {
    public:
        explicit Fill(SnapshotList& list) : m_list(list), m_was(list.m_filling) { list.m_filling = true; }
        ~Fill() { m_list.m_filling = m_was; }
        Fill(const Fill&) = delete;
        Fill& operator=(const Fill&) = delete;

    private:
        SnapshotList& m_list;
        bool m_was;
    };

private:
    QTableWidget& m_grid;
    bool m_filling = false;
};
