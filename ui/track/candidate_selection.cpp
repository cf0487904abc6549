// Selected candidates to offsets and back.
#include "ui/track/candidate_selection.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>
#include <optional>
#include <utility>

#include "ui/track/candidate_model.h"

std::vector<std::uint64_t> SelectedOffsets(const QTableView& table, const CandidateModel& model,
                                           std::size_t limit)
{
    return SelectedRows(table, model, limit).offsets;
}

SelectedCandidates SelectedRows(const QTableView& table, const CandidateModel& model, std::size_t limit)
{
    // Each range covers rows top to bottom. Sorting by top lets rows be visited in order below.
    std::vector<std::pair<int, int>> runs;  // first and last row of each selected run
    for (const QItemSelectionRange& range : table.selectionModel()->selection())
        runs.emplace_back(range.top(), range.bottom());
    std::sort(runs.begin(), runs.end());
    SelectedCandidates selected;
    int past = -1;  // runs of a selection made column by column overlap
    for (const auto& [first, last] : runs) {
        // Starting past the rows already covered skips repeats. Ranges (3,5) from two columns give
        // rows 3 to 5 once. The size test lets up to limit+1 offsets through.
        for (int row = std::max(first, past + 1); row <= last && selected.offsets.size() <= limit; ++row) {
            const std::optional<quarnel::MatchRecord> record = model.RecordAt(row);
            if (!record) continue;
            selected.offsets.push_back(record->offset);
            const auto& seen = selected.variants;
            // Variants are kept distinct, in the order first seen.
            if (record->variant && std::find(seen.begin(), seen.end(), *record->variant) == seen.end())
                selected.variants.push_back(*record->variant);
        }
        past = std::max(past, last);
    }
    return selected;
}

bool SelectCandidate(QTableView& table, const CandidateModel& model, std::uint64_t offset)
{
    // The rows are in offset order.
    int low = 0, high = model.rowCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const std::optional<quarnel::MatchRecord> record = model.RecordAt(middle);
        if (record && record->offset < offset)
            low = middle + 1;
        else
            high = middle;
    }
    const std::optional<quarnel::MatchRecord> found = model.RecordAt(low);
    // For offsets 10, 20, 30, searching 20 ends at row 1 and matches. Searching 25 ends at row 2,
    // whose offset is 30, so it returns false.
    if (low >= model.rowCount() || !found || found->offset != offset) return false;
    const QModelIndex index = model.index(low, 0);
    // Replaces the selection with the whole row and makes it current, then scrolls it into view.
    table.selectionModel()->setCurrentIndex(index,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table.scrollTo(index);
    return true;
}
