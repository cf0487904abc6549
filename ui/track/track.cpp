// The tracking window: its form's controls, their events bound to the
// handlers, and each handler handing its job to the part that does it.
#include "ui/track/track.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <memory>
#include <span>
#include <tuple>

#include "core/values/track_value.h"
#include "core/workspace/file_watcher.h"
#include "ui/app.h"
#include "ui/track/candidate_copy.h"
#include "ui/track/candidate_dialog.h"
#include "ui/track/candidate_model.h"
#include "ui/track/candidate_selection.h"
#include "ui/track/candidate_table.h"
#include "ui/track/checksum_dialog.h"
#include "ui/track/narrowing_bars.h"
#include "ui/track/patch_dialog.h"
#include "ui/track/probe_dialog.h"
#include "ui/track/track_conditions.h"
#include "ui/track/track_edits.h"
#include "ui/track/track_saves.h"
#include "ui/track/track_search.h"
#include "ui/track/watch_dialog.h"
#include "ui/widgets/form_anchors.h"
#include "ui/widgets/open_dialog.h"
#include "ui/widgets/path_text.h"
#include "ui/widgets/save_dialog.h"
#include "ui/widgets/snapshot_drops.h"
#include "ui_track.h"

namespace {

// The type ComboBox1 starts on: the quantities tracked are mostly wider than
// a byte (money, counters), and four bytes is their most common size.
constexpr int kStartTypeIndex = 6;  // u32
// Rows of StringGrid1 and DrawGrid1, high enough for the fixed-pitch font.
constexpr int kRowHeight = 16;
// The condition and count columns' widths; the path column takes the rest.
constexpr int kConditionWidth = 96;
constexpr int kCountWidth = 84;

// Why a type was left out of a search of every type, as ComboBox3 lists it.
QString LeftOutReason(const quarnel::LeftOutType& out)
{
    // The fault's detail goes through ShownText before it enters a label; the cases differ only in
    // wording: a hexadecimal number not read, a difference out of range, or any other value that
    // cannot be represented.
    const QString number = ShownText(QString::fromStdString(out.detail));
    switch (out.fault) {
    case quarnel::ConditionFault::Hexadecimal:
        return QStringLiteral("16進数の%1を読まないため除外").arg(number);
    case quarnel::ConditionFault::AmountOutOfRange:
        return QStringLiteral("差%1を表せないため除外").arg(number);
    default: return QStringLiteral("%1を表せないため除外").arg(number);
    }
}

}  // namespace

