// The tracking window's 値を書き換え...: one new value for the selected
// candidates, the snapshot to write it into (the last one first), and whether
// into a copy beside it or into the file itself, its old bytes kept as .bak.
// Its controls come from patch_dialog.ui; the value is read, and the writes
// checked for overlaps, before the dialog closes; the window writes them.
#pragma once

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/edit/patch_plan.h"
#include "core/search/track_request.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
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
    QPushButton* Button1 = nullptr;        // 書き換え
    QPushButton* Button2 = nullptr;        // ｷｬﾝｾﾙ

    // Fills the dialog for the candidates at `offsets` (at least one) of a
    // search made with `request`, whose snapshots the window lists as
    // `names`: the last snapshot chosen, a copy chosen, the value field kept
    // from the last time.
    void Fill(const quarnel::TrackRequest& request, const QStringList& names,
              std::vector<std::uint64_t> offsets);

    // Once accepted: the value at every candidate, the snapshot chosen (an
    // index of the request's paths) and whether it is written in place.
    [[nodiscard]] const quarnel::PatchPlan& Plan() const { return m_plan; }
    [[nodiscard]] int Snapshot() const;
    [[nodiscard]] bool InPlace() const;

    // Reads the value for the search's type; a value that does not read or
    // fit, or candidates whose bytes overlap, are told and the dialog stays
    // open with the value selected; otherwise it is accepted.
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
};
