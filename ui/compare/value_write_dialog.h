// The compare window's 値を書き換え...: a value of a chosen type written at
// the caret into file A or B, into a copy beside it or into the file itself,
// its old bytes kept as .bak. Its controls come from value_write_dialog.ui;
// the value is read before the dialog closes; the window writes it.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/edit/patch_plan.h"
#include "core/values/track_value.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Ui {
class ValueWriteDialog;
}

class ValueWriteDialog : public QDialog {
    Q_OBJECT

public:
    explicit ValueWriteDialog(QWidget* parent = nullptr);
    ~ValueWriteDialog() override;

    // The form's components, in its order; all owned by the dialog.
    QLabel* Label1 = nullptr;  // the offset and the byte order
    QLabel* Label5 = nullptr;
    QComboBox* ComboBox1 = nullptr;  // file A or B
    QLabel* Label2 = nullptr;
    QComboBox* ComboBox2 = nullptr;  // the type, as kValueTypes lists them
    QLabel* Label3 = nullptr;
    QLineEdit* Edit1 = nullptr;  // the value
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;  // into a copy beside it
    QRadioButton* RadioButton2 = nullptr;  // into the file itself, with its backup
    QLabel* Label4 = nullptr;              // the file that will be written
    QPushButton* Button1 = nullptr;        // 書き換え
    QPushButton* Button2 = nullptr;        // ｷｬﾝｾﾙ

    // What the dialog starts from: the files (as typed) and the bytes each
    // holds from the caret (up to 8, fewer near its end), the caret, the
    // byte order, and the file and type chosen first.
    struct Start {
        std::array<QString, 2> paths;
        std::array<std::string, 2> held;
        std::uint64_t offset = 0;
        quarnel::ByteOrder order = quarnel::ByteOrder::Little;
        int side = 1;
        quarnel::ValueType type = quarnel::ValueType::U8;
    };
    void Fill(const Start& start);

    // Once accepted: the value's bytes at the caret, the file chosen (0 for
    // A, 1 for B) and whether it is written in place.
    [[nodiscard]] const quarnel::PatchPlan& Plan() const { return m_plan; }
    [[nodiscard]] int Side() const;
    [[nodiscard]] bool InPlace() const;

    // Reads the value for the chosen type; one that does not read or fit is
    // told and the dialog stays open with it selected; otherwise accepted.
    void Button1Click();
    void Button2Click();
    // The value the chosen file holds now, as the chosen type, and the file
    // that will be written, shown again as the choices change.
    void ComboBoxChange();
    void RadioButtonClick();

private:
    void BindEvents();
    [[nodiscard]] quarnel::ValueType ChosenType() const;
    void ShowTarget();

    std::unique_ptr<Ui::ValueWriteDialog> m_ui;
    Start m_start;
    quarnel::PatchPlan m_plan;
};
