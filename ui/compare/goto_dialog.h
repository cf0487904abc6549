// The compare window's "go to an offset" (Ctrl+G): a field for the offset,
// in decimal or as 0x and hexadecimal, that is taken only when it is a
// number within the files. Its controls come from goto_dialog.ui.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class GotoDialog;
}

// An offset as typed: blanks around it, then decimal digits, or "0x" (or
// "0X") and hexadecimal digits, of at most 64 bits. None for anything else.
[[nodiscard]] std::optional<std::uint64_t> ParseOffsetText(const QString& text);

class GotoDialog : public QDialog {
    Q_OBJECT

public:
    explicit GotoDialog(QWidget* parent = nullptr);
    ~GotoDialog() override;

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;  // OK
    QPushButton* Button2 = nullptr;  // ｷｬﾝｾﾙ

    // Runs the dialog for files of `size` bytes (the longer), starting with
    // `current` in the field, selected. The offset chosen, or none when the
    // user cancelled.
    [[nodiscard]] std::optional<std::uint64_t> Execute(std::uint64_t size, std::uint64_t current);

    // OK: takes the field's offset, or tells why not and leaves the dialog
    // open with the field's text selected.
    void accept() override;

private:
    void Refuse(const QString& why);

    std::unique_ptr<Ui::GotoDialog> m_ui;
    std::uint64_t m_size = 0;
    std::optional<std::uint64_t> m_chosen;
};