// Copies each control uic built into the form's member of the same name, so the handlers and the
// other parts use the form's names; the widget tree still owns every one.
TForm4::TForm4(QWidget* parent) : QMainWindow(parent), m_ui(std::make_unique<Ui::TForm4>())
{
    // Must run first: every pointer copied below is null until setupUi has built the controls.
    m_ui->setupUi(this);
    MainMenu1 = m_ui->MainMenu1;
    F1 = m_ui->F1;
    K6 = m_ui->K6;
    K7 = m_ui->K7;
    K8 = m_ui->K8;
    R1 = m_ui->R1;
    N4 = m_ui->N4;
    K10 = m_ui->K10;
    K9 = m_ui->K9;
    K1 = m_ui->K1;
    N1 = m_ui->N1;
    K2 = m_ui->K2;
    K3 = m_ui->K3;
    N3 = m_ui->N3;
    K4 = m_ui->K4;
    K5 = m_ui->K5;
    K11 = m_ui->K11;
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
    Label5 = m_ui->Label5;
    ComboBox2 = m_ui->ComboBox2;
    RadioButton1 = m_ui->RadioButton1;
    RadioButton2 = m_ui->RadioButton2;
    RadioButton3 = m_ui->RadioButton3;
    CheckBox1 = m_ui->CheckBox1;
    Label4 = m_ui->Label4;
    ComboBox3 = m_ui->ComboBox3;
    Button6 = m_ui->Button6;
    DrawGrid1 = m_ui->DrawGrid1;

    // uic sets no pixel sizes: the fonts, 12 pixels high, are set here.
    setFont(FormFont());
    // Both grids use the fixed-pitch font so that paths, offsets and values line up in columns.
    StringGrid1->setFont(FixedPitchFont());
    DrawGrid1->setFont(FixedPitchFont());
    for (QHeaderView* header : {StringGrid1->horizontalHeader(), StringGrid1->verticalHeader(),
                                DrawGrid1->horizontalHeader(), DrawGrid1->verticalHeader()})
        header->setFont(FormFont());

    // The path column stretches to take whatever width the fixed condition and count columns
    // leave.
    StringGrid1->horizontalHeader()->setSectionResizeMode(kPathColumn, QHeaderView::Stretch);
    StringGrid1->horizontalHeader()->setSectionResizeMode(kConditionColumn, QHeaderView::Fixed);
    StringGrid1->horizontalHeader()->resizeSection(kConditionColumn, kConditionWidth);
    StringGrid1->horizontalHeaderItem(kConditionColumn)
        ->setToolTip(QStringLiteral("*  何でも\n=V  Vに等しい\nV..W  VからWまで\n"
                                    "2番目からのﾌｧｲﾙでは、前のﾌｧｲﾙと比べて:\n"
                                    "==  同じ\n!=  変化した\n>  増えた\n<  減った\n"
                                    "+K  ちょうどK増えた\n-K  ちょうどK減った\n"
                                    "@kを付けると、前のﾌｧｲﾙの代わりにﾌｧｲﾙkと比べます\n"
                                    "(==@1 は最初のﾌｧｲﾙと同じ、+5@2 はﾌｧｲﾙ2より5多い)\n"
                                    "数は10進数か0xに続く16進数 (f32、f64は10進数のみ)\n"
                                    "ﾃｷｽﾄでは *、=\"ﾃｷｽﾄ\"、==、!= (どれも@k付きも可)"));
    StringGrid1->horizontalHeader()->setSectionResizeMode(kCountColumn, QHeaderView::Fixed);
    StringGrid1->horizontalHeader()->resizeSection(kCountColumn, kCountWidth);
    StringGrid1->horizontalHeaderItem(kCountColumn)
        ->setToolTip(QStringLiteral("最後の検索で、ﾌｧｲﾙ1からそのﾌｧｲﾙまでの条件を満たした候補の数\n"
                                    "(棒は対数の目盛り: 調べた全体で一杯、0件は赤い印)"));
    // The delegate is parented to the grid, which deletes it; it paints the count column, whose
    // counts ShownNarrowing reads back under NarrowingBars::kCountRole.
    StringGrid1->setItemDelegateForColumn(kCountColumn, new NarrowingBars(StringGrid1));
    // Fixed row height in the snapshot list too, matched to the fixed-pitch font.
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
    // Parented to the window; the destructor detaches its report before the search that owns that
    // report goes.
    m_candidates = new CandidateModel(this);
    DrawGrid1->setModel(m_candidates);
    // Ctrl+C copies candidates only from the table; elsewhere it is the
    // controls' own copy.
    KE1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    DrawGrid1->addAction(KE1);

    // Set before BindEvents, so ComboBox1Change does not run for it: nothing is forgotten and the
    // work is not marked changed at start.
    ComboBox1->setCurrentIndex(kStartTypeIndex);
    // ComboBox3 appears only after a search whose run has variants (ShowCandidates).
    ComboBox3->hide();
    FitSelectors();
    // Actions that need a report or candidates start disabled; ShowCandidates enables them once
    // there are lines or candidates.
    for (QAction* needsReport : {K2, K3, KE1, K4, K5}) needsReport->setEnabled(false);

    // The status line tells what the workspace and the watching do.
    statusBar()->setSizeGripEnabled(false);
    // The client area is the form's; the window takes it plus the menu bar and the status line.
    const QSize client(480, 400);
    // For example, a menu bar hint of 20 and a status line hint of 22 give a 480 × 442 window
    // around the 400-pixel-high client area.
    resize(client.width(),
           client.height() + MainMenu1->sizeHint().height() + statusBar()->sizeHint().height());
    // The starting size is also the smallest, so the window cannot shrink below the form's
    // designed layout.
    setMinimumSize(size());
    centralWidget()->resize(client);
    auto* anchors = new FormAnchors(centralWidget());
    using A = FormAnchors;
    for (QWidget* stretched :
         {static_cast<QWidget*>(GroupBox1), static_cast<QWidget*>(StringGrid1), static_cast<QWidget*>(Edit1),
          static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2), static_cast<QWidget*>(GroupBox2),
          static_cast<QWidget*>(Label4)})
        anchors->Anchor(stretched, A::Left | A::Top | A::Right);
    for (QWidget* moved :
         {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2), static_cast<QWidget*>(Button3),
          static_cast<QWidget*>(Button4), static_cast<QWidget*>(Button5), static_cast<QWidget*>(Button6),
          static_cast<QWidget*>(ComboBox3)})
        anchors->Anchor(moved, A::Top | A::Right);
    // DrawGrid1 is the only control anchored on all four sides.
    anchors->Anchor(DrawGrid1, A::Left | A::Top | A::Right | A::Bottom);

    // The dialogs are no controls of the form's: they are made here.
    OpenDialog1 = new TOpenDialog(this, QStringLiteral("全ﾌｧｲﾙ(*.*)"));
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    // Several snapshots can be picked at once, and Button1Click hands all of them to AddSnapshots.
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
    WatchDialog1 = new WatchDialog(this);
    WatchDialog1->setObjectName(QStringLiteral("WatchDialog1"));
    OpenDialog2 = new TOpenDialog(this, QStringLiteral("作業ﾌｧｲﾙ(*.quarnel)"));
    OpenDialog2->setObjectName(QStringLiteral("OpenDialog2"));
    SaveDialog3 = new SaveDialog(this);
    SaveDialog3->setObjectName(QStringLiteral("SaveDialog3"));
    SaveDialog3->SetFilter(QStringLiteral("作業ﾌｧｲﾙ(*.quarnel)|*.quarnel|全ﾌｧｲﾙ(*.*)|*.*"));
    SaveDialog3->SetDefaultExt(QStringLiteral("quarnel"));
    m_watchTimer = new QTimer(this);
    ChecksumDialog1 = new ChecksumDialog(this);
    ChecksumDialog1->setObjectName(QStringLiteral("ChecksumDialog1"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The popup shares the menu's actions, so enabling or disabling K4, K5 or KE1 changes the menu
    // and the popup together.
    PopupMenu1->addActions({K4, K5});
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(KE1);
    // The grid then emits customContextMenuRequested, which DrawGrid1ContextPopup turns into
    // PopupMenu1.
    DrawGrid1->setContextMenuPolicy(Qt::CustomContextMenu);

    m_snapshots = std::make_unique<SnapshotList>(*StringGrid1);
    // Takes the list and the grid, so it is made after the list.
    m_conditions = std::make_unique<TrackConditions>(*m_snapshots, *StringGrid1);
    m_search = std::make_unique<TrackSearch>(Application->Messages());

    // Files dropped anywhere on the window become snapshots (owned by the window).
    new SnapshotDrops(this, [this](const QStringList& files) { AddSnapshots(files); });
    // Bound last, once every member a handler uses exists, so signals raised by the setup above
    // reach no handler.
    BindEvents();
    BindWorkspaceEvents();
}

TForm4::~TForm4()
{
    // The model must not outlive the report it reads.
    m_candidates->SetReport(nullptr, {});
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
    // itemChanged fires for the list's own changes as well; StringGrid1ItemChanged drops them
    // through Filling().
    connect(StringGrid1, &QTableWidget::itemChanged, this, &TForm4::StringGrid1ItemChanged);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TForm4::ComboBox1Change);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TForm4::ComboBox2Change);
    connect(RadioButton1, &QRadioButton::clicked, this, &TForm4::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TForm4::RadioButton2Click);
    connect(RadioButton3, &QRadioButton::clicked, this, &TForm4::RadioButton3Click);
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm4::CheckBox1Click);
    // activated fires only on the user's choice, so the clear, addItem and setCurrentIndex in
    // ShowCandidates do not apply a filter.
    connect(ComboBox3, &QComboBox::activated, this, &TForm4::ComboBox3Change);
    connect(Button6, &QPushButton::clicked, this, &TForm4::Button6Click);
    connect(DrawGrid1, &QTableView::doubleClicked, this, &TForm4::DrawGrid1DblClick);
    connect(K2, &QAction::triggered, this, &TForm4::K2Click);
    connect(K3, &QAction::triggered, this, &TForm4::K3Click);
    connect(KC1, &QAction::triggered, this, &TForm4::KC1Click);
    connect(KE1, &QAction::triggered, this, &TForm4::KE1Click);
    connect(K4, &QAction::triggered, this, &TForm4::K4Click);
    connect(K5, &QAction::triggered, this, &TForm4::K5Click);
    connect(K11, &QAction::triggered, this, &TForm4::K11Click);
    connect(DrawGrid1, &QWidget::customContextMenuRequested, this, &TForm4::DrawGrid1ContextPopup);
}

