// The verification copy dialog: the copy, its table, and the value read back.
#include "ui/track/probe_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <string>

#include "core/values/number_column.h"
#include "core/values/track_condition.h"
#include "core/values/track_format.h"
#include "ui/app.h"
#include "ui/track/track_checksums.h"
#include "ui/track/track_conditions.h"
#include "ui/track/track_edits.h"
#include "ui/widgets/form_anchors.h"
#include "ui/widgets/form_fonts.h"
#include "ui_probe_dialog.h"

namespace {

constexpr int kRowHeight = 16;

QString OffsetText(std::uint64_t offset)
{
    std::string text;
    quarnel::AppendNumberColumn(text, offset);
    return QString::fromLatin1(text).trimmed();
}

QString ByteOrderText(quarnel::ByteOrder order)
{
    return order == quarnel::ByteOrder::Big ? QStringLiteral("ﾋﾞｯｸﾞｴﾝﾃﾞｨｱﾝ") : QStringLiteral("ﾘﾄﾙｴﾝﾃﾞｨｱﾝ");
}

// Whether two values of `type` are one number, as a program shows them.
bool SameNumber(quarnel::ValueType type, std::uint64_t a, std::uint64_t b)
{
    // Floats are compared through FloatValue, so two bit patterns that give one number match.
    // Integers match only on equal bits.
    if (quarnel::IsFloatType(type)) return quarnel::FloatValue(type, a) == quarnel::FloatValue(type, b);
    return a == b;
}

}  // namespace

ProbeDialog::ProbeDialog(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::ProbeDialog>())
{
    // setupUi has to run first; the pointers copied below come from it.
    m_ui->setupUi(this);
    Label1 = m_ui->Label1;
    Label2 = m_ui->Label2;
    ComboBox1 = m_ui->ComboBox1;
    Label3 = m_ui->Label3;
    Button1 = m_ui->Button1;
    GroupBox2 = m_ui->GroupBox2;
    ListBox1 = m_ui->ListBox1;
    StringGrid1 = m_ui->StringGrid1;
    Label6 = m_ui->Label6;
    Label4 = m_ui->Label4;
    Edit1 = m_ui->Edit1;
    Label5 = m_ui->Label5;
    Button2 = m_ui->Button2;
    setFont(FormFont());
    StringGrid1->setFont(FixedPitchFont());
    StringGrid1->horizontalHeader()->setFont(FormFont());
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setMinimumSectionSize(kRowHeight);
    StringGrid1->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // The copy column stretches. The value and offset columns are fitted to their contents after
    // each copy is made.
    StringGrid1->horizontalHeader()->setSectionResizeMode(kCopyColumn, QHeaderView::Stretch);
    Edit1->setFont(FixedPitchFont());
    ListBox1->setFont(FixedPitchFont());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    // The anchors object is parented to the dialog, which deletes it. The grid is the only control
    // tied to all four edges.
    auto* anchors = new FormAnchors(this);
    using A = FormAnchors;
    for (QWidget* stretched :
         {static_cast<QWidget*>(Label1), static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(Label3)})
        anchors->Anchor(stretched, A::Left | A::Top | A::Right);
    anchors->Anchor(Button1, A::Top | A::Right);
    anchors->Anchor(GroupBox2, A::Left | A::Top | A::Right);
    anchors->Anchor(ListBox1, A::Left | A::Top | A::Right);
    anchors->Anchor(StringGrid1, A::Left | A::Top | A::Right | A::Bottom);
    anchors->Anchor(Label6, A::Left | A::Right | A::Bottom);
    // Label4 and Edit1 hold to the left and bottom only, keeping their width as the dialog widens.
    for (QWidget* below : {static_cast<QWidget*>(Label4), static_cast<QWidget*>(Edit1)})
        anchors->Anchor(below, A::Left | A::Bottom);
    anchors->Anchor(Label5, A::Left | A::Right | A::Bottom);
    anchors->Anchor(Button2, A::Right | A::Bottom);
    BindEvents();
}

ProbeDialog::~ProbeDialog() = default;

void ProbeDialog::BindEvents()
{
    connect(Button1, &QPushButton::clicked, this, &ProbeDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &ProbeDialog::Button2Click);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &ProbeDialog::ComboBox1Change);
    connect(Edit1, &QLineEdit::textChanged, this, &ProbeDialog::Edit1Change);
}

void ProbeDialog::Fill(const quarnel::TrackRequest& request, const QStringList& names,
                       std::vector<std::uint64_t> offsets, const TrackSaveProgress& progress,
                       std::span<const quarnel::ChecksumFinding> checksums)
{
    // The findings are copied because the span only views the caller's data, and Button1Click
    // reads them later. With none, the group is unticked and greyed, its list holding only the
    // placeholder.
    m_findings.assign(checksums.begin(), checksums.end());
    FillChecksumChoice(*ListBox1, m_findings);
    if (m_findings.empty())
        ListBox1->addItem(QStringLiteral("(ﾁｪｯｸｻﾑはまだ探していません: ﾌｧｲﾙ → ﾁｪｯｸｻﾑ...)"));
    GroupBox2->setChecked(!m_findings.empty());
    GroupBox2->setEnabled(!m_findings.empty());
    m_request = request;
    m_names = names;
    m_offsets = std::move(offsets);
    // The progress is copied into the optional here. Until Fill has run, Button1Click returns at
    // once.
    m_progress.emplace(progress);
    m_rows.clear();
    m_identified.reset();
    // The count form is used even for one candidate.
    Label1->setText(QStringLiteral("候補 %1件   %2 %3")
                        .arg(m_offsets.size())
                        .arg(QString::fromLatin1(quarnel::ValueTypeName(request.query.type)),
                             ByteOrderText(request.query.order)));
    {
        // The blocker keeps clear and addItem from calling ComboBox1Change on a half-filled list.
        // The one explicit call below sets Label3 and clears the table.
        const QSignalBlocker quiet(ComboBox1);
        ComboBox1->clear();
        for (int i = 0; i < names.size(); ++i)
            ComboBox1->addItem(QStringLiteral("ﾌｧｲﾙ%1  %2").arg(i + 1).arg(names[i]));
        ComboBox1->setCurrentIndex(static_cast<int>(names.size()) - 1);
    }
    ComboBox1Change();
    Button1->setFocus();
}

