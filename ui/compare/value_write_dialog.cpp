// The value dialog of the compare window's 値を書き換え...
#include "ui/compare/value_write_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <iterator>
#include <optional>

#include "core/edit/copy_names.h"
#include "core/edit/write_format.h"
#include "core/values/number_column.h"
#include "ui/app.h"
#include "ui/edit/patch_write.h"
#include "ui/widgets/form_fonts.h"
#include "ui/widgets/path_text.h"
#include "ui_value_write_dialog.h"

namespace {

// Offsets are trimmed of whitespace around the column text before they are shown.
QString OffsetText(std::uint64_t offset)
{
    std::string text;
    quarnel::AppendNumberColumn(text, offset);
    return QString::fromLatin1(text).trimmed();
}

const QString kSideNames[] = {QStringLiteral("ﾌｧｲﾙＡ"), QStringLiteral("ﾌｧｲﾙＢ")};

}  // namespace

ValueWriteDialog::ValueWriteDialog(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ValueWriteDialog>())
{
    // setupUi builds the form's widgets; the public pointers copied below are only valid after it.
    m_ui->setupUi(this);
    Label1 = m_ui->Label1;
    Label5 = m_ui->Label5;
    ComboBox1 = m_ui->ComboBox1;
    Label2 = m_ui->Label2;
    ComboBox2 = m_ui->ComboBox2;
    Label3 = m_ui->Label3;
    Edit1 = m_ui->Edit1;
    GroupBox1 = m_ui->GroupBox1;
    RadioButton1 = m_ui->RadioButton1;
    RadioButton2 = m_ui->RadioButton2;
    Label4 = m_ui->Label4;
    Button1 = m_ui->Button1;
    Button2 = m_ui->Button2;
    // The type combo is filled in kValueTypes order, so that an index is also an index into
    // kValueTypes; ChosenType and Fill rely on this.
    for (const quarnel::ValueType type : quarnel::kValueTypes)
        ComboBox2->addItem(QString::fromLatin1(quarnel::ValueTypeName(type)));
    setFont(FormFont());
    Edit1->setFont(FixedPitchFont());
    // The dialog is fixed at the size the form gave it, so it cannot be resized.
    setFixedSize(size());
    // Only a title bar, a system menu and a close button are asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Signals are connected after the combos are filled, so adding the first items does not run
    // ComboBoxChange.
    BindEvents();
}

ValueWriteDialog::~ValueWriteDialog() = default;

void ValueWriteDialog::BindEvents()
{
    connect(Button1, &QPushButton::clicked, this, &ValueWriteDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &ValueWriteDialog::Button2Click);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &ValueWriteDialog::ComboBoxChange);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &ValueWriteDialog::ComboBoxChange);
    connect(RadioButton1, &QRadioButton::clicked, this, &ValueWriteDialog::RadioButtonClick);
    connect(RadioButton2, &QRadioButton::clicked, this, &ValueWriteDialog::RadioButtonClick);
}

void ValueWriteDialog::Fill(const Start& start)
{
    m_start = start;
    // A plan left from an earlier accepted use is cleared, so Plan is empty until this use is
    // accepted.
    m_plan = {};
    Label1->setText(QStringLiteral("ｵﾌｾｯﾄ %1   %2")
                        .arg(OffsetText(start.offset), start.order == quarnel::ByteOrder::Big
                                                           ? QStringLiteral("ﾋﾞｯｸﾞｴﾝﾃﾞｨｱﾝ")
                                                           : QStringLiteral("ﾘﾄﾙｴﾝﾃﾞｨｱﾝ")));
    {
        // The blockers keep clearing and refilling from running ComboBoxChange on a half-filled
        // form. It is run once, at the end, for the final choices.
        const QSignalBlocker quietFiles(ComboBox1);
        const QSignalBlocker quietTypes(ComboBox2);
        ComboBox1->clear();
        for (int side = 0; side < 2; ++side)
            ComboBox1->addItem(QStringLiteral("%1  %2").arg(kSideNames[side], start.paths[side]));
        ComboBox1->setCurrentIndex(std::clamp(start.side, 0, 1));
        // When the type is not listed, find gives the end, whose index equals count; taken modulo
        // count, this selects the first type.
        const auto* type =
            std::find(std::begin(quarnel::kValueTypes), std::end(quarnel::kValueTypes), start.type);
        ComboBox2->setCurrentIndex(static_cast<int>(type - std::begin(quarnel::kValueTypes)) %
                                   ComboBox2->count());
    }
    // Each fill starts on writing into a copy, never in place.
    RadioButton1->setChecked(true);
    ComboBoxChange();
    Edit1->setFocus();
}