ConditionTarget TForm4::ChosenTarget() const
{
    ConditionTarget target;
    const int index = ComboBox1->currentIndex();
    // kEveryTypeItem and kTextItem are ComboBox1 items outside kValueTypes; any other index is
    // clamped into kValueTypes, so -1 (no item) reads as the first type.
    if (index == kEveryTypeItem) {
        target.subject = quarnel::TrackSubject::EveryType;
    } else if (index == kTextItem) {
        target.subject = quarnel::TrackSubject::Text;
    } else {
        target.type =
            quarnel::kValueTypes[std::clamp(index, 0, static_cast<int>(std::size(quarnel::kValueTypes)) - 1)];
    }
    // The encoding is always filled in, even for a number type, with the index clamped the same
    // way.
    target.encoding = quarnel::kTextEncodings[std::clamp(
        ComboBox2->currentIndex(), 0, static_cast<int>(std::size(quarnel::kTextEncodings)) - 1)];
    return target;
}

quarnel::TrackQuery TForm4::ChosenQuery() const
{
    const ConditionTarget target = ChosenTarget();
    quarnel::TrackQuery query;
    query.subject = target.subject;
    query.type = target.type;
    query.encoding = target.encoding;
    // `order` is the one order used for a single type; `orders` is what a search covers:
    // RadioButton3 (both) wins, otherwise big or little. With both chosen, `order` stays little.
    query.order = RadioButton2->isChecked() ? quarnel::ByteOrder::Big : quarnel::ByteOrder::Little;
    query.orders = RadioButton3->isChecked()   ? quarnel::ByteOrders::Both
                   : RadioButton2->isChecked() ? quarnel::ByteOrders::Big
                                               : quarnel::ByteOrders::Little;
    query.aligned = CheckBox1->isChecked();
    return query;
}

