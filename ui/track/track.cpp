// The tracking window: its form's controls, their events bound to the
// handlers, and each handler handing its job to the part that does it.
#include "ui/track/track.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <algorithm>
#include <iterator>
#include <memory>
#include <span>
#include <tuple>

#include "core/values/track_value.h"
#include "ui/app.h"
#include "ui/track/candidate_copy.h"
#include "ui/track/candidate_dialog.h"
#include "ui/track/candidate_model.h"
#include "ui/track/candidate_selection.h"
#include "ui/track/candidate_table.h"
#include "ui/track/checksum_dialog.h"
#include "ui/track/patch_dialog.h"
#include "ui/track/probe_dialog.h"
#include "ui/track/track_conditions.h"
#include "ui/track/track_edits.h"
#include "ui/track/track_saves.h"
#include "ui/track/track_search.h"
#include "ui/widgets/form_anchors.h"
#include "ui/widgets/open_dialog.h"
#include "ui/widgets/path_text.h"
#include "ui/widgets/save_dialog.h"
#include "ui/widgets/snapshot_drops.h"
#include "ui_track.h"

namespace {

// The type ComboBox1 starts on: the quantities tracked are mostly wider than
// a byte (money, counters), and four bytes is their most common size.
constexpr int kStartTypeIndex = 4;  // u32
// Rows of StringGrid1 and DrawGrid1, high enough for the fixed-pitch font.
constexpr int kRowHeight = 16;
// The condition column's width; the path column takes the rest.
constexpr int kConditionWidth = 96;

}  // namespace

