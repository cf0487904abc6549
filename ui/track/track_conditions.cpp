// Reading, checking and refusing the tracking window's conditions.
#include "ui/track/track_conditions.h"

#include <QColor>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <string>

#include "core/values/track_condition.h"
#include "core/values/track_spec.h"
#include "ui/app.h"
#include "ui/track/snapshot_list.h"
#include "ui/widgets/path_text.h"

namespace {

const QColor kRefusedColour(0xc0, 0x00, 0x00);

}  // namespace

QString CleanCondition(const QString& typed)
{
    return typed.normalized(QString::NormalizationForm_KC).trimmed();
}

QString ConditionProblem(const QString& text, quarnel::ValueType type, int row)
{
    const std::string bytes = CleanCondition(text).toStdString();
    const quarnel::ConditionParse parse = quarnel::ParseCondition(bytes, type, row == 0);
    if (parse.Ok()) return {};
    if (row == 0 && quarnel::ParseCondition(bytes, type, false).Ok()) {
        return QStringLiteral(
                   "ﾌｧｲﾙ1の条件「%1」は使えません。\n"
                   "最初のﾌｧｲﾙには比べる前のﾌｧｲﾙがないため、"
                   "==、!=、>、<、+K、-K は2番目からのﾌｧｲﾙにだけ使えます。")
            .arg(text);
    }
    return QStringLiteral("ﾌｧｲﾙ%1の条件「%2」が正しくありません。\n(%3)")
        .arg(row + 1)
        .arg(text, QString::fromStdString(parse.error));
}

void TrackConditions::Mark(quarnel::ValueType type)
{
    const SnapshotList::Fill filling(m_list);
    for (int row = 0; row < m_list.Count(); ++row) {
        QTableWidgetItem* item = m_list.ConditionItem(row);
        const QString problem = ConditionProblem(item->text(), type, row);
        item->setForeground(problem.isEmpty() ? m_grid.palette().text() : QBrush(kRefusedColour));
        item->setToolTip(problem);
    }
}

void TrackConditions::TakeEdit(QTableWidgetItem& item, quarnel::ValueType type)
{
    const int row = item.row();
    const QString typed = item.text();
    const QString problem = ConditionProblem(typed, type, row);
    {
        const SnapshotList::Fill filling(m_list);
        item.setText(problem.isEmpty() ? CleanCondition(typed) : item.data(Qt::UserRole).toString());
        if (problem.isEmpty()) item.setData(Qt::UserRole, item.text());
    }
    if (problem.isEmpty()) {
        Mark(type);
    } else {
        Refuse(row, typed, problem);
    }
}

// Told once the edit is over: a message box coming up while the cell's
// editor is still closing would take its focus and commit it again.
void TrackConditions::Refuse(int row, const QString& typed, const QString& reason)
{
    m_refusalPending = true;
    QTimer::singleShot(0, &m_grid, [this, row, typed, reason] {
        m_refusalPending = false;
        Application->MessageBox(reason);
        if (row >= m_list.Count()) return;
        QTableWidgetItem* item = m_list.ConditionItem(row);
        m_grid.setCurrentItem(item);
        m_grid.editItem(item);
        if (auto* editor = qobject_cast<QLineEdit*>(m_grid.indexWidget(m_grid.indexFromItem(item))))
            editor->setText(typed);
    });
}

std::optional<quarnel::TrackRequest> TrackConditions::Request(const quarnel::TrackSpec& spec)
{
    quarnel::TrackRequest request;
    request.spec = spec;
    request.spec.conditions.clear();
    for (int row = 0; row < m_list.Count(); ++row) {
        const QString text = m_list.ConditionItem(row)->text();
        if (const QString problem = ConditionProblem(text, spec.type, row); !problem.isEmpty()) {
            m_grid.setCurrentCell(row, SnapshotList::kConditionColumn);
            Application->MessageBox(problem);
            return std::nullopt;
        }
        request.paths.push_back(PathBytes(m_list.Path(row)));
        request.spec.conditions.push_back(
            quarnel::ParseCondition(CleanCondition(text).toStdString(), spec.type, row == 0).condition);
    }
    if (const std::string error = quarnel::TrackSpecError(request.spec); !error.empty()) {
        Application->MessageBox(QString::fromStdString(error));
        return std::nullopt;
    }
    return request;
}