void TForm4::FitSelectors()
{
    const quarnel::TrackSubject subject = ChosenTarget().subject;
    const bool text = subject == quarnel::TrackSubject::Text;
    const bool every = subject == quarnel::TrackSubject::EveryType;
    // A text's byte order is its encoding's; both orders are for every type only.
    for (QWidget* order : {RadioButton1, RadioButton2}) order->setEnabled(!text);
    RadioButton3->setEnabled(every);
    Label5->setEnabled(text);
    ComboBox2->setEnabled(text);
    // A search of one type cannot cover both orders, so a leftover "both" falls back to little,
    // one of the enabled buttons.
    if (!every && RadioButton3->isChecked()) RadioButton1->setChecked(true);
}

const quarnel::Report& TForm4::TrackReport() const
{
    return m_search->TrackReport();
}

void TForm4::AddSnapshots(const QStringList& paths)
{
    // An empty selection changes nothing, so the results stay.
    if (paths.isEmpty()) return;
    // Results go before the rows change, since they were found for the snapshot list as it was.
    ForgetResults();
    m_snapshots->Add(paths);
    // The conditions are checked again against the chosen type after every change to the rows.
    m_conditions->Mark(ChosenTarget());
    WorkChanged();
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
    // currentRow is -1 when no row is selected.
    if (row < 0) return;
    ForgetResults();
    m_snapshots->Remove(row);
    m_conditions->Mark(ChosenTarget());
    WorkChanged();
}

