// The candidate table's rows, formatted from the report's records on demand.
#include "ui/track/candidate_model.h"

#include <algorithm>
#include <string>

#include "core/report/line_format.h"
#include "core/values/track_format.h"
#include "core/values/track_text.h"
#include "ui/track/track_reasons.h"

CandidateModel::CandidateModel(QObject* parent) : QAbstractTableModel(parent) {}

void CandidateModel::SetReport(const quarnel::Report* report, const QStringList& snapshots)
{
    // The whole state changes inside one reset, so views ask again for every row. The cache is
    // emptied, since slots keyed only by row number would otherwise serve the old report's text.
    beginResetModel();
    m_report = report;
    m_run = report ? report->CandidateRun() : std::nullopt;
    m_snapshots = snapshots;
    m_filter.reset();
    m_filteredLines.clear();
    m_filteredCount = 0;
    for (CachedRow& cached : m_cache) cached = {};
    // Runs before `endResetModel`, so `rowCount` is already right when the views query it again.
    FindCandidates();
    endResetModel();
}

void CandidateModel::SetVariantFilter(std::optional<std::size_t> variant, std::uint64_t total)
{
    beginResetModel();
    // An out-of-range index, a null variant or a report with no run clears the filter, and all
    // candidates are shown.
    m_filter = m_run && variant && *variant < m_run->variants.size() ? variant : std::nullopt;
    m_filteredLines.clear();
    // The caller's total is kept because the lines collected stop at kMaxRows.
    m_filteredCount = m_filter ? total : 0;
    for (CachedRow& cached : m_cache) cached = {};
    if (m_filter && m_report && m_count > 0) {
        const quarnel::ValueVariant wanted = m_run->variants[*m_filter];
        // Counts one line per record visited, starting at the first candidate line, so it relies
        // on the records being visited in line order.
        std::uint64_t line = m_firstLine;
        m_report->ForEachRecord([&](const quarnel::MatchRecord& record) {
            if (record.variant == wanted) m_filteredLines.push_back(line);
            ++line;
            // The callback's result decides whether the walk goes on; it turns false once kMaxRows
            // lines are held.
            return m_filteredLines.size() < static_cast<std::size_t>(kMaxRows);
        });
    }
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

std::uint64_t CandidateModel::LineOf(int row) const
{
    // No bounds check here; `RecordAt` checks the row before calling.
    if (m_filter) return m_filteredLines[static_cast<std::size_t>(row)];
    return m_firstLine + static_cast<std::uint64_t>(row);
}

std::optional<quarnel::MatchRecord> CandidateModel::RecordAt(int row) const
{
    // Rows outside the shown range, or with no report, have no record.
    if (!m_report || row < 0 || row >= rowCount()) return std::nullopt;
    return m_report->Record(LineOf(row));
}

int CandidateModel::FirstValueColumn() const
{
    // Only a search with variants, one of every type, has the type column at column 1.
    return m_run && !m_run->variants.empty() ? 2 : 1;
}

const CandidateModel::CachedRow& CandidateModel::Row(int row) const
{
    // A direct-mapped cache: row 5 and row 517 share a slot, and the later one evicts the earlier.
    // The returned reference is valid only until the next miss on that slot.
    CachedRow& cached = m_cache[static_cast<std::size_t>(row) % kCachedRows];
    if (cached.row == row) return cached;
    // On a miss the slot keeps row -1 unless it is filled, so a row without a record is tried
    // again next time.
    cached = {};
    const std::optional<quarnel::MatchRecord> record = RecordAt(row);
    if (!record || !m_run) return cached;
    std::string offset;
    quarnel::AppendNumberColumn(offset, record->offset);
    // The report pads the column to line up; the table aligns it itself.
    cached.texts << QString::fromLatin1(offset).trimmed();
    if (m_run->textBytes > 0) {
        for (const std::string& text : record->texts)
            cached.texts << QString::fromStdString(quarnel::DecodeText(text, m_run->encoding));
    } else {
        // A record's own variant overrides the run's single type.
        const quarnel::ValueType type = record->variant ? record->variant->type : m_run->type;
        if (record->variant) cached.texts << VariantName(*record->variant);
        for (const std::uint64_t bits : record->values)
            cached.texts << QString::fromStdString(quarnel::ValueText(type, bits));
    }
    cached.row = row;
    return cached;
}

int CandidateModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    if (m_filter) return static_cast<int>(m_filteredLines.size());
    // Capped at kMaxRows; CandidateCount still gives the full number.
    return static_cast<int>(std::min<std::uint64_t>(m_count, kMaxRows));
}

int CandidateModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_report) return 0;
    return FirstValueColumn() + static_cast<int>(m_snapshots.size());
}

QVariant CandidateModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    if (role == Qt::TextAlignmentRole) {
        // Numbers line up on the right; a type's name and a text read from the left.
        const bool text =
            index.column() > 0 && ((m_run && m_run->textBytes > 0) || index.column() < FirstValueColumn());
        return QVariant((text ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) return {};
    const CachedRow& cached = Row(index.row());
    // Columns past the row's texts, such as any column of a row with no record, are empty.
    return index.column() < cached.texts.size() ? cached.texts[index.column()] : QString();
}

QVariant CandidateModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const int first = FirstValueColumn();
    if (orientation != Qt::Horizontal || section < 0 || section >= first + m_snapshots.size()) return {};
    if (role == Qt::DisplayRole) {
        if (section == 0) return QStringLiteral("ｵﾌｾｯﾄ");
        if (section < first) return QStringLiteral("型");
        return QStringLiteral("ﾌｧｲﾙ%1").arg(section - first + 1);
    }
    // Each snapshot's column shows its path as a tip.
    if (role == Qt::ToolTipRole && section >= first) return m_snapshots[section - first];
    return {};
}