TForm4::TForm4(QWidget* parent) : QMainWindow(parent), m_ui(std::make_unique<Ui::TForm4>())
{
    m_ui->setupUi(this);
    MainMenu1 = m_ui->MainMenu1;
    F1 = m_ui->F1;
    K1 = m_ui->K1;
    N1 = m_ui->N1;
    K2 = m_ui->K2;
    K3 = m_ui->K3;
    N3 = m_ui->N3;
    K4 = m_ui->K4;
    K5 = m_ui->K5;
    K6 = m_ui->K6;
    N2 = m_ui->N2;
    KC1 = m_ui->KC1;
    E1 = m_ui->E1;
    KE1 = m_ui->KE1;
    GroupBox1 = m_ui->GroupBox1;
    StringGrid1 = m_ui->StringGrid1;
    Button1 = m_ui->Button1;
    Button2 = m_ui->Button2;
    Button3 = m_ui->Button3;
    Button4 = m_ui->Button4;
    Edit1 = m_ui->Edit1;
    Button5 = m_ui->Button5;
    Label1 = m_ui->Label1;
    Label2 = m_ui->Label2;
    GroupBox2 = m_ui->GroupBox2;
    Label3 = m_ui->Label3;
    ComboBox1 = m_ui->ComboBox1;
    RadioButton1 = m_ui->RadioButton1;
    RadioButton2 = m_ui->RadioButton2;
    CheckBox1 = m_ui->CheckBox1;
    Label4 = m_ui->Label4;
    Button6 = m_ui->Button6;
    DrawGrid1 = m_ui->DrawGrid1;

    // uic sets no pixel sizes: the fonts, 12 pixels high, are set here.
    setFont(FormFont());
    StringGrid1->setFont(FixedPitchFont());
    DrawGrid1->setFont(FixedPitchFont());
    for (QHeaderView* header : {StringGrid1->horizontalHeader(), StringGrid1->verticalHeader(),
                                DrawGrid1->horizontalHeader(), DrawGrid1->verticalHeader()})
        header->setFont(FormFont());

    StringGrid1->horizontalHeader()->setSectionResizeMode(kPathColumn, QHeaderView::Stretch);
    StringGrid1->horizontalHeader()->setSectionResizeMode(kConditionColumn, QHeaderView::Fixed);
    StringGrid1->horizontalHeader()->resizeSection(kConditionColumn, kConditionWidth);
    StringGrid1->horizontalHeaderItem(kConditionColumn)
        ->setToolTip(QStringLiteral("*  何でも\n=V  Vに等しい\nV..W  VからWまで\n"
                                    "2番目からのﾌｧｲﾙでは、前のﾌｧｲﾙと比べて:\n"
                                    "==  同じ\n!=  変化した\n>  増えた\n<  減った\n"
                                    "+K  ちょうどK増えた\n-K  ちょうどK減った\n"
                                    "数は10進数か0xに続く16進数 (f32、f64は10進数のみ)"));
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setMinimumSectionSize(kRowHeight);
    StringGrid1->verticalHeader()->setDefaultSectionSize(kRowHeight);

    // Every row the same height, set once: the view then never measures a
    // row, whatever their number.
    DrawGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DrawGrid1->verticalHeader()->setMinimumSectionSize(kRowHeight);
    DrawGrid1->verticalHeader()->setDefaultSectionSize(kRowHeight);
    DrawGrid1->verticalHeader()->hide();
    DrawGrid1->horizontalHeader()->setHighlightSections(false);
    m_candidates = new CandidateModel(this);
    DrawGrid1->setModel(m_candidates);
    // Ctrl+C copies candidates only from the table; elsewhere it is the
    // controls' own copy.
    KE1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    DrawGrid1->addAction(KE1);

    ComboBox1->setCurrentIndex(kStartTypeIndex);
    for (QAction* needsReport : {K2, K3, KE1, K4, K5}) needsReport->setEnabled(false);

    // The client area is the form's; the window takes it plus the menu bar.
    const QSize client(480, 400);
    resize(client.width(), client.height() + MainMenu1->sizeHint().height());
    setMinimumSize(size());
    centralWidget()->resize(client);
    auto* anchors = new FormAnchors(centralWidget());
    using A = FormAnchors;
    for (QWidget* stretched :
         {static_cast<QWidget*>(GroupBox1), static_cast<QWidget*>(StringGrid1), static_cast<QWidget*>(Edit1),
          static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2), static_cast<QWidget*>(GroupBox2),
          static_cast<QWidget*>(Label4)})
        anchors->Anchor(stretched, A::Left | A::Top | A::Right);
    for (QWidget* moved : {Button1, Button2, Button3, Button4, Button5, Button6})
        anchors->Anchor(moved, A::Top | A::Right);
    anchors->Anchor(DrawGrid1, A::Left | A::Top | A::Right | A::Bottom);

    // The dialogs are no controls of the form's: they are made here.
    OpenDialog1 = new TOpenDialog(this, QStringLiteral("全ﾌｧｲﾙ(*.*)"));
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setFileMode(QFileDialog::ExistingFiles);
    SaveDialog1 = new SaveDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->SetFilter(QStringLiteral("RESﾌｧｲﾙ(*.TXT)|*.TXT|全ﾌｧｲﾙ(*.*)|*.*"));
    SaveDialog1->SetDefaultExt(QStringLiteral("txt"));
    SaveDialog2 = new SaveDialog(this);
    SaveDialog2->setObjectName(QStringLiteral("SaveDialog2"));
    SaveDialog2->SetFilter(QStringLiteral("CSVﾌｧｲﾙ(*.CSV)|*.CSV|全ﾌｧｲﾙ(*.*)|*.*"));
    SaveDialog2->SetDefaultExt(QStringLiteral("csv"));
    CandidateDialog1 = new CandidateDialog(this);
    CandidateDialog1->setObjectName(QStringLiteral("CandidateDialog1"));
    PatchDialog1 = new PatchDialog(this);
    PatchDialog1->setObjectName(QStringLiteral("PatchDialog1"));
    ProbeDialog1 = new ProbeDialog(this);
    ProbeDialog1->setObjectName(QStringLiteral("ProbeDialog1"));
    ChecksumDialog1 = new ChecksumDialog(this);
    ChecksumDialog1->setObjectName(QStringLiteral("ChecksumDialog1"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({K4, K5});
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(KE1);
    DrawGrid1->setContextMenuPolicy(Qt::CustomContextMenu);

    m_snapshots = std::make_unique<SnapshotList>(*StringGrid1);
    m_conditions = std::make_unique<TrackConditions>(*m_snapshots, *StringGrid1);
    m_search = std::make_unique<TrackSearch>(Application->Messages());

    // Files dropped anywhere on the window become snapshots (owned by the window).
    new SnapshotDrops(this, [this](const QStringList& files) { AddSnapshots(files); });
    BindEvents();
}

TForm4::~TForm4()
{
    // The model must not outlive the report it reads.
    m_candidates->SetReport(nullptr, quarnel::ValueType::U8, {});
}

// Binds each control's event to its handler, as the form lists them.
void TForm4::BindEvents()
{
    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    connect(K1, &QAction::triggered, this, &TForm4::K1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm4::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm4::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm4::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm4::Button5Click);
    // Enter in the path field adds it, as the button does.
    connect(Edit1, &QLineEdit::returnPressed, this, &TForm4::Button5Click);
    connect(StringGrid1, &QTableWidget::itemChanged, this, &TForm4::StringGrid1ItemChanged);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TForm4::ComboBox1Change);
    connect(Button6, &QPushButton::clicked, this, &TForm4::Button6Click);
    connect(DrawGrid1, &QTableView::doubleClicked, this, &TForm4::DrawGrid1DblClick);
    connect(K2, &QAction::triggered, this, &TForm4::K2Click);
    connect(K3, &QAction::triggered, this, &TForm4::K3Click);
    connect(KC1, &QAction::triggered, this, &TForm4::KC1Click);
    connect(KE1, &QAction::triggered, this, &TForm4::KE1Click);
    connect(K4, &QAction::triggered, this, &TForm4::K4Click);
    connect(K5, &QAction::triggered, this, &TForm4::K5Click);
    connect(K6, &QAction::triggered, this, &TForm4::K6Click);
    connect(DrawGrid1, &QWidget::customContextMenuRequested, this, &TForm4::DrawGrid1ContextPopup);
}

