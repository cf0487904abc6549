// The candidates of a tracking search's report as a table for the tracking
// window: the offset, for a search of every type the type and byte order,
// then each snapshot's value in decimal (a text's decoded). Rows are made
// from the report's records when a view asks for them and a few pages of them
// are kept, so a million candidates cost no more to show than ten. A search
// of every type can be shown one type and byte order at a time.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/report/report.h"

class CandidateModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    // The rows a table shows at most. A view keeps a few bytes per row, so a
    // billion candidates would not fit; the report and its exports hold
    // every one.
    static constexpr int kMaxRows = 10'000'000;

    explicit CandidateModel(QObject* parent = nullptr);

    // Shows the candidate lines of `report`, a tracking search's, whose
    // snapshots are `snapshots` (their paths, for the columns' tips), with no
    // filter. The report is not owned; it must outlive the model or be
    // replaced first (null shows nothing), and must not change while shown:
    // a new search into it is made with the model showing nothing.
    void SetReport(const quarnel::Report* report, const QStringList& snapshots);

    // A search of every type: shows only the candidates of variant `variant`
    // (its place in the report's run), of which there are `total`; none
    // shows them all. Reads the report's records once to find them.
    void SetVariantFilter(std::optional<std::size_t> variant, std::uint64_t total);
    [[nodiscard]] std::optional<std::size_t> VariantFilter() const { return m_filter; }

    // What the report's candidates share (their type, variants or text).
    [[nodiscard]] const std::optional<quarnel::ValueRun>& Run() const { return m_run; }

    // The candidates shown (of the filter's variant, when one is set), which
    // may be more than rowCount(); and all of the report's.
    [[nodiscard]] std::uint64_t CandidateCount() const { return m_filter ? m_filteredCount : m_count; }
    [[nodiscard]] std::uint64_t AllCandidates() const { return m_count; }
    // The report line of a row, and its numbers.
    [[nodiscard]] std::uint64_t LineOf(int row) const;
    [[nodiscard]] std::optional<quarnel::MatchRecord> RecordAt(int row) const;
    // The column of the first value (after the offset, and the type).
    [[nodiscard]] int FirstValueColumn() const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;

private:
    struct CachedRow {
        int row = -1;
        QStringList texts;  // the offset, the type, then each value
    };
    static constexpr std::size_t kCachedRows = 512;  // a few screens

    void FindCandidates();
    [[nodiscard]] const CachedRow& Row(int row) const;

    const quarnel::Report* m_report = nullptr;
    std::optional<quarnel::ValueRun> m_run;
    QStringList m_snapshots;
    std::uint64_t m_firstLine = 0;
    std::uint64_t m_count = 0;
    std::optional<std::size_t> m_filter;
    std::vector<std::uint64_t> m_filteredLines;  // at most kMaxRows
    std::uint64_t m_filteredCount = 0;
    mutable std::array<CachedRow, kCachedRows> m_cache;
};
