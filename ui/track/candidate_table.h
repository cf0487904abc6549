// The look of the tracking window's candidate table: its columns as wide as
// their widest text, and the count of candidates above it.
#pragma once

#include <QString>

#include "core/search/search_result.h"
#include "core/values/track_value.h"

class CandidateModel;
class QTableView;

// The offset column as wide as its widest text (the last offset's, since
// offsets grow), the type column as wide as "u32 le", each value column as
// wide as the longest value of the run's type (of every type: of the widest;
// a text: of its length), and each at least as wide as its heading. `table`
// shows `model`.
void SizeCandidateColumns(QTableView& table, const CandidateModel& model);

// What the window says above the table after a search that ended as
// `result` says: "候補 1,234件" (and with a type shown alone, "のうち u32 le
// 12件"), with words added when the search ended early or the table holds
// only the first candidates; empty when a snapshot could not be opened.
[[nodiscard]] QString CandidateCountText(const CandidateModel& model, const quarnel::SearchResult& result);