quarnel::ValueType TForm4::ChosenType() const
{
    const int index =
        std::clamp(ComboBox1->currentIndex(), 0, static_cast<int>(std::size(quarnel::kValueTypes)) - 1);
    return quarnel::kValueTypes[index];
}

const quarnel::Report& TForm4::TrackReport() const
{
    return m_search->TrackReport();
}

void TForm4::AddSnapshots(const QStringList& paths)
{
    m_snapshots->Add(paths);
    m_conditions->Mark(ChosenType());
}

QStringList TForm4::SnapshotPaths() const
{
    return m_snapshots->Paths();
}

void TForm4::Button1Click()
{
    if (OpenDialog1->exec() != QDialog::Accepted) return;
    AddSnapshots(OpenDialog1->selectedFiles());
}

void TForm4::K1Click()
{
    Button1Click();
}

void TForm4::Button2Click()
{
    const int row = StringGrid1->currentRow();
    if (row < 0) return;
    m_snapshots->Remove(row);
    m_conditions->Mark(ChosenType());
}

void TForm4::Button3Click()
{
    const int row = StringGrid1->currentRow();
    if (row <= 0) return;
    m_snapshots->Move(row, row - 1);
    m_conditions->Mark(ChosenType());
}

void TForm4::Button4Click()
{
    const int row = StringGrid1->currentRow();
    if (row < 0 || row + 1 >= m_snapshots->Count()) return;
    m_snapshots->Move(row, row + 1);
    m_conditions->Mark(ChosenType());
}

void TForm4::Button5Click()
{
    const QString path = TrimControlCharacters(Edit1->text());
    if (path.isEmpty()) return;
    AddSnapshots({path});
    Edit1->clear();
}

void TForm4::StringGrid1ItemChanged(QTableWidgetItem* item)
{
    if (m_snapshots->Filling() || item->column() != kConditionColumn) return;
    m_conditions->TakeEdit(*item, ChosenType());
}

void TForm4::ComboBox1Change()
{
    m_conditions->Mark(ChosenType());
}

void TForm4::Button6Click()
{
    RunTrack();
}

void TForm4::RunTrack()
{
    // The refusal of an edit made just before is told first.
    if (m_conditions->RefusalPending()) return;
    if (m_snapshots->Count() == 0) {
        Application->MessageBox(QStringLiteral("ｽﾅｯﾌﾟｼｮｯﾄのﾌｧｲﾙを追加してください。"));
        return;
    }
    const std::optional<quarnel::TrackRequest> request = m_conditions->Request(
        {.type = ChosenType(),
         .order = RadioButton2->isChecked() ? quarnel::ByteOrder::Big : quarnel::ByteOrder::Little,
         .aligned = CheckBox1->isChecked()});
    if (!request) return;

    // The table lets go of the report before it is made anew: a message box
    // during the search lets the table paint.
    m_candidates->SetReport(nullptr, request->spec.type, {});
    m_searched = request;
    m_searchedNames = SnapshotPaths();
    const quarnel::SearchResult result = m_search->Run(this, Application->MainForm(), *request);
    if (Application->Terminated()) return;
    ShowCandidates(result);
    if (result.status == quarnel::SearchStatus::Cancelled) {
        Application->MessageBox(QStringLiteral("検索を中止しました。"));
    }
}

void TForm4::ShowCandidates(const quarnel::SearchResult& result)
{
    const quarnel::Report& report = m_search->TrackReport();
    m_candidates->SetReport(&report, m_searched->spec.type, m_searchedNames);
    SizeCandidateColumns(*DrawGrid1, *m_candidates, m_searched->spec.type);
    Label4->setText(CandidateCountText(*m_candidates, result));
    const bool hasReport = report.LineCount() > 0;
    K2->setEnabled(hasReport);
    K3->setEnabled(hasReport);
    for (QAction* needsCandidates : {KE1, K4, K5})
        needsCandidates->setEnabled(m_candidates->CandidateCount() > 0);
}

