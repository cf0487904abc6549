// Ctrl+C in the tracking window's candidate table: the selected candidates'
// report lines on the clipboard, as the results window copies its text.
#pragma once

class CandidateModel;
class QTableView;
namespace quarnel {
class Report;
}

enum class CandidateCopy {
    Copied,
    NothingSelected,  // the clipboard is left alone
    TooLarge,         // more than ReportView::kCopyLimitBytes; the clipboard is left alone
};

// Puts the report lines of the rows selected in `table` (which shows `model`,
// made from `report`) on the clipboard, in the table's order, one per line
// (UTF-8 of their CP932, joined by "\n").
[[nodiscard]] CandidateCopy CopySelectedCandidates(const QTableView& table, const CandidateModel& model,
                                                   const quarnel::Report& report);