void TForm4::Button3Click()
{
    const int row = StringGrid1->currentRow();
    // Row 0 cannot move up; likewise Button4Click stops at the last row, so with 3 rows only rows
    // 0 and 1 move down.
    if (row <= 0) return;
    ForgetResults();
    m_snapshots->Move(row, row - 1);
    m_conditions->Mark(ChosenTarget());
    WorkChanged();
}

void TForm4::Button4Click()
{
    const int row = StringGrid1->currentRow();
    if (row < 0 || row + 1 >= m_snapshots->Count()) return;
    ForgetResults();
    m_snapshots->Move(row, row + 1);
    m_conditions->Mark(ChosenTarget());
    WorkChanged();
}

void TForm4::Button5Click()
{
    const QString path = TrimControlCharacters(Edit1->text());
    // Control characters, typed or pasted, are trimmed; when nothing is left, nothing is added and
    // the field keeps its text.
    if (path.isEmpty()) return;
    AddSnapshots({path});
    // Cleared only after the path was added, ready for the next one.
    Edit1->clear();
}

void TForm4::StringGrid1ItemChanged(QTableWidgetItem* item)
{
    // Changes the list makes itself, and edits outside the condition column, are no condition
    // edits.
    if (m_snapshots->Filling() || item->column() != kConditionColumn) return;
    // Results are forgotten only when TakeEdit reports the edit was taken.
    if (m_conditions->TakeEdit(*item, ChosenTarget())) {
        ForgetResults();
        WorkChanged();
    }
}

void TForm4::ComboBox1Change()
{
    // Every type reads both byte orders unless told otherwise.
    if (ChosenTarget().subject == quarnel::TrackSubject::EveryType) RadioButton3->setChecked(true);
    FitSelectors();
    ForgetResults();
    // A new type can make conditions valid or not, so they are checked again.
    m_conditions->Mark(ChosenTarget());
    WorkChanged();
}

void TForm4::ComboBox2Change()
{
    ForgetResults();
    m_conditions->Mark(ChosenTarget());
    WorkChanged();
}

// Byte order and alignment do not touch the conditions, so only the results are forgotten.
void TForm4::RadioButton1Click()
{
    ForgetResults();
    WorkChanged();
}

void TForm4::RadioButton2Click()
{
    ForgetResults();
    WorkChanged();
}

void TForm4::RadioButton3Click()
{
    ForgetResults();
    WorkChanged();
}

void TForm4::CheckBox1Click()
{
    ForgetResults();
    WorkChanged();
}

void TForm4::ComboBox3Change()
{
    // The first item, every type, carries no data, and an invalid QVariant means no filter; each
    // variant item carries its index in run->variants.
    const QVariant variant = ComboBox3->currentData();
    const std::optional<std::size_t> filter =
        variant.isValid() ? std::optional<std::size_t>(variant.toULongLong()) : std::nullopt;
    std::uint64_t total = 0;
    // total is that variant's own candidate count from the search; an index past variantCandidates
    // gives 0.
    if (filter && *filter < m_result.variantCandidates.size()) total = m_result.variantCandidates[*filter];
    m_candidates->SetVariantFilter(filter, total);
    SizeCandidateColumns(*DrawGrid1, *m_candidates);
    ShowCount();
    // Copying follows the rows the filter now leaves.
    KE1->setEnabled(m_candidates->rowCount() > 0);
}

void TForm4::ForgetResults()
{
    // The model lets go before the report is cleared, so it never reads a cleared report.
    m_candidates->SetReport(nullptr, {});
    m_search->TrackReport().Clear();
    m_searched.reset();
    m_searchedNames.clear();
    m_result = {};
    Label4->clear();
    Label4->setToolTip(QString());
    ComboBox3->clear();
    ComboBox3->hide();
    ClearNarrowing(*m_snapshots);
    // K4 and K5 keep their state, but EditedCandidates returns nothing once m_searched has been
    // reset here.
    for (QAction* needsReport : {K2, K3, KE1}) needsReport->setEnabled(false);
}

