// The value dialog of the tracking window's 値を書き換え...
#include "ui/track/patch_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <string>

#include "core/edit/copy_names.h"
#include "core/edit/write_format.h"
#include "core/values/number_column.h"
#include "ui/app.h"
#include "ui/track/track_checksums.h"
#include "ui/track/track_conditions.h"
#include "ui/track/track_edits.h"
#include "ui/widgets/form_fonts.h"
#include "ui_patch_dialog.h"

namespace {

QString OffsetText(std::uint64_t offset)
{
    std::string text;
    quarnel::AppendNumberColumn(text, offset);
    // trimmed removes the spaces around the column text so the offset reads inline in a sentence.
    return QString::fromLatin1(text).trimmed();
}

QString ByteOrderText(quarnel::ByteOrder order)
{
    // Any order other than Big is shown as little-endian.
    return order == quarnel::ByteOrder::Big ? QStringLiteral("ﾋﾞｯｸﾞｴﾝﾃﾞｨｱﾝ") : QStringLiteral("ﾘﾄﾙｴﾝﾃﾞｨｱﾝ");
}

}  // namespace

PatchDialog::PatchDialog(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::PatchDialog>())
{
    // setupUi has to run first; the pointers copied below come from it.
    m_ui->setupUi(this);
    Label1 = m_ui->Label1;
    Label2 = m_ui->Label2;
    Edit1 = m_ui->Edit1;
    Label3 = m_ui->Label3;
    ComboBox1 = m_ui->ComboBox1;
    GroupBox1 = m_ui->GroupBox1;
    RadioButton1 = m_ui->RadioButton1;
    RadioButton2 = m_ui->RadioButton2;
    Label4 = m_ui->Label4;
    GroupBox2 = m_ui->GroupBox2;
    ListBox1 = m_ui->ListBox1;
    Button1 = m_ui->Button1;
    Button2 = m_ui->Button2;
    setFont(FormFont());
    Edit1->setFont(FixedPitchFont());
    ListBox1->setFont(FixedPitchFont());
    // The dialog is locked to the size set in the form, so it never resizes and needs no anchors.
    setFixedSize(size());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    BindEvents();
}

PatchDialog::~PatchDialog() = default;

void PatchDialog::BindEvents()
{
    connect(Button1, &QPushButton::clicked, this, &PatchDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &PatchDialog::Button2Click);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &PatchDialog::ComboBox1Change);
    connect(RadioButton1, &QRadioButton::clicked, this, &PatchDialog::RadioButtonClick);
    connect(RadioButton2, &QRadioButton::clicked, this, &PatchDialog::RadioButtonClick);
}

void PatchDialog::Fill(const quarnel::TrackRequest& request, const QStringList& names,
                       std::vector<std::uint64_t> offsets,
                       std::span<const quarnel::ChecksumFinding> checksums)
{
    m_request = request;
    m_names = names;
    m_offsets = std::move(offsets);
    // m_plan and m_checksums are reset so that a cancelled dialog gives an empty Plan() and
    // Checksums(), not those of an earlier accepted run.
    m_plan = {};
    // The findings are copied because the span only views the caller's data, and Button1Click
    // reads them later.
    m_findings.assign(checksums.begin(), checksums.end());
    m_checksums.clear();
    FillChecksumChoice(*ListBox1, m_findings);
    if (m_findings.empty())
        ListBox1->addItem(QStringLiteral("(ﾁｪｯｸｻﾑはまだ探していません: ﾌｧｲﾙ → ﾁｪｯｸｻﾑ...)"));
    // The checksum group is ticked and enabled only when findings exist. Otherwise the list holds
    // just the placeholder line and cannot be used.
    GroupBox2->setChecked(!m_findings.empty());
    GroupBox2->setEnabled(!m_findings.empty());
    // One candidate is shown by its offset. Several are shown as a count and the first offset:
    // three offsets starting at 0x10 read as 3 candidates from offset 0x10.
    const QString candidates = m_offsets.size() == 1
                                   ? QStringLiteral("ｵﾌｾｯﾄ %1").arg(OffsetText(m_offsets.front()))
                                   : QStringLiteral("候補 %1件 (ｵﾌｾｯﾄ %2 から)")
                                         .arg(m_offsets.size())
                                         .arg(OffsetText(m_offsets.front()));
    Label1->setText(QStringLiteral("%1   %2 %3")
                        .arg(candidates, QString::fromLatin1(quarnel::ValueTypeName(request.query.type)),
                             ByteOrderText(request.query.order)));
    {
        // The blocker stops clear and addItem from each firing ComboBox1Change on a half-filled
        // list. It is called once, explicitly, after the radio button is set.
        const QSignalBlocker quiet(ComboBox1);
        ComboBox1->clear();
        for (int i = 0; i < names.size(); ++i)
            ComboBox1->addItem(QStringLiteral("ﾌｧｲﾙ%1  %2").arg(i + 1).arg(names[i]));
        // The last snapshot is chosen. With no names the index is -1, and ComboBox1Change then
        // clears Label4.
        ComboBox1->setCurrentIndex(static_cast<int>(names.size()) - 1);
    }
    RadioButton1->setChecked(true);
    // This call comes after RadioButton1 is checked, so Label4 shows the copy's path and not the
    // in-place one.
    ComboBox1Change();
    // Edit1 is not cleared, so the last value stays. It is selected so that typing replaces it.
    Edit1->selectAll();
    Edit1->setFocus();
}