quarnel::ValueType ValueWriteDialog::ChosenType() const
{
    // An index of -1, as when nothing is chosen, falls to the first type.
    const int index =
        std::clamp(ComboBox2->currentIndex(), 0, static_cast<int>(std::size(quarnel::kValueTypes)) - 1);
    return quarnel::kValueTypes[index];
}

int ValueWriteDialog::Side() const
{
    return std::clamp(ComboBox1->currentIndex(), 0, 1);
}

bool ValueWriteDialog::InPlace() const
{
    return RadioButton2->isChecked();
}

void ValueWriteDialog::Button1Click()
{
    // An input method's full-width digits and signs are read as ASCII.
    const std::string text = Edit1->text().normalized(QString::NormalizationForm_KC).trimmed().toStdString();
    const quarnel::EncodedValue value =
        quarnel::EncodeValue(text, text, quarnel::NumberFormat{ChosenType(), m_start.order});
    if (!value.Ok()) {
        // The message quotes the text as typed, not the normalized form.
        Application->MessageBox(QStringLiteral("値「%1」は書き込めません。\n(%2)")
                                    .arg(Edit1->text(), QString::fromStdString(value.error)));
        Edit1->selectAll();
        Edit1->setFocus();
        return;
    }
    // The plan is a single write of the encoded bytes at the caret; accept closes the dialog as
    // Accepted.
    m_plan = {};
    m_plan.writes.push_back({m_start.offset, value.bytes});
    accept();
}

void ValueWriteDialog::Button2Click()
{
    reject();
}

void ValueWriteDialog::ComboBoxChange()
{
    // What the file holds there now, where it holds the type's bytes.
    const quarnel::NumberFormat format{ChosenType(), m_start.order};
    const std::string& held = m_start.held[static_cast<std::size_t>(Side())];
    const std::size_t size = quarnel::ValueSize(format.type);
    // A file holding fewer bytes than the type needs leaves the edit empty, e.g. 3 bytes held for
    // a 4-byte type.
    Edit1->setText(held.size() >= size
                       ? QString::fromStdString(quarnel::ShowValue(held.substr(0, size), format))
                       : QString());
    // The whole value is selected, so that typing replaces it.
    Edit1->selectAll();
    ShowTarget();
}

void ValueWriteDialog::RadioButtonClick()
{
    ShowTarget();
}

void ValueWriteDialog::ShowTarget()
{
    const std::string path = PathBytes(m_start.paths[static_cast<std::size_t>(Side())]);
    // For a copy, the label shows the copy's path that PatchedCopyPath derives from the chosen
    // file.
    if (!InPlace()) {
        Label4->setText(QString::fromStdString(PatchedCopyPath(path)));
        return;
    }
    // The backup's name as it is free now: an older backup is never replaced.
    const std::optional<std::string> backup = quarnel::FreeBackupName(path);
    // When FreeBackupName gives no name, the label falls back to the path with ".bak" added.
    Label4->setText(QString::fromStdString(path) +
                    QStringLiteral("\n(元のﾌｧｲﾙは %1 に残します)")
                        .arg(QString::fromStdString(backup.value_or(path + ".bak"))));
}
