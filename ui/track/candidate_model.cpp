// The candidate table's rows, formatted from the report's records on demand.
#include "ui/track/candidate_model.h"

#include <algorithm>
#include <string>

#include "core/report/line_format.h"
#include "core/values/track_format.h"

CandidateModel::CandidateModel(QObject* parent) : QAbstractTableModel(parent) {}

void CandidateModel::SetReport(const quarnel::Report* report, quarnel::ValueType type,
                               const QStringList& snapshots)
{
    beginResetModel();
    m_report = report;
    m_type = type;
    m_snapshots = snapshots;
    for (CachedRow& cached : m_cache) cached = {};
    FindCandidates();
    endResetModel();
}

// The match lines are one run between the heading and the closing lines:
// a few text lines on either side, whatever the search's length.
void CandidateModel::FindCandidates()
{
    m_firstLine = 0;
    m_count = 0;
    if (!m_report) return;
    const std::uint64_t lines = m_report->LineCount();
    std::uint64_t first = 0;
    while (first < lines && !m_report->Record(first)) ++first;
    if (first == lines) return;
    std::uint64_t end = lines;
    while (end > first && !m_report->Record(end - 1)) --end;
    m_firstLine = first;
    m_count = end - first;
}

std::optional<quarnel::MatchRecord> CandidateModel::RecordAt(int row) const
{
    if (!m_report || row < 0 || static_cast<std::uint64_t>(row) >= m_count) return std::nullopt;
    return m_report->Record(LineOf(row));
}

const CandidateModel::CachedRow& CandidateModel::Row(int row) const
{
    CachedRow& cached = m_cache[static_cast<std::size_t>(row) % kCachedRows];
    if (cached.row == row) return cached;
    cached = {};
    const std::optional<quarnel::MatchRecord> record = RecordAt(row);
    if (!record) return cached;
    std::string offset;
    quarnel::AppendNumberColumn(offset, record->offset);
    // The report pads the column to line up; the table aligns it itself.
    cached.texts << QString::fromLatin1(offset).trimmed();
    for (const std::uint64_t bits : record->values)
        cached.texts << QString::fromStdString(quarnel::ValueText(m_type, bits));
    cached.row = row;
    return cached;
}

int CandidateModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    return static_cast<int>(std::min<std::uint64_t>(m_count, kMaxRows));
}

int CandidateModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_report) return 0;
    return 1 + static_cast<int>(m_snapshots.size());
}

QVariant CandidateModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    const CachedRow& cached = Row(index.row());
    return index.column() < cached.texts.size() ? cached.texts[index.column()] : QString();
}

QVariant CandidateModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section > m_snapshots.size()) return {};
    if (role == Qt::DisplayRole)
        return section == 0 ? QStringLiteral("ｵﾌｾｯﾄ") : QStringLiteral("ﾌｧｲﾙ%1").arg(section);
    if (role == Qt::ToolTipRole && section > 0) return m_snapshots[section - 1];
    return {};
}
