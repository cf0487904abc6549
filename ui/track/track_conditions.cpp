// Reading, checking and refusing the tracking window's conditions.
#include "ui/track/track_conditions.h"

#include <QColor>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <string>
#include <vector>

#include "core/values/track_query.h"
#include "ui/app.h"
#include "ui/track/snapshot_list.h"
#include "ui/widgets/path_text.h"

namespace {

// Refused conditions are drawn in this fixed colour; accepted ones take the grid palette's text
// brush, so they follow the window's theme rather than a fixed black.
const QColor kRefusedColour(0xc0, 0x00, 0x00);

ConditionTarget TargetOf(const quarnel::TrackQuery& query)
{
    // Only the subject, type and encoding are taken from the query; these are all a single
    // condition is read against, while byte orders and alignment are left to Request.
    return {query.subject, query.type, query.encoding};
}

}  // namespace

QString ConditionProblem(const QString& text, const ConditionTarget& target, int row)
{
    // Callers test only whether the result is empty, so an acceptable text always yields an empty
    // string and a refused one a full message naming the file.
    const TargetParse read = ParseFor(text, target, row);
    return read.parse.Ok() ? QString() : ConditionMessage(text, read, target, row);
}

void TrackConditions::Mark(const ConditionTarget& target)
{
    const SnapshotList::Fill filling(m_list);
    // Every row is checked again, not only an edited one, because whether a text reads depends on
    // its row (row 0 has no earlier file to compare with) and on the target.
    for (int row = 0; row < m_list.Count(); ++row) {
        QTableWidgetItem* item = m_list.ConditionItem(row);
        const QString problem = ConditionProblem(item->text(), target, row);
        // An empty problem restores the normal brush, and the next line clears the tip, so a row
        // put right since it was last marked loses both.
        item->setForeground(problem.isEmpty() ? m_grid.palette().text() : QBrush(kRefusedColour));
        item->setToolTip(problem);
    }
}

bool TrackConditions::TakeEdit(QTableWidgetItem& item, const ConditionTarget& target)
{
    const int row = item.row();
    const QString typed = item.text();
    const QString problem = ConditionProblem(typed, target, row);
    // UserRole holds the last condition this cell took; a refused edit puts it back, and only an
    // accepted one replaces it.
    const QString before = item.data(Qt::UserRole).toString();
    {
        const SnapshotList::Fill filling(m_list);
        // An accepted text is stored cleaned, so a typed full-width "＝５" is kept as "=5".
        item.setText(problem.isEmpty() ? CleanCondition(typed) : before);
        // The text is read back from the cell so that UserRole matches exactly what the cell now
        // shows.
        if (problem.isEmpty()) item.setData(Qt::UserRole, item.text());
    }
    if (!problem.isEmpty()) {
        Refuse(row, typed, problem);
        return false;
    }
    Mark(target);
    // A retyped text that cleans to the one already held counts as no change; for example " =5"
    // over "=5" returns false.
    return item.text() != before;
}

// Told once the edit is over: a message box coming up while the cell's
// editor is still closing would take its focus and commit it again.
void TrackConditions::Refuse(int row, const QString& typed, const QString& reason)
{
    // Set before the deferred call and cleared inside it, ahead of the modal box, so
    // RefusalPending covers exactly the wait.
    m_refusalPending = true;
    // A zero timeout runs the lambda once control returns to the event loop; with m_grid as its
    // context, Qt drops the call if the grid is gone by then.
    QTimer::singleShot(0, &m_grid, [this, row, typed, reason] {
        m_refusalPending = false;
        Application->MessageBox(reason);
        // Rows may be removed while the event loop runs, so a row that no longer exists is not
        // reopened.
        if (row >= m_list.Count()) return;
        QTableWidgetItem* item = m_list.ConditionItem(row);
        m_grid.setCurrentItem(item);
        m_grid.editItem(item);
        // The editor can be found only after editItem has opened it; if it is not a QLineEdit, the
        // cell opens with its restored text instead.
        if (auto* editor = qobject_cast<QLineEdit*>(m_grid.indexWidget(m_grid.indexFromItem(item))))
            editor->setText(typed);
    });
}

std::optional<quarnel::TrackRequest> TrackConditions::Request(const quarnel::TrackQuery& query)
{
    const ConditionTarget target = TargetOf(query);
    quarnel::TrackRequest request;
    request.query = query;
    QStringList typed;
    std::vector<std::string> texts;
    for (int row = 0; row < m_list.Count(); ++row) {
        const QString text = m_list.ConditionItem(row)->text();
        // The first row that does not read stops the whole request, so only one problem is told at
        // a time.
        if (const QString problem = ConditionProblem(text, target, row); !problem.isEmpty()) {
            m_grid.setCurrentCell(row, SnapshotList::kConditionColumn);
            Application->MessageBox(problem);
            return std::nullopt;
        }
        typed << text;
        // The core gets the cleaned texts, while `typed` keeps the raw ones for QueryMessage to
        // quote.
        texts.push_back(CleanCondition(text).toStdString());
        // Paths are pushed in row order, so paths[i] belongs to texts[i].
        request.paths.push_back(PathBytes(m_list.Path(row)));
    }
    // One by one they read; together they may not (texts of different
    // lengths, no type that holds every number).
    const quarnel::ConditionsRead read = quarnel::ReadConditions(request.query, texts);
    if (!read.Ok()) {
        const QString message = QueryMessage(read, typed, target);
        // QueryMessage has no wording for some faults and returns empty for them; the core's own
        // error text is shown instead.
        Application->MessageBox(message.isEmpty() ? QString::fromStdString(read.error) : message);
        return std::nullopt;
    }
    // The query is checked only after its conditions have been read together, and the check runs
    // on request.query.
    if (const std::string error = quarnel::TrackQueryError(request.query); !error.empty()) {
        Application->MessageBox(QString::fromStdString(error));
        return std::nullopt;
    }
    return request;
}
