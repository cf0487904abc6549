// The checksum dialog: the search over the snapshots and its findings.
#include "ui/track/checksum_dialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "ui/track/track_checksums.h"
#include "ui/widgets/form_anchors.h"
#include "ui/widgets/form_fonts.h"
#include "ui_checksum_dialog.h"

namespace {

constexpr int kRowHeight = 16;

}  // namespace

ChecksumDialog::ChecksumDialog(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ChecksumDialog>())
{
    // setupUi has to run first. Until it builds the form's widgets, the five pointers copied below
    // would be null.
    m_ui->setupUi(this);
    Label1 = m_ui->Label1;
    Button1 = m_ui->Button1;
    StringGrid1 = m_ui->StringGrid1;
    Label2 = m_ui->Label2;
    Button2 = m_ui->Button2;
    // The dialog uses the form font. The grid uses the fixed-pitch font so its offsets and values
    // line up, and its header goes back to the form font.
    setFont(FormFont());
    StringGrid1->setFont(FixedPitchFont());
    StringGrid1->horizontalHeader()->setFont(FormFont());
    StringGrid1->verticalHeader()->hide();
    // With Fixed mode and both the minimum and the default section size set to kRowHeight, every
    // row is 16 pixels tall whatever the grid's font.
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setMinimumSectionSize(kRowHeight);
    StringGrid1->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // The last column takes whatever width is left, because the sizing in ShowFindings only fits
    // the columns before kRuleColumn to their contents.
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    // CustomizeWindowHint with only the title, system-menu and close hints leaves the dialog
    // without minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    // The anchors object is parented to the dialog, which deletes it. The grid is the only control
    // tied to all four edges; the labels and buttons hold to the top or the bottom.
    auto* anchors = new FormAnchors(this);
    using A = FormAnchors;
    anchors->Anchor(Label1, A::Left | A::Top | A::Right);
    anchors->Anchor(Button1, A::Top | A::Right);
    anchors->Anchor(StringGrid1, A::Left | A::Top | A::Right | A::Bottom);
    anchors->Anchor(Label2, A::Left | A::Right | A::Bottom);
    anchors->Anchor(Button2, A::Right | A::Bottom);
    // Connections are made last, once every control pointer has been set.
    BindEvents();
}

ChecksumDialog::~ChecksumDialog() = default;

void ChecksumDialog::BindEvents()
{
    connect(Button1, &QPushButton::clicked, this, &ChecksumDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &ChecksumDialog::Button2Click);
    connect(StringGrid1, &QTableWidget::itemSelectionChanged, this,
            &ChecksumDialog::StringGrid1SelectionChange);
}

void ChecksumDialog::Fill(const QStringList& paths, std::vector<quarnel::ChecksumFinding> findings,
                          const TrackSaveProgress& progress)
{
    m_paths = paths;
    m_findings = std::move(findings);
    // The progress is copied into the optional here. Until Fill has run, Button1Click returns at
    // once because m_progress is empty.
    m_progress.emplace(progress);
    Label1->setText(QStringLiteral("ｽﾅｯﾌﾟｼｮｯﾄ %1件で、値が変わり、いつもﾌｧｲﾙのある範囲のﾁｪｯｸｻﾑを"
                                   "保っているﾌｨｰﾙﾄﾞ(1、2、4ﾊﾞｲﾄ)を探します。")
                        .arg(paths.size()));
    // nullopt means no search has run in this dialog yet, so an empty list of findings leaves
    // Label2 blank instead of saying nothing was found.
    ShowFindings(std::nullopt);
    Button1->setFocus();
}

void ChecksumDialog::ShowFindings(std::optional<std::size_t> changedBytes)
{
    // setRowCount grows or trims the grid to the findings. Every cell then gets a new item, which
    // the table owns and which replaces the one before.
    StringGrid1->setRowCount(static_cast<int>(m_findings.size()));
    for (int row = 0; row < static_cast<int>(m_findings.size()); ++row) {
        const QStringList cells =
            FindingCells(m_findings[static_cast<std::size_t>(row)], static_cast<std::size_t>(m_paths.size()));
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column == kOffsetColumn || column == 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            StringGrid1->setItem(row, column, item);
        }
    }
    // Only the columns before kRuleColumn are fitted to their contents; the rule column stretches.
    for (int column = 0; column < kRuleColumn; ++column) StringGrid1->resizeColumnToContents(column);
    if (m_findings.empty()) {
        // The result is chosen three ways: a search that changed 0 bytes adds that the snapshots'
        // contents are the same, a search that changed some bytes just says nothing was found, and
        // no search clears the label.
        Label2->setText(changedBytes
                            ? (*changedBytes == 0
                                   ? QStringLiteral("見つかりませんでした。(ｽﾅｯﾌﾟｼｮｯﾄの中身が同じです)")
                                   : QStringLiteral("見つかりませんでした。"))
                            : QString());
        return;
    }
    Label2->setText(QStringLiteral("%1件見つかりました。").arg(m_findings.size()));
}

void ChecksumDialog::Button1Click()
{
    if (!m_progress) return;
    const std::optional<quarnel::FindResult> result = FindSnapshotChecksums(this, m_paths, *m_progress);
    // On nullopt the table and m_findings keep what they held.
    if (!result) return;
    m_findings = result->findings;
    ShowFindings(result->changedBytes);
    // Selecting row 0 fires StringGrid1SelectionChange. That replaces the plain count in Label2
    // with the count plus the first finding's note.
    if (!m_findings.empty()) StringGrid1->selectRow(0);
}

void ChecksumDialog::Button2Click()
{
    accept();
}

void ChecksumDialog::StringGrid1SelectionChange()
{
    const QList<QTableWidgetSelectionRange> ranges = StringGrid1->selectedRanges();
    if (ranges.isEmpty() || m_findings.empty()) return;
    // Only the top row of the first selected range is used, even when several ranges are selected.
    const std::size_t row = static_cast<std::size_t>(ranges.first().topRow());
    // A selected row past the findings is ignored and leaves Label2 as it was.
    if (row >= m_findings.size()) return;
    const QString note = FindingNote(m_findings[row]);
    // The note goes on a second line only when FindingNote gives one; otherwise only the count is
    // shown.
    Label2->setText(QStringLiteral("%1件見つかりました。").arg(m_findings.size()) +
                    (note.isEmpty() ? QString() : QStringLiteral("\n") + note));
}