void ProbeDialog::ComboBox1Change()
{
    // A new snapshot makes a new copy: the table of the last one goes.
    StringGrid1->setRowCount(0);
    // The rows and the identified offset are cleared together with the table, so Edit1Change never
    // matches a row of an earlier copy.
    m_rows.clear();
    m_identified.reset();
    {
        // Blocking Edit1 while it is cleared keeps Edit1Change from running against the table
        // being emptied.
        const QSignalBlocker quiet(Edit1);
        Edit1->clear();
    }
    // Edit1 stays disabled until a copy has been made and its rows listed.
    Edit1->setEnabled(false);
    Label5->clear();
    const int snapshot = ComboBox1->currentIndex();
    // The copy's path shown here is built from the listed name of the snapshot; a bad index leaves
    // the label blank.
    Label3->setText(snapshot < 0 || snapshot >= m_names.size()
                        ? QString()
                        : QStringLiteral("作成するｺﾋﾟｰ: %1")
                              .arg(QString::fromStdString(ProbeCopyPath(m_names[snapshot].toStdString()))));
}

void ProbeDialog::Button1Click()
{
    const int snapshot = ComboBox1->currentIndex();
    // A return here covers an empty combo, where the index is -1, and a dialog not yet filled.
    if (snapshot < 0 || !m_progress) return;
    std::vector<quarnel::ChecksumRule> checksums;
    if (GroupBox2->isChecked()) {
        QString error;
        const std::optional<std::vector<quarnel::ChecksumRule>> ticked =
            TickedChecksums(*ListBox1, m_findings, error);
        // A failure to read the ticked checksums is shown, and no copy is attempted.
        if (!ticked) {
            Application->MessageBox(error);
            return;
        }
        checksums = *ticked;
    }
    const EditSubject subject{m_request, m_names, static_cast<std::size_t>(snapshot), m_offsets};
    // WriteProbe receives the chosen snapshot, its candidates and the ticked checksums, and
    // returns nullopt when no plan results.
    const std::optional<quarnel::ProbePlan> plan = WriteProbe(this, subject, checksums, *m_progress);
    // The table, Edit1 and Label5 are cleared whether or not the copy was made. After a failure
    // the dialog stays in that cleared state.
    ComboBox1Change();
    if (!plan) return;
    // The rows are kept for Edit1Change to match typed values against.
    m_rows = plan->rows;
    StringGrid1->setRowCount(static_cast<int>(m_rows.size()));
    for (int row = 0; row < static_cast<int>(m_rows.size()); ++row) {
        const quarnel::ProbeRow& probe = m_rows[static_cast<std::size_t>(row)];
        StringGrid1->setItem(row, kCopyColumn, new QTableWidgetItem(QString::fromStdString(probe.copy)));
        // The value is shown as text of the search's type. Both it and the offset are
        // right-aligned.
        for (const auto& [column, text] : {std::pair{kValueColumn, QString::fromStdString(quarnel::ValueText(
                                                                       m_request.query.type, probe.value))},
                                           std::pair{kOffsetColumn, OffsetText(probe.offset)}}) {
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            StringGrid1->setItem(row, column, item);
        }
    }
    StringGrid1->resizeColumnToContents(kValueColumn);
    StringGrid1->resizeColumnToContents(kOffsetColumn);
    // Edit1 is enabled again after ComboBox1Change disabled it, now that there are rows to match.
    Edit1->setEnabled(true);
    Edit1->setFocus();
}

void ProbeDialog::Button2Click()
{
    accept();
}

void ProbeDialog::Edit1Change()
{
    // Every edit drops the previous match and selection before looking for a new one.
    m_identified.reset();
    StringGrid1->clearSelection();
    const std::string typed = CleanCondition(Edit1->text()).toStdString();
    // Empty input, after cleaning, clears the result line and matches nothing.
    if (typed.empty()) {
        Label5->clear();
        return;
    }
    std::string error;
    // A value that does not parse leaves value empty. The loop then never runs and the label says
    // no candidate matches.
    const std::optional<std::uint64_t> value =
        quarnel::ParseTypedNumber(typed, typed, m_request.query.type, error);
    // The first row with an equal value wins. With rows holding 7, 12 and 7, typing 7 selects row
    // 0.
    for (std::size_t row = 0; value && row < m_rows.size(); ++row) {
        if (!SameNumber(m_request.query.type, m_rows[row].value, *value)) continue;
        m_identified = m_rows[row].offset;
        StringGrid1->selectRow(static_cast<int>(row));
        // The scroll targets the copy-column item of the matched row so that row comes into view.
        StringGrid1->scrollToItem(StringGrid1->item(static_cast<int>(row), kCopyColumn));
        Label5->setText(QStringLiteral("→ ｵﾌｾｯﾄ %1 の候補です").arg(OffsetText(m_rows[row].offset)));
        return;
    }
    // Reached when nothing parsed or no row held the typed value.
    Label5->setText(QStringLiteral("→ どの候補の値でもありません"));
}
