// The ranges list's rows, read from the survey as a view asks for them.
#include "ui/compare/range_list_model.h"

#include <string>

#include "core/values/number_column.h"
#include "ui/compare/compare_survey.h"

namespace {

// Offsets are written as the shared number column writes them, then trimmed of surrounding
// whitespace so that the right-aligned cell ends on its last digit.
QString OffsetText(std::uint64_t offset)
{
    std::string text;
    quarnel::AppendNumberColumn(text, offset);
    return QString::fromLatin1(text).trimmed();
}

QString KindText(quarnel::RangeKind kind)
{
    switch (kind) {
    case quarnel::RangeKind::Changed: return QStringLiteral("相違");
    case quarnel::RangeKind::OnlyA: return QStringLiteral("Ａのみ");
    case quarnel::RangeKind::OnlyB: return QStringLiteral("Ｂのみ");
    }
    // Reached only by a kind value outside the three cases, which shows an empty cell.
    return {};
}

}  // namespace

RangeListModel::RangeListModel(QObject* parent) : QAbstractTableModel(parent) {}

void RangeListModel::SetSurvey(const CompareSurvey* survey)
{
    // The reset drops every row that read from the old survey before the pointer changes. Refresh
    // then inserts what the new survey already keeps; with null it returns at once and the list
    // stays empty.
    beginResetModel();
    m_survey = survey;
    m_rows = 0;
    endResetModel();
    Refresh();
}

void RangeListModel::Reset()
{
    // The survey is kept, so the next Refresh inserts rows again from row 0.
    beginResetModel();
    m_rows = 0;
    endResetModel();
}

void RangeListModel::Refresh()
{
    if (!m_survey) return;
    const std::size_t kept = m_survey->KeptRanges();
    // Rows are only ever appended, never removed. With m_rows 3 and kept 5, rows 3 to 4 are
    // inserted; with kept at or below m_rows nothing changes, so fewer kept ranges need Reset
    // first.
    if (kept <= m_rows) return;
    beginInsertRows({}, static_cast<int>(m_rows), static_cast<int>(kept - 1));
    m_rows = kept;
    endInsertRows();
}

int RangeListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows);
}

int RangeListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant RangeListModel::data(const QModelIndex& index, int role) const
{
    // A row past m_rows may not have been announced to views yet, so it reads as nothing.
    if (!m_survey || !index.isValid() || static_cast<std::size_t>(index.row()) >= m_rows) return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == kKind ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                       : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    const CompareSurvey::Range range = m_survey->KeptRange(static_cast<std::size_t>(index.row()));
    switch (index.column()) {
    case kStart: return OffsetText(range.start);
    case kLast: return OffsetText(range.last);
    // Both ends count: start 0x10 and last 0x1f give 16.
    case kLength: return QString::number(range.last - range.start + 1);
    case kDiffering: return QString::number(range.differing);
    case kKind: return KindText(range.kind);
    default: return {};
    }
}

QVariant RangeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case kStart: return QStringLiteral("開始");
    case kLast: return QStringLiteral("終了");
    case kLength: return QStringLiteral("長さ");
    case kDiffering: return QStringLiteral("相違数");
    case kKind: return QStringLiteral("種類");
    default: return {};
    }
}
