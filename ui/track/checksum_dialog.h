// The tracking window's ﾁｪｯｸｻﾑ...: finds, with 検索, every field of the
// window's snapshots that holds a checksum of a range of the file in each of
// them and changes, and lists them with their rules; the note below the table
// tells more of the selected one. Its controls come from checksum_dialog.ui;
// the window keeps what was found for its writes to offer.
#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "core/checksum/checksum_finder.h"
#include "ui/track/track_saves.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace Ui {
class ChecksumDialog;
}

class ChecksumDialog : public QDialog {
    Q_OBJECT

public:
    // The columns of StringGrid1.
    static constexpr int kOffsetColumn = 0;
    static constexpr int kRuleColumn = 5;

    explicit ChecksumDialog(QWidget* parent = nullptr);
    ~ChecksumDialog() override;

    // The form's components, in its order; all owned by the dialog.
    QLabel* Label1 = nullptr;             // the snapshots searched
    QPushButton* Button1 = nullptr;       // 検索
    QTableWidget* StringGrid1 = nullptr;  // a row per finding
    QLabel* Label2 = nullptr;             // the count, or the selected finding's note
    QPushButton* Button2 = nullptr;       // 閉じる

    // Fills the dialog for the snapshots at `paths`, showing `findings`
    // (what was found in them last, if anything); the search's work reports
    // to `progress`, which must outlive the dialog's run.
    void Fill(const QStringList& paths, std::vector<quarnel::ChecksumFinding> findings,
              const TrackSaveProgress& progress);

    // What the table shows: the last search's findings.
    [[nodiscard]] const std::vector<quarnel::ChecksumFinding>& Findings() const { return m_findings; }

    // Finds the checksums (track_checksums' FindSnapshotChecksums) and
    // shows them; a failure is told and the table keeps what it had.
    void Button1Click();
    void Button2Click();
    void StringGrid1SelectionChange();

private:
    void BindEvents();
    void ShowFindings(std::optional<std::size_t> changedBytes);

    std::unique_ptr<Ui::ChecksumDialog> m_ui;
    QStringList m_paths;
    std::vector<quarnel::ChecksumFinding> m_findings;
    std::optional<TrackSaveProgress> m_progress;
};