int PatchDialog::Snapshot() const
{
    return ComboBox1->currentIndex();
}

bool PatchDialog::InPlace() const
{
    return RadioButton2->isChecked();
}

void PatchDialog::Button1Click()
{
    const QString typed = CleanCondition(Edit1->text());
    const std::string text = typed.toStdString();
    // The cleaned text is encoded for the search's type and byte order. The refusal message quotes
    // the raw Edit1 text instead.
    const quarnel::EncodedValue value =
        quarnel::EncodeValue(text, text, quarnel::NumberFormat{m_request.query.type, m_request.query.order});
    // Each refusal shows its message and reselects the value so it can be typed again, and the
    // dialog stays open.
    const auto refuse = [this](const QString& why) {
        Application->MessageBox(why);
        Edit1->selectAll();
        Edit1->setFocus();
    };
    if (!value.Ok()) {
        refuse(QStringLiteral("値「%1」は書き込めません。\n(%2)")
                   .arg(Edit1->text(), QString::fromStdString(value.error)));
        return;
    }
    quarnel::PatchPlan plan;
    // One write per candidate, all of them the same bytes, in m_offsets order. That is why
    // check.first and check.second index m_offsets directly.
    for (const std::uint64_t offset : m_offsets) plan.writes.push_back({offset, value.bytes});
    // Overlaps are known without the file: checked against the largest size.
    const quarnel::PlanCheck check = quarnel::CheckPlan(plan, ~std::uint64_t{0});
    if (check.fault == quarnel::PlanFault::Overlap) {
        refuse(QStringLiteral("ｵﾌｾｯﾄ %1 と %2 の値はﾊﾞｲﾄが重なるため、一度に書き換えられません。\n"
                              "重ならない候補を選んでください。")
                   .arg(OffsetText(m_offsets[check.first]), OffsetText(m_offsets[check.second])));
        return;
    }
    std::vector<quarnel::ChecksumRule> checksums;
    if (GroupBox2->isChecked()) {
        QString error;
        const std::optional<std::vector<quarnel::ChecksumRule>> ticked =
            TickedChecksums(*ListBox1, m_findings, error);
        // On failure TickedChecksums fills error, and focus moves to the list so the ticks can be
        // changed.
        if (!ticked) {
            Application->MessageBox(error);
            ListBox1->setFocus();
            return;
        }
        for (const quarnel::ChecksumRule& rule : *ticked) {
            for (const std::uint64_t offset : m_offsets) {
                // This is a test of whether two half-open ranges intersect. A 4-byte value at 0x20
                // covers 0x20 to 0x23, and a 2-byte checksum field at 0x22 overlaps it, so the
                // write is refused.
                if (rule.offset < offset + value.bytes.size() && offset < rule.offset + rule.FieldBytes()) {
                    refuse(QStringLiteral("ｵﾌｾｯﾄ %1 の値はﾁｪｯｸｻﾑ %2 のﾌｨｰﾙﾄﾞと重なるため、書き込めません。")
                               .arg(OffsetText(offset), QString::fromStdString(quarnel::FormatRule(rule))));
                    return;
                }
            }
        }
        checksums = *ticked;
    }
    // The plan and the checksums are stored only after every check has passed, so an accepted
    // dialog holds only checked ones.
    m_plan = std::move(plan);
    m_checksums = std::move(checksums);
    accept();
}

void PatchDialog::Button2Click()
{
    reject();
}

void PatchDialog::ComboBox1Change()
{
    const int snapshot = Snapshot();
    // The index is -1 when the combo is empty, and out of range when it has more entries than
    // names.
    if (snapshot < 0 || snapshot >= m_names.size()) {
        Label4->clear();
        return;
    }
    // The path comes from the request's paths, picked by the combo index; the names only label the
    // combo.
    const std::string& path = m_request.paths[static_cast<std::size_t>(snapshot)];
    if (!InPlace()) {
        Label4->setText(QString::fromStdString(PatchedCopyPath(path)));
        return;
    }
    // The backup's name as it is free now: an older backup is never replaced.
    const std::optional<std::string> backup = quarnel::FreeBackupName(path);
    Label4->setText(QString::fromStdString(path) +
                    QStringLiteral("\n(元のﾌｧｲﾙは %1 に残します)")
                        .arg(QString::fromStdString(backup.value_or(path + ".bak"))));
}

void PatchDialog::RadioButtonClick()
{
    // Switching between copy and in place changes the file written, so Label4 is refreshed the
    // same way as for a new snapshot.
    ComboBox1Change();
}