void TForm4::DrawGrid1DblClick(const QModelIndex& index)
{
    const std::optional<quarnel::MatchRecord> record = m_candidates->RecordAt(index.row());
    if (!record || !m_searched) return;
    CandidateDialog1->Fill(*m_searched, m_searchedNames, record->offset);
    std::ignore = CandidateDialog1->exec();
}

void TForm4::K2Click()
{
    std::ignore = SaveTrackReport();
}

void TForm4::K3Click()
{
    std::ignore = SaveTrackCsv();
}

void TForm4::KC1Click()
{
    hide();
}

void TForm4::KE1Click()
{
    if (CopySelectedCandidates(*DrawGrid1, *m_candidates, m_search->TrackReport()) == CandidateCopy::TooLarge)
        Application->MessageBox(QStringLiteral("選択範囲が大きすぎるため、コピーできません。"));
}

void TForm4::DrawGrid1ContextPopup(const QPoint& at)
{
    PopupMenu1->popup(DrawGrid1->viewport()->mapToGlobal(at));
}

std::vector<std::uint64_t> TForm4::EditedCandidates()
{
    std::vector<std::uint64_t> offsets = SelectedOffsets(*DrawGrid1, *m_candidates, kMaxEditedCandidates);
    if (offsets.empty()) {
        Application->MessageBox(QStringLiteral("候補を選択してください。"));
    } else if (offsets.size() > kMaxEditedCandidates) {
        Application->MessageBox(
            QStringLiteral("選択された候補が多すぎます。一度に%L1件までです。").arg(kMaxEditedCandidates));
        offsets.clear();
    }
    return offsets;
}

void TForm4::K4Click()
{
    if (!m_searched) return;
    std::vector<std::uint64_t> offsets = EditedCandidates();
    if (offsets.empty()) return;
    PatchDialog1->Fill(*m_searched, m_searchedNames, offsets, OfferedChecksums());
    if (PatchDialog1->exec() != QDialog::Accepted) return;
    const EditSubject subject{*m_searched, m_searchedNames,
                              static_cast<std::size_t>(PatchDialog1->Snapshot()), std::move(offsets)};
    std::ignore = WritePatch(this, subject, PatchDialog1->Plan(), PatchDialog1->InPlace(),
                             PatchDialog1->Checksums(), {m_search->Progress(), m_search->ProgressHook()});
}

void TForm4::K5Click()
{
    if (!m_searched) return;
    std::vector<std::uint64_t> offsets = EditedCandidates();
    if (offsets.empty()) return;
    ProbeDialog1->Fill(*m_searched, m_searchedNames, std::move(offsets),
                       {m_search->Progress(), m_search->ProgressHook()}, OfferedChecksums());
    std::ignore = ProbeDialog1->exec();
    if (const std::optional<std::uint64_t> offset = ProbeDialog1->IdentifiedOffset())
        SelectCandidate(*DrawGrid1, *m_candidates, *offset);
}

void TForm4::K6Click()
{
    const QStringList paths = SnapshotPaths();
    ChecksumDialog1->Fill(paths,
                          paths == m_checksumPaths ? m_checksums : std::vector<quarnel::ChecksumFinding>{},
                          {m_search->Progress(), m_search->ProgressHook()});
    std::ignore = ChecksumDialog1->exec();
    m_checksums = ChecksumDialog1->Findings();
    m_checksumPaths = paths;
}

std::span<const quarnel::ChecksumFinding> TForm4::OfferedChecksums() const
{
    if (m_checksumPaths != SnapshotPaths()) return {};
    return m_checksums;
}

int TForm4::SaveTrackReport()
{
    if (m_search->TrackReport().LineCount() == 0) return 1;
    return SaveReportAs(this, *SaveDialog1, m_search->TrackReport(),
                        {m_search->Progress(), m_search->ProgressHook()});
}

int TForm4::SaveTrackCsv()
{
    if (!m_searched || m_search->TrackReport().LineCount() == 0) return 1;
    return SaveCsvAs(this, *SaveDialog2, {m_search->TrackReport(), m_searchedNames, m_searched->spec.type},
                     {m_search->Progress(), m_search->ProgressHook()});
}

void ShowTrackWindow()
{
    if (!Form4) return;
    Form4->setWindowTitle(Application->Title() + QStringLiteral(" -追跡-"));
    Form4->show();
    Form4->raise();
    Form4->activateWindow();
}
