// The selected candidates' lines, bounded as the results window bounds a copy.
#include "ui/track/candidate_copy.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base/cp932.h"
#include "core/report/report.h"
#include "ui/track/candidate_model.h"
#include "ui/widgets/report_view.h"

CandidateCopy CopySelectedCandidates(const QTableView& table, const CandidateModel& model,
                                     const quarnel::Report& report)
{
    std::vector<std::pair<int, int>> rows;  // first and last of each selected run
    std::uint64_t selected = 0;
    for (const QItemSelectionRange& range : table.selectionModel()->selection()) {
        rows.emplace_back(range.top(), range.bottom());
        selected += static_cast<std::uint64_t>(range.bottom() - range.top() + 1);
    }
    if (selected == 0) return CandidateCopy::NothingSelected;
    std::sort(rows.begin(), rows.end());
    // Lines only widen as offsets grow: the last one bounds them all.
    const std::uint64_t longest = report.Line(model.LineOf(rows.back().second)).size() + 1;
    if (selected * longest > ReportView::kCopyLimitBytes) return CandidateCopy::TooLarge;
    std::string cp932;
    for (const auto& [first, last] : rows) {
        for (int row = first; row <= last; ++row) {
            if (!cp932.empty()) cp932 += '\n';
            cp932 += report.Line(model.LineOf(row));
        }
    }
    QApplication::clipboard()->setText(QString::fromStdString(quarnel::Cp932ToUtf8(cp932)));
    return CandidateCopy::Copied;
}
