// The tracking window's selected candidates as offsets, and a candidate
// selected by its offset: what the write and probe commands work on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/values/track_query.h"

class CandidateModel;
class QTableView;

// The offsets of the rows selected in `table` (which shows `model`), in the
// table's order, which is the offsets' order; at most `limit` + 1 of them,
// so that a caller can tell there are more than it takes.
[[nodiscard]] std::vector<std::uint64_t> SelectedOffsets(const QTableView& table, const CandidateModel& model,
                                                         std::size_t limit);

// The same offsets, with the types and byte orders their rows were found as
// in a search of every type (each once, in the order first met; empty in a
// search of one type or of a text).
struct SelectedCandidates {
    std::vector<std::uint64_t> offsets;
    std::vector<quarnel::ValueVariant> variants;
};
[[nodiscard]] SelectedCandidates SelectedRows(const QTableView& table, const CandidateModel& model,
                                              std::size_t limit);

// Makes the candidate at `offset` the one selected and current, and scrolls
// to it; false when the table shows none there.
bool SelectCandidate(QTableView& table, const CandidateModel& model, std::uint64_t offset);
