// The tracking window's 値を書き換え...: one new value for the selected
// candidates, the snapshot to write it into (the last one first), and whether
// into a copy beside it or into the file itself, its old bytes kept as .bak.
// ﾁｪｯｸｻﾑを更新 offers the checksums the window found, the likeliest of each
// field ticked, to be worked out again once the value is written. Its
// controls come from patch_dialog.ui; the value is read, and the writes
// checked for overlaps, before the dialog closes; the window writes them.
#pragma once

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/checksum/checksum_finder.h"
#include "core/edit/patch_plan.h"
#include "core/search/track_request.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace Ui {
class PatchDialog;
}

class PatchDialog : public QDialog {
    Q_OBJECT

public:
    explicit PatchDialog(QWidget* parent = nullptr);
    ~PatchDialog() override;

    // The form's components, in its order; all owned by the dialog.
    QLabel* Label1 = nullptr;  // the candidates, the type and the byte order
    QLabel* Label2 = nullptr;
    QLineEdit* Edit1 = nullptr;  // the value
    QLabel* Label3 = nullptr;
    QComboBox* ComboBox1 = nullptr;  // the snapshot written
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;  // into a copy beside it
    QRadioButton* RadioButton2 = nullptr;  // into the file itself, with its backup
    QLabel* Label4 = nullptr;              // the file that will be written
    QGroupBox* GroupBox2 = nullptr;        // ﾁｪｯｸｻﾑを更新, a tick box of its own
    QListWidget* ListBox1 = nullptr;       // the checksums found, each with a tick box
    QPushButton* Button1 = nullptr;        // 書き換え
    QPushButton* Button2 = nullptr;        // ｷｬﾝｾﾙ

    // Fills the dialog for the candidates at `offsets` (at least one) of a
    // search made with `request`, whose snapshots the window lists as
    // `names`: the last snapshot chosen, a copy chosen, the value field kept
    // from the last time; `checksums` are those found in the snapshots (none:
    // GroupBox2 is unticked and greyed).
    void Fill(const quarnel::TrackRequest& request, const QStringList& names,
              std::vector<std::uint64_t> offsets, std::span<const quarnel::ChecksumFinding> checksums = {});

    // Once accepted: the value at every candidate, the snapshot chosen (an
    // index of the request's paths) and whether it is written in place.
    [[nodiscard]] const quarnel::PatchPlan& Plan() const { return m_plan; }
    [[nodiscard]] int Snapshot() const;
    [[nodiscard]] bool InPlace() const;
    // The checksums ticked, when GroupBox2 is; to be worked out after the value.
    [[nodiscard]] const std::vector<quarnel::ChecksumRule>& Checksums() const { return m_checksums; }

    // Reads the value for the search's type; a value that does not read or
    // fit, candidates whose bytes overlap, and ticked checksums that share a
    // field or whose field takes a value's bytes are told and the dialog
    // stays open; otherwise it is accepted.
    void Button1Click();
    void Button2Click();
    // The file that will be written, shown again as the choices change.
    void ComboBox1Change();
    void RadioButtonClick();

private:
    void BindEvents();

    std::unique_ptr<Ui::PatchDialog> m_ui;
    quarnel::TrackRequest m_request;
    QStringList m_names;
    std::vector<std::uint64_t> m_offsets;
    quarnel::PatchPlan m_plan;
    std::vector<quarnel::ChecksumFinding> m_findings;
    std::vector<quarnel::ChecksumRule> m_checksums;
};
