// The tracking window's 検証用ｺﾋﾟｰを作成...: for the selected candidates, one
// copy of a snapshot with a different value at each (作成), the table of
// which value went where, and a field for the value the user's program then
// showed, which picks out that candidate. ﾁｪｯｸｻﾑを更新 keeps the checksums
// the window found right in each copy. Its controls come from
// probe_dialog.ui; the copy is written by track_edits.
#pragma once

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/checksum/checksum_finder.h"
#include "core/edit/probe.h"
#include "core/search/track_request.h"
#include "ui/track/track_saves.h"

class QComboBox;
class QLabel;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace Ui {
class ProbeDialog;
}

class ProbeDialog : public QDialog {
    Q_OBJECT

public:
    // The columns of StringGrid1.
    static constexpr int kCopyColumn = 0;
    static constexpr int kValueColumn = 1;
    static constexpr int kOffsetColumn = 2;

    explicit ProbeDialog(QWidget* parent = nullptr);
    ~ProbeDialog() override;

    // The form's components, in its order; all owned by the dialog.
    QLabel* Label1 = nullptr;  // the candidates, the type and the byte order
    QLabel* Label2 = nullptr;
    QComboBox* ComboBox1 = nullptr;       // the snapshot copied
    QLabel* Label3 = nullptr;             // the copy that will be written
    QPushButton* Button1 = nullptr;       // 作成
    QGroupBox* GroupBox2 = nullptr;       // ﾁｪｯｸｻﾑを更新, a tick box of its own
    QListWidget* ListBox1 = nullptr;      // the checksums found, each with a tick box
    QTableWidget* StringGrid1 = nullptr;  // a row per candidate: its copy, value and offset
    QLabel* Label6 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Edit1 = nullptr;      // the value the user's program showed
    QLabel* Label5 = nullptr;        // the candidate that value names
    QPushButton* Button2 = nullptr;  // 閉じる

    // Fills the dialog for the candidates at `offsets` (at least one) of a
    // search made with `request`, whose snapshots the window lists as
    // `names`; the copy's work reports to `progress`, which must outlive the
    // dialog's run; `checksums` are those found in the snapshots (none:
    // GroupBox2 is unticked and greyed). The last snapshot is chosen, the
    // table is empty and the value field waits for a copy.
    void Fill(const quarnel::TrackRequest& request, const QStringList& names,
              std::vector<std::uint64_t> offsets, const TrackSaveProgress& progress,
              std::span<const quarnel::ChecksumFinding> checksums = {});

    // The candidate the typed value names, once one does.
    [[nodiscard]] std::optional<std::uint64_t> IdentifiedOffset() const { return m_identified; }

    // Writes the copy of the chosen snapshot (track_edits' WriteProbe), with
    // the checksums ticked worked out again in each copy, and shows its
    // table; a failure is told and the table stays empty.
    void Button1Click();
    void Button2Click();
    void ComboBox1Change();
    // Reads the typed value for the search's type and selects the row of the
    // candidate that was given it, naming it in Label5.
    void Edit1Change();

private:
    void BindEvents();

    std::unique_ptr<Ui::ProbeDialog> m_ui;
    quarnel::TrackRequest m_request;
    QStringList m_names;
    std::vector<std::uint64_t> m_offsets;
    std::optional<TrackSaveProgress> m_progress;
    std::vector<quarnel::ProbeRow> m_rows;  // the table written, once there is one
    std::optional<std::uint64_t> m_identified;
    std::vector<quarnel::ChecksumFinding> m_findings;
};