std::vector<std::uint64_t> TForm4::ShownNarrowing() const
{
    std::vector<std::uint64_t> counts;
    for (int row = 0; row < m_snapshots->Count(); ++row) {
        const QVariant count = m_snapshots->CountItem(row)->data(NarrowingBars::kCountRole);
        // All or nothing: if any row lacks a count (one added since the search), an empty vector
        // is returned rather than a partial one.
        if (!count.isValid()) return {};
        counts.push_back(count.toULongLong());
    }
    return counts;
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
    // Stops here when RefuseMarkedSnapshots returns true.
    if (RefuseMarkedSnapshots()) return;
    // No request means a condition could not be taken for this query, and no search is run.
    std::optional<quarnel::TrackRequest> request = m_conditions->Request(ChosenQuery());
    if (!request) return;
    // Asked for so that result.narrowing can fill the count column.
    request->countNarrowing = true;

    // The table lets go of the report before it is made anew (a message box
    // during the search lets the table paint), and the count says what is
    // being searched instead of what was found last.
    ForgetResults();
    // Indexed by the subject's enum value; a single type is named by ValueTypeName and does not
    // read this table.
    static const QString kSubjects[] = {QStringLiteral("%1"), QStringLiteral("すべての型"),
                                        QStringLiteral("ﾃｷｽﾄ")};
    const ConditionTarget target = ChosenTarget();
    const QString subject = target.subject == quarnel::TrackSubject::OneType
                                ? QString::fromLatin1(quarnel::ValueTypeName(target.type))
                                : kSubjects[static_cast<int>(target.subject)];
    Label4->setText(
        QStringLiteral("検索中（%1、ﾌｧｲﾙ%2個）…").arg(subject, QString::number(request->paths.size())));
    // Set after ForgetResults and before Run, so they describe the search under way; the table,
    // the dialogs and the CSV take the snapshot names from m_searchedNames rather than from the
    // list as it is later.
    m_searched = request;
    m_searchedNames = SnapshotPaths();
    const quarnel::SearchResult result = m_search->Run(this, Application->MainForm(), *request);
    // If the application is quitting, the window is left as it is.
    if (Application->Terminated()) return;
    ShowCandidates(result);
    // The narrowing counts go into the workspace.
    WorkChanged();
    // A cancelled search still shows the candidates found and its counts before the message.
    if (result.status == quarnel::SearchStatus::Cancelled) {
        // A stop the user asked for is no error: told over this window, with its title.
        QMessageBox box(QMessageBox::NoIcon, Application->Title(), QStringLiteral("検索を中止しました。"),
                        QMessageBox::Ok, this);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }
}

void TForm4::ShowCandidates(const quarnel::SearchResult& result)
{
    m_result = result;
    const quarnel::Report& report = m_search->TrackReport();
    // The model gets a pointer to the report owned by m_search, along with the names as searched.
    m_candidates->SetReport(&report, m_searchedNames);
    // Every type: the table shows each type in each byte order alone on
    // request, and lists the types left out with why.
    ComboBox3->clear();
    const std::optional<quarnel::ValueRun>& run = m_candidates->Run();
    // Only a run with variants (a search of every type) gets the filter box.
    if (run && !run->variants.empty()) {
        const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        ComboBox3->addItem(
            QStringLiteral("すべての型 (%1)")
                .arg(japanese.toString(static_cast<qulonglong>(m_candidates->AllCandidates()))));
        for (std::size_t v = 0; v < run->variants.size(); ++v) {
            // A variant past variantCandidates shows a count of 0.
            const std::uint64_t count = v < result.variantCandidates.size() ? result.variantCandidates[v] : 0;
            ComboBox3->addItem(
                QStringLiteral("%1 (%2)").arg(VariantName(run->variants[v]),
                                              japanese.toString(static_cast<qulonglong>(count))),
                QVariant::fromValue<qulonglong>(v));
        }
        // m_searched was set by RunTrack; the left-out types follow the variants and are disabled.
        for (const quarnel::LeftOutType& out : m_searched->query.leftOut) {
            ComboBox3->addItem(QString::fromLatin1(quarnel::ValueTypeName(out.type)) + QStringLiteral(" ") +
                               LeftOutReason(out));
            // Listed to be seen, not chosen.
            if (auto* items = qobject_cast<QStandardItemModel*>(ComboBox3->model()))
                items->item(ComboBox3->count() - 1)->setEnabled(false);
        }
        // setCurrentIndex does not emit activated, so no filter is applied here.
        ComboBox3->setCurrentIndex(0);
        ComboBox3->show();
    } else {
        ComboBox3->hide();
    }
    SizeCandidateColumns(*DrawGrid1, *m_candidates);
    ShowCount();
    // A search whose snapshots could not be opened leaves the bars as ForgetResults cleared them.
    if (result.status != quarnel::SearchStatus::NotOpened)
        ShowNarrowing(*m_snapshots, result.narrowing, result.searched, result.Finished());
    // Saving needs report lines; copying, patching and probing need candidates.
    const bool hasReport = report.LineCount() > 0;
    K2->setEnabled(hasReport);
    K3->setEnabled(hasReport);
    for (QAction* needsCandidates : {KE1, K4, K5})
        needsCandidates->setEnabled(m_candidates->CandidateCount() > 0);
}

