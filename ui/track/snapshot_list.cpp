// Adding, removing and moving the tracking window's snapshots.
#include "ui/track/snapshot_list.h"

#include <QTableWidget>
#include <algorithm>

void SnapshotList::Add(const QStringList& paths)
{
    const Fill filling(*this);
    for (const QString& path : paths) {
        const int row = m_grid.rowCount();
        m_grid.insertRow(row);
        auto* pathItem = new QTableWidgetItem(path);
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
    if (m_grid.rowCount() > 0) m_grid.setCurrentCell(std::min(row, m_grid.rowCount() - 1), kPathColumn);
}

void SnapshotList::Move(int from, int to)
{
    const int column = std::max(0, m_grid.currentColumn());
    {
        const Fill filling(*this);
        for (int c = 0; c < m_grid.columnCount(); ++c) {
            QTableWidgetItem* moving = m_grid.takeItem(from, c);
            QTableWidgetItem* other = m_grid.takeItem(to, c);
            m_grid.setItem(to, c, moving);
            m_grid.setItem(from, c, other);
        }
    }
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
