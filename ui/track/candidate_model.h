// The candidates of a tracking search's report as a table for the tracking
// window: the offset, then each snapshot's value in decimal. Rows are made
// from the report's records when a view asks for them and a few pages of them
// are kept, so a million candidates cost no more to show than ten.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

#include "core/report/report.h"
#include "core/values/track_value.h"

class CandidateModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    // The rows a table shows at most. A view keeps a few bytes per row, so a
    // billion candidates would not fit; the report and its exports hold
    // every one.
    static constexpr int kMaxRows = 10'000'000;

    explicit CandidateModel(QObject* parent = nullptr);

    // Shows the match lines of `report`, a tracking search's with values of
    // `type` in `snapshots.size()` snapshots; `snapshots` are their paths, for
    // the columns' tips. The report is not owned; it must outlive the model
    // or be replaced first (null shows nothing), and must not change while
    // shown: a new search into it is made with the model showing nothing.
    void SetReport(const quarnel::Report* report, quarnel::ValueType type, const QStringList& snapshots);

    // Every candidate of the report, which may be more than rowCount().
    [[nodiscard]] std::uint64_t CandidateCount() const { return m_count; }
    // The report line of a row, and its numbers.
    [[nodiscard]] std::uint64_t LineOf(int row) const
    {
        return m_firstLine + static_cast<std::uint64_t>(row);
    }
    [[nodiscard]] std::optional<quarnel::MatchRecord> RecordAt(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;

private:
    struct CachedRow {
        int row = -1;
        QStringList texts;  // the offset, then each value
    };
    static constexpr std::size_t kCachedRows = 512;  // a few screens

    void FindCandidates();
    [[nodiscard]] const CachedRow& Row(int row) const;

    const quarnel::Report* m_report = nullptr;
    quarnel::ValueType m_type = quarnel::ValueType::U8;
    QStringList m_snapshots;
    std::uint64_t m_firstLine = 0;
    std::uint64_t m_count = 0;
    mutable std::array<CachedRow, kCachedRows> m_cache;
};