void TForm4::ShowCount()
{
    const QString count = CandidateCountText(*m_candidates, m_result);
    Label4->setText(count);
    // The whole of it, and the types left out, where the label is short.
    QString tip = count;
    // m_searched is empty after ForgetResults, and then no left-out types are listed.
    if (m_searched) {
        for (const quarnel::LeftOutType& out : m_searched->query.leftOut)
            tip += QStringLiteral("\n") + QString::fromLatin1(quarnel::ValueTypeName(out.type)) +
                   QStringLiteral(": ") + LeftOutReason(out);
    }
    Label4->setToolTip(tip);
}

void TForm4::DrawGrid1DblClick(const QModelIndex& index)
{
    const std::optional<quarnel::MatchRecord> record = m_candidates->RecordAt(index.row());
    // A row with no record, or no search behind the table, does nothing.
    if (!record || !m_searched) return;
    // A line of a search of every type is read as its own type and order.
    quarnel::TrackRequest shown = *m_searched;
    // In a search of every type, each record carries its variant, and the dialog reads the value
    // as that single type and order.
    if (record->variant) {
        shown.query.subject = quarnel::TrackSubject::OneType;
        shown.query.type = record->variant->type;
        shown.query.order = record->variant->order;
    }
    // The dialog gets the request and the snapshot names of the search, not the list as it is now.
    CandidateDialog1->Fill(shown, m_searchedNames, record->offset);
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
    // Only a selection too large to copy is reported; other outcomes pass silently.
    if (CopySelectedCandidates(*DrawGrid1, *m_candidates, m_search->TrackReport()) == CandidateCopy::TooLarge)
        Application->MessageBox(QStringLiteral("選択範囲が大きすぎるため、コピーできません。"));
}

void TForm4::DrawGrid1ContextPopup(const QPoint& at)
{
    // `at` is in viewport coordinates, so it is mapped from the viewport rather than from the
    // grid.
    PopupMenu1->popup(DrawGrid1->viewport()->mapToGlobal(at));
}

std::optional<std::pair<quarnel::TrackRequest, std::vector<std::uint64_t>>> TForm4::EditedCandidates()
{
    // Without a search behind the table, nothing is edited and nothing is said.
    if (!m_searched) return std::nullopt;
    if (m_searched->query.subject == quarnel::TrackSubject::Text) {
        Application->MessageBox(QStringLiteral("テキストの候補は書き換えられません。"));
        return std::nullopt;
    }
    // The limit is passed along with the selection; more candidates than the limit are refused
    // below.
    SelectedCandidates selected = SelectedRows(*DrawGrid1, *m_candidates, kMaxEditedCandidates);
    if (selected.offsets.empty()) {
        Application->MessageBox(QStringLiteral("候補を選択してください。"));
        return std::nullopt;
    }
    if (selected.offsets.size() > kMaxEditedCandidates) {
        Application->MessageBox(
            QStringLiteral("選択された候補が多すぎます。一度に%L1件までです。").arg(kMaxEditedCandidates));
        return std::nullopt;
    }
    quarnel::TrackRequest request = *m_searched;
    // The copy of m_searched is narrowed to the one variant selected, which leaves m_searched
    // itself unchanged.
    if (request.query.subject == quarnel::TrackSubject::EveryType) {
        // A value is written as one type: the one its candidates were found as.
        if (selected.variants.size() != 1) {
            Application->MessageBox(QStringLiteral(
                "型の異なる候補は一度に書き換えられません。型で絞り込んでから選択してください。"));
            return std::nullopt;
        }
        request.query.subject = quarnel::TrackSubject::OneType;
        request.query.type = selected.variants.front().type;
        request.query.order = selected.variants.front().order;
    }
    return std::pair{std::move(request), std::move(selected.offsets)};
}

