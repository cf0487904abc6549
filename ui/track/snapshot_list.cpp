// Adding, removing and moving the tracking window's snapshots.
#include "ui/track/snapshot_list.h"

#include <QBrush>
#include <QColor>
#include <QTableWidget>
#include <algorithm>

namespace {

// Where the path cell keeps a snapshot's facts and its mark.
enum FactRole : int {
    // These roles sit on the path cell, one above Qt::UserRole, which the condition cell uses for
    // its last accepted text.
    kSizeRole = Qt::UserRole + 1,
    kDigestRole,
    kTimeRole,
    kLabelRole,
    kNoteRole,
    kMarkRole,
};

}  // namespace

void SnapshotList::Add(const QStringList& paths)
{
    // The guard makes insertRow and setItem count as the list's own changes, so the window's
    // itemChanged handler does not take the new "*" for a condition the user typed.
    const Fill filling(*this);
    for (const QString& path : paths) {
        const int row = m_grid.rowCount();
        m_grid.insertRow(row);
        auto* pathItem = new QTableWidgetItem(path);
        // Path and count cells lack ItemIsEditable; only the condition cell can be typed into.
        pathItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        pathItem->setToolTip(path);
        m_grid.setItem(row, kPathColumn, pathItem);
        auto* condition = new QTableWidgetItem(QStringLiteral("*"));
        condition->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
        // The condition last taken, which a refused edit goes back to.
        condition->setData(Qt::UserRole, condition->text());
        m_grid.setItem(row, kConditionColumn, condition);
        auto* count = new QTableWidgetItem;
        count->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        m_grid.setItem(row, kCountColumn, count);
    }
}

void SnapshotList::Remove(int row)
{
    if (row < 0 || row >= m_grid.rowCount()) return;
    m_grid.removeRow(row);
    // After removing row 2 of 5, the new row 2 (the old third) becomes current; removing the last
    // of 3 rows selects the new last row, row 1.
    if (m_grid.rowCount() > 0) m_grid.setCurrentCell(std::min(row, m_grid.rowCount() - 1), kPathColumn);
}

void SnapshotList::Move(int from, int to)
{
    // currentColumn is -1 when no cell is current, so it is clamped to 0; the user's column is
    // kept through the swap.
    const int column = std::max(0, m_grid.currentColumn());
    {
        const Fill filling(*this);
        for (int c = 0; c < m_grid.columnCount(); ++c) {
            // Both items are detached with takeItem before either is set back, because setItem
            // deletes an item already in the target cell.
            QTableWidgetItem* moving = m_grid.takeItem(from, c);
            QTableWidgetItem* other = m_grid.takeItem(to, c);
            m_grid.setItem(to, c, moving);
            m_grid.setItem(from, c, other);
        }
    }
    // Set after the guard has ended: it changes the current cell, not a cell's contents.
    m_grid.setCurrentCell(to, column);
}

int SnapshotList::Count() const
{
    return m_grid.rowCount();
}

QStringList SnapshotList::Paths() const
{
    QStringList paths;
    for (int row = 0; row < m_grid.rowCount(); ++row) paths << Path(row);
    return paths;
}

QString SnapshotList::Path(int row) const
{
    // `row` must be in range: item() returns null outside it, and Add gives every row a path item.
    return m_grid.item(row, kPathColumn)->text();
}

QTableWidgetItem* SnapshotList::ConditionItem(int row) const
{
    return m_grid.item(row, kConditionColumn);
}

QTableWidgetItem* SnapshotList::CountItem(int row) const
{
    return m_grid.item(row, kCountColumn);
}

void SnapshotList::SetFacts(int row, const quarnel::WorkspaceSnapshot& facts)
{
    const Fill filling(*this);
    QTableWidgetItem* item = m_grid.item(row, kPathColumn);
    item->setData(kSizeRole, QVariant::fromValue<qulonglong>(facts.size));
    item->setData(kDigestRole, QString::fromStdString(facts.sha256));
    item->setData(kTimeRole, QString::fromStdString(facts.time));
    item->setData(kLabelRole, QString::fromStdString(facts.label));
    item->setData(kNoteRole, QString::fromStdString(facts.note));
    const QString label = QString::fromStdString(facts.label);
    // While a mark is set, its reason owns the tooltip; the label shows only on an unmarked row.
    if (Mark(row).isEmpty())
        item->setToolTip(label.isEmpty() ? item->text() : label + QLatin1Char('\n') + item->text());
}

quarnel::WorkspaceSnapshot SnapshotList::Facts(int row) const
{
    const QTableWidgetItem* item = m_grid.item(row, kPathColumn);
    quarnel::WorkspaceSnapshot facts;
    facts.path = item->text().toStdString();
    facts.size = item->data(kSizeRole).toULongLong();
    facts.sha256 = item->data(kDigestRole).toString().toStdString();
    facts.time = item->data(kTimeRole).toString().toStdString();
    facts.label = item->data(kLabelRole).toString().toStdString();
    facts.note = item->data(kNoteRole).toString().toStdString();
    // The condition is read from the condition cell's current text, not from a stored copy.
    facts.condition = ConditionItem(row)->text().toStdString();
    return facts;
}

void SnapshotList::SetMark(int row, const QString& reason)
{
    const Fill filling(*this);
    QTableWidgetItem* item = m_grid.item(row, kPathColumn);
    item->setData(kMarkRole, reason);
    // An empty reason restores the default background and a tooltip of the path alone.
    item->setBackground(reason.isEmpty() ? QBrush() : QBrush(QColor(255, 200, 200)));
    item->setToolTip(reason.isEmpty() ? item->text() : reason + QLatin1Char('\n') + item->text());
}

QString SnapshotList::Mark(int row) const
{
    return m_grid.item(row, kPathColumn)->data(kMarkRole).toString();
}