void TForm4::K4Click()
{
    auto edited = EditedCandidates();
    if (!edited) return;
    // References into `edited`; offsets are moved into the subject once the dialog has been
    // accepted.
    auto& [request, offsets] = *edited;
    PatchDialog1->Fill(request, m_searchedNames, offsets, OfferedChecksums());
    if (PatchDialog1->exec() != QDialog::Accepted) return;
    // The dialog's snapshot index selects among m_searchedNames.
    const EditSubject subject{request, m_searchedNames, static_cast<std::size_t>(PatchDialog1->Snapshot()),
                              std::move(offsets)};
    std::ignore = WritePatch(this, subject, PatchDialog1->Plan(), PatchDialog1->InPlace(),
                             PatchDialog1->Checksums(), {m_search->Progress(), m_search->ProgressHook()});
}

void TForm4::K5Click()
{
    auto edited = EditedCandidates();
    if (!edited) return;
    auto& [request, offsets] = *edited;
    ProbeDialog1->Fill(request, m_searchedNames, std::move(offsets),
                       {m_search->Progress(), m_search->ProgressHook()}, OfferedChecksums());
    std::ignore = ProbeDialog1->exec();
    // Set only when the typed value named a candidate; that row is then selected in the table.
    if (const std::optional<std::uint64_t> offset = ProbeDialog1->IdentifiedOffset())
        SelectCandidate(*DrawGrid1, *m_candidates, *offset);
}

void TForm4::K11Click()
{
    const QStringList paths = SnapshotPaths();
    // Earlier findings are offered again only for the same paths in the same order; otherwise the
    // dialog starts empty.
    ChecksumDialog1->Fill(paths,
                          paths == m_checksumPaths ? m_checksums : std::vector<quarnel::ChecksumFinding>{},
                          {m_search->Progress(), m_search->ProgressHook()});
    std::ignore = ChecksumDialog1->exec();
    // Kept with the paths they were found for, which OfferedChecksums and the next K11Click
    // compare against.
    m_checksums = ChecksumDialog1->Findings();
    m_checksumPaths = paths;
}

std::span<const quarnel::ChecksumFinding> TForm4::OfferedChecksums() const
{
    // Once the snapshot list changes, no checksum is offered for patching or probing.
    if (m_checksumPaths != SnapshotPaths()) return {};
    return m_checksums;
}

int TForm4::SaveTrackReport()
{
    // With no lines to save, it returns 1 without asking for a file.
    if (m_search->TrackReport().LineCount() == 0) return 1;
    return SaveReportAs(this, *SaveDialog1, m_search->TrackReport(),
                        {m_search->Progress(), m_search->ProgressHook()});
}

int TForm4::SaveTrackCsv()
{
    // The CSV needs the search's names and type, so it also returns 1 when no search is held.
    if (!m_searched || m_search->TrackReport().LineCount() == 0) return 1;
    return SaveCsvAs(this, *SaveDialog2, {m_search->TrackReport(), m_searchedNames, m_searched->query.type},
                     {m_search->Progress(), m_search->ProgressHook()});
}

void ShowTrackWindow()
{
    // Form4 may be null, and then nothing is shown.
    if (!Form4) return;
    Form4->setWindowTitle(Application->Title() + QStringLiteral(" -追跡-"));
    Form4->show();
    Form4->raise();
    Form4->activateWindow();
}
