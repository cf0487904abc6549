// The compare window: its form's controls, their events bound to the
// handlers, and each handler handing its job to the part that does it.
#include "ui/compare/compare.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <algorithm>
#include <iterator>
#include <limits>
#include <string>
#include <tuple>

#include "core/values/number_column.h"
#include "core/values/track_value.h"
#include "ui/app.h"
#include "ui/compare/caret_values.h"
#include "ui/compare/compare_jobs.h"
#include "ui/compare/diff_map.h"
#include "ui/compare/goto_dialog.h"
#include "ui/compare/hex_cursor.h"
#include "ui/compare/hex_pane.h"
#include "ui/compare/range_list_model.h"
#include "ui/compare/value_write_dialog.h"
#include "ui/edit/patch_write.h"
#include "ui/widgets/form_anchors.h"
#include "ui/widgets/form_fonts.h"
#include "ui/widgets/open_dialog.h"
#include "ui/widgets/path_text.h"
#include "ui/widgets/save_dialog.h"
#include "ui_compare.h"

namespace {

// Height in pixels of each row in the range list and in the value table.
constexpr int kRowHeight = 15;
// How often the map and the list take in what the survey found, while it
// runs, and how often the files on disk are looked at.
constexpr int kSurveyRefreshMs = 100;
constexpr int kWatchMs = 1000;

// Writes the offset as AppendNumberColumn does, then trims surrounding whitespace, so labels and
// the clipboard get the bare number.
QString OffsetText(std::uint64_t offset)
{
    std::string text;
    quarnel::AppendNumberColumn(text, offset);
    return QString::fromLatin1(text).trimmed();
}

// A count with its thousands separated: "1,048,576".
QString ByteCount(std::uint64_t count)
{
    QString digits = QString::number(count);
    // Commas go in from the right every three digits and stop before the first: for 1048576 (7
    // digits) at 4, then at 1. An insertion never moves the lower positions still to come.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return digits;
}

// Unsigned 128 bits, so value times numerator cannot overflow before the division.
__extension__ using Wide = unsigned __int128;

std::uint64_t Scale(std::uint64_t value, std::uint64_t numerator, std::uint64_t denominator)
{
    // A zero denominator gives 0 instead of dividing; otherwise it rounds down: Scale(50, 100,
    // 200) = 25.
    return denominator == 0 ? 0
                            : static_cast<std::uint64_t>(static_cast<Wide>(value) * numerator / denominator);
}

}  // namespace

// The uic form's controls are copied into the members the handlers use, so everything after
// setupUi may reach them by name.
TForm5::TForm5(QWidget* parent) : QMainWindow(parent), m_ui(std::make_unique<Ui::TForm5>())
{
    m_ui->setupUi(this);
    MainMenu1 = m_ui->MainMenu1;
    F1 = m_ui->F1;
    K1 = m_ui->K1;
    K2 = m_ui->K2;
    N1 = m_ui->N1;
    K3 = m_ui->K3;
    K4 = m_ui->K4;
    N2 = m_ui->N2;
    KC1 = m_ui->KC1;
    E1 = m_ui->E1;
    KE1 = m_ui->KE1;
    KE2 = m_ui->KE2;
    G1 = m_ui->G1;
    KN1 = m_ui->KN1;
    KP1 = m_ui->KP1;
    KG1 = m_ui->KG1;
    V1 = m_ui->V1;
    KS1 = m_ui->KS1;
    KS2 = m_ui->KS2;
    KS3 = m_ui->KS3;
    Label1 = m_ui->Label1;
    Label2 = m_ui->Label2;
    HexPane1 = m_ui->HexPane1;
    HexPane2 = m_ui->HexPane2;
    ScrollBar1 = m_ui->ScrollBar1;
    DiffMap1 = m_ui->DiffMap1;
    GroupBox1 = m_ui->GroupBox1;
    Label3 = m_ui->Label3;
    Edit1 = m_ui->Edit1;
    Label4 = m_ui->Label4;
    Button1 = m_ui->Button1;
    Label5 = m_ui->Label5;
    Button2 = m_ui->Button2;
    DrawGrid1 = m_ui->DrawGrid1;
    GroupBox2 = m_ui->GroupBox2;
    RadioButton1 = m_ui->RadioButton1;
    RadioButton2 = m_ui->RadioButton2;
    Label6 = m_ui->Label6;
    StringGrid1 = m_ui->StringGrid1;
    Label7 = m_ui->Label7;
    Label8 = m_ui->Label8;
    Button3 = m_ui->Button3;

    // uic sets no pixel sizes: the fonts, 12 pixels high, are set here.
    setFont(FormFont());
    // The hex panes, both grids and the gap field use the fixed-pitch font so that digits line up
    // in columns.
    for (QWidget* fixed :
         {static_cast<QWidget*>(HexPane1), static_cast<QWidget*>(HexPane2), static_cast<QWidget*>(DrawGrid1),
          static_cast<QWidget*>(StringGrid1), static_cast<QWidget*>(Edit1)})
        fixed->setFont(FixedPitchFont());
    // A font set on a view also reaches its child widgets, so the headers are set back to the form
    // font here.
    for (QHeaderView* header : {DrawGrid1->horizontalHeader(), DrawGrid1->verticalHeader(),
                                StringGrid1->horizontalHeader(), StringGrid1->verticalHeader()})
        header->setFont(FormFont());
    Label8->setStyleSheet(QStringLiteral("color: #c00000;"));

    // One cursor serves both panes and the map: the caret, the selection and the top row move
    // together in A and B.
    m_cursor = new HexCursor(this);
    HexPane1->SetSource(&m_files, CompareFiles::kA, m_cursor);
    HexPane2->SetSource(&m_files, CompareFiles::kB, m_cursor);
    HexPane1->SetCaretMenu(E1);
    HexPane2->SetCaretMenu(E1);
    DiffMap1->SetSource(&m_survey, m_cursor);

    // The list model reads the survey itself; Reset and Refresh keep the view in step with it.
    m_ranges = new RangeListModel(this);
    m_ranges->SetSurvey(&m_survey);
    DrawGrid1->setModel(m_ranges);
    DrawGrid1->verticalHeader()->hide();
    DrawGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DrawGrid1->verticalHeader()->setMinimumSectionSize(kRowHeight);
    DrawGrid1->verticalHeader()->setDefaultSectionSize(kRowHeight);
    DrawGrid1->horizontalHeader()->setHighlightSections(false);
    // Widths in pixels of the list's first five columns; the last column also stretches to fill
    // the rest.
    const int widths[] = {112, 112, 80, 80, 56};
    for (int column = 0; column < static_cast<int>(std::size(widths)); ++column)
        DrawGrid1->horizontalHeader()->resizeSection(column, widths[column]);
    DrawGrid1->horizontalHeader()->setStretchLastSection(true);

    // One row per tracking type, in kValueTypes order; ShowValues and KE2Click index that array by
    // row, so rows and types must stay aligned.
    StringGrid1->setRowCount(static_cast<int>(std::size(quarnel::kValueTypes)));
    for (int row = 0; row < StringGrid1->rowCount(); ++row) {
        StringGrid1->setVerticalHeaderItem(
            row,
            new QTableWidgetItem(QString::fromLatin1(quarnel::ValueTypeName(quarnel::kValueTypes[row]))));
        for (int column = 0; column < StringGrid1->columnCount(); ++column) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Every cell gets an item now, so ShowValues can set the text of item(row, column)
            // without a null check.
            StringGrid1->setItem(row, column, item);
        }
    }
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setMinimumSectionSize(kRowHeight);
    StringGrid1->verticalHeader()->setDefaultSectionSize(kRowHeight);
    StringGrid1->horizontalHeader()->resizeSection(0, 152);
    StringGrid1->horizontalHeader()->resizeSection(1, 152);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);

    // The group makes the three encoding actions exclusive when they are checkable.
    m_encodings = new QActionGroup(this);
    for (QAction* encoding : {KS1, KS2, KS3}) m_encodings->addAction(encoding);
    // Actions that need files start disabled; OpenFiles sets them from whether files are open.
    for (QAction* needsFiles : {K3, K4, KE1, KE2, KN1, KP1, KG1}) needsFiles->setEnabled(false);
    Button2->setEnabled(false);

    // The client area is the form's; the window takes it plus the menu bar.
    const QSize client(1000, 640);
    // The menu bar's hint height h is added, so the window is 1000 by 640 + h and the form still
    // gets 1000 by 640.
    resize(client.width(), client.height() + MainMenu1->sizeHint().height());
    setMinimumSize(760, 480 + MainMenu1->sizeHint().height());
    centralWidget()->resize(client);
    auto* anchors = new FormAnchors(centralWidget());
    using A = FormAnchors;
    anchors->Anchor(m_ui->Panel1, A::Left | A::Top | A::Right | A::Bottom);
    anchors->Anchor(GroupBox1, A::Left | A::Right | A::Bottom);
    anchors->Anchor(Button2, A::Top | A::Right);
    anchors->Anchor(DrawGrid1, A::Left | A::Top | A::Right);
    anchors->Anchor(Label5, A::Left | A::Top | A::Right);
    anchors->Anchor(GroupBox2, A::Right | A::Bottom);
    anchors->Anchor(Label7, A::Left | A::Right | A::Bottom);
    anchors->Anchor(Label8, A::Right | A::Bottom);
    anchors->Anchor(Button3, A::Right | A::Bottom);

    // The dialogs are no controls of the form's: they are made here.
    OpenDialog1 = new TOpenDialog(this, QStringLiteral("全ﾌｧｲﾙ(*.*)"));
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    SaveDialog1 = new SaveDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->SetFilter(QStringLiteral("CSVﾌｧｲﾙ(*.CSV)|*.CSV|全ﾌｧｲﾙ(*.*)|*.*"));
    SaveDialog1->SetDefaultExt(QStringLiteral("csv"));
    GotoDialog1 = new GotoDialog(this);
    GotoDialog1->setObjectName(QStringLiteral("GotoDialog1"));
    ValueWriteDialog1 = new ValueWriteDialog(this);
    ValueWriteDialog1->setObjectName(QStringLiteral("ValueWriteDialog1"));
    // The value table's rows are the types a value can be written as.
    StringGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    StringGrid1->addAction(KE2);

    // The timers are only configured here; StartSurvey and OpenFiles start them.
    m_surveyTimer.setInterval(kSurveyRefreshMs);
    m_watchTimer.setInterval(kWatchMs);
    // Events are bound only once every control and the cursor exist; the three Show calls then
    // fill labels, table and status for the state with no files.
    BindEvents();
    ShowFileLabels();
    ShowValues();
    ShowSurveyState();
}

// Stopping the survey before the members are destroyed keeps it from reading files that are
// closing.
TForm5::~TForm5()
{
    // The survey reads the files: it ends before they close.
    m_survey.Stop();
}

// Binds each control's event to its handler, as the form lists them.
void TForm5::BindEvents()
{
    connect(K1, &QAction::triggered, this, &TForm5::K1Click);
    connect(K2, &QAction::triggered, this, &TForm5::K2Click);
    connect(K3, &QAction::triggered, this, &TForm5::K3Click);
    connect(K4, &QAction::triggered, this, &TForm5::K4Click);
    connect(KC1, &QAction::triggered, this, &TForm5::KC1Click);
    connect(KE1, &QAction::triggered, this, &TForm5::KE1Click);
    connect(KE2, &QAction::triggered, this, &TForm5::KE2Click);
    connect(KN1, &QAction::triggered, this, &TForm5::KN1Click);
    connect(KP1, &QAction::triggered, this, &TForm5::KP1Click);
    connect(KG1, &QAction::triggered, this, &TForm5::KG1Click);
    connect(KS1, &QAction::triggered, this, &TForm5::KS1Click);
    connect(KS2, &QAction::triggered, this, &TForm5::KS2Click);
    connect(KS3, &QAction::triggered, this, &TForm5::KS3Click);
    connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
    // Enter in the merge gap's field applies it, as the button does.
    connect(Edit1, &QLineEdit::returnPressed, this, &TForm5::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm5::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm5::Button3Click);
    connect(RadioButton1, &QRadioButton::toggled, this, &TForm5::RadioButton1Click);
    // A range chosen by a click, or by the keys in the list, is gone to.
    connect(DrawGrid1, &QTableView::clicked, this, &TForm5::DrawGrid1Click);
    // currentRowChanged follows the arrow keys; a click on the row that is already current does
    // not change it, so clicked is bound as well.
    connect(DrawGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { DrawGrid1Click(current); });
    connect(DiffMap1, &DiffMap::Clicked, this, &TForm5::DiffMap1Click);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TForm5::ScrollBar1Change);
    connect(m_cursor, &HexCursor::Changed, this, &TForm5::CursorChange);
    connect(&m_surveyTimer, &QTimer::timeout, this, &TForm5::SurveyTimer);
    connect(&m_watchTimer, &QTimer::timeout, this, &TForm5::WatchTimer);
}

quarnel::SearchProgress& TForm5::Hook()
{
    // The test hook when one is set, else the window's own tracker.
    return m_hook ? *m_hook : m_progress;
}

bool TForm5::OpenFiles(const QString& pathA, const QString& pathB)
{
    // The survey reads the files that are open now: it ends first.
    m_survey.Stop();
    // The list is emptied before the open, so it never shows the old survey's rows against the new
    // files.
    m_ranges->Reset();
    const CompareFiles::Opened opened = m_files.Open(pathA, pathB);
    // The caret's range is the longer file's length, 0 when the open failed.
    m_cursor->Reset(m_files.IsOpen() ? m_files.Longer() : 0);
    Label7->clear();
    Label8->clear();
    Button3->hide();
    ShowFileLabels();
    for (QAction* needsFiles : {K3, K4, KE1, KE2, KN1, KP1, KG1}) needsFiles->setEnabled(m_files.IsOpen());
    Button2->setEnabled(m_files.IsOpen());
    if (!opened.Ok()) {
        // The map and the list showed the files that were open before.
        m_survey.Clear();
        DiffMap1->update();
        ShowSurveyState();
        ShowValues();
        m_watchTimer.stop();
        // `failed` names the side that could not be opened.
        Application->MessageBox(*opened.failed == CompareFiles::kA ? QStringLiteral("ﾌｧｲﾙＡが開けません。")
                                                                   : QStringLiteral("ﾌｧｲﾙＢが開けません。"));
        return false;
    }
    StartSurvey();
    m_watchTimer.start();
    return true;
}

void TForm5::Reload()
{
    // Without file A's path nothing has been opened yet, so there is nothing to reload.
    if (m_files.Path(CompareFiles::kA).isEmpty()) return;
    // Caret and top row are saved here because OpenFiles resets the cursor; they are put back
    // after it.
    const std::uint64_t caret = m_cursor->Caret();
    const std::uint64_t top = m_cursor->TopRow();
    // When reopening fails, OpenFiles has already told the user, and the old position is dropped.
    if (!OpenFiles(m_files.Path(CompareFiles::kA), m_files.Path(CompareFiles::kB))) return;
    m_cursor->MoveCaret(caret, false);
    m_cursor->ScrollTo(top);
}

void TForm5::StartSurvey()
{
    m_ranges->Reset();
    // The survey runs with the current merge gap; StartSurvey runs again whenever Button1Click
    // applies a new one.
    m_survey.Start(m_files.Ranges(), m_gap);
    m_surveyTimer.start();
    ShowSurveyState();
}

bool TForm5::GoToOffset(std::uint64_t offset)
{
    if (!m_files.IsOpen()) return false;
    // Only offsets below the longer file's length are accepted: with lengths 100 and 200, 199 is
    // accepted and 200 is refused with the message naming 199 as the last.
    if (offset >= m_files.Longer()) {
        Application->MessageBox(m_files.Longer() == 0
                                    ? QStringLiteral("ﾌｧｲﾙが空のため、移動できません。")
                                    : QStringLiteral("ｵﾌｾｯﾄがﾌｧｲﾙの範囲外です (最後は %1)。")
                                          .arg(OffsetText(m_files.Longer() - 1)));
        return false;
    }
    m_cursor->GoTo(offset);
    return true;
}

void TForm5::ShowFileLabels()
{
    QLabel* const labels[2] = {Label1, Label2};
    const QString names[2] = {QStringLiteral("ﾌｧｲﾙＡ"), QStringLiteral("ﾌｧｲﾙＢ")};
    // labels and names are indexed by the side itself, so kA and kB must be 0 and 1.
    for (int side : {CompareFiles::kA, CompareFiles::kB}) {
        const QString& path = m_files.Path(side);
        QString text = names[side];
        if (!path.isEmpty()) text += QStringLiteral("  ") + path;
        // The byte count is shown only while files are open; a path alone is shown after a failed
        // open.
        if (m_files.IsOpen()) text += QStringLiteral("  (%1 ﾊﾞｲﾄ)").arg(ByteCount(m_files.Size(side)));
        labels[side]->setText(text);
        labels[side]->setToolTip(path);
    }
}

void TForm5::ShowValues()
{
    const std::uint64_t caret = m_cursor->Caret();
    // With no files, or both empty, the spans stay empty and every cell of the table comes out
    // empty.
    const bool open = m_files.IsOpen() && m_files.Longer() > 0;
    Label6->setText(open ? QStringLiteral("ｵﾌｾｯﾄ %1").arg(OffsetText(caret)) : QString());
    // 8 bytes cover the widest types; near the end of a file fewer come back, and the types that
    // no longer fit show nothing.
    const std::vector<std::uint8_t> a =
        open ? m_files.Read(CompareFiles::kA, caret, 8) : std::vector<std::uint8_t>{};
    const std::vector<std::uint8_t> b =
        open ? m_files.Read(CompareFiles::kB, caret, 8) : std::vector<std::uint8_t>{};
    const quarnel::ByteOrder order =
        RadioButton2->isChecked() ? quarnel::ByteOrder::Big : quarnel::ByteOrder::Little;
    for (int row = 0; row < StringGrid1->rowCount(); ++row) {
        const CaretValue value = ReadCaretValue(quarnel::kValueTypes[row], order, a, b);
        const QString texts[] = {value.a, value.b, value.change};
        for (int column = 0; column < 3; ++column) {
            // A long float's text may not fit its cell: its tip holds it whole.
            StringGrid1->item(row, column)->setText(texts[column]);
            StringGrid1->item(row, column)->setToolTip(texts[column]);
        }
    }
}

int TForm5::ScrollBarValue(std::uint64_t row) const
{
    // QScrollBar works in int: when the last top row exceeds INT_MAX, rows are scaled into 0 to
    // INT_MAX. With a maximum of 4294967294, row 2147483647 maps to 1073741823.
    const std::uint64_t max = m_cursor->MaxTopRow();
    constexpr auto kBarMax = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    return static_cast<int>(max <= kBarMax ? row : Scale(row, kBarMax, max));
}

std::uint64_t TForm5::RowOfScrollBarValue(int value) const
{
    const std::uint64_t max = m_cursor->MaxTopRow();
    constexpr auto kBarMax = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    // A negative value counts as 0; the inverse scale rounds down, so 1073741823 gives back
    // 2147483646, one row short of where it came from.
    const auto position = static_cast<std::uint64_t>(std::max(value, 0));
    return max <= kBarMax ? position : Scale(position, max, kBarMax);
}

void TForm5::ShowScrollBar()
{
    // setRange and setValue emit valueChanged; while the flag is set ScrollBar1Change ignores
    // them, so the cursor is not moved to a rounded row.
    m_settingScrollBar = true;
    const std::uint64_t max = m_cursor->MaxTopRow();
    ScrollBar1->setRange(0, ScrollBarValue(max));
    // The page step is capped at 2^20 rows, so the visible row count always fits in an int.
    ScrollBar1->setPageStep(static_cast<int>(std::min<std::uint64_t>(m_cursor->VisibleRows(), 1 << 20)));
    ScrollBar1->setSingleStep(1);
    ScrollBar1->setValue(ScrollBarValue(m_cursor->TopRow()));
    m_settingScrollBar = false;
}

void TForm5::ShowSurveyState()
{
    if (!m_files.IsOpen()) {
        Label5->clear();
        return;
    }
    // The list takes in the survey's findings before the counts are read, so the list and the
    // status line agree.
    m_ranges->Refresh();
    QString text = QStringLiteral("%1 個、%2 ﾊﾞｲﾄ")
                       .arg(ByteCount(m_survey.RangeCount()), ByteCount(m_survey.DifferingCount()));
    const std::optional<quarnel::SearchResult> ended = m_survey.Ended();
    if (!ended) {
        const std::uint64_t common = m_survey.Common();
        // A zero common length counts as 100%; otherwise Done() out of Common(), 30 of 120 giving
        // 25.
        const std::uint64_t percent = common == 0 ? 100 : Scale(m_survey.Done(), 100, common);
        text += QStringLiteral("  (読み込み中 %1%)").arg(percent);
    } else if (ended->status == quarnel::SearchStatus::ReadFailed) {
        // input 1 is file B; any other value is reported as file A.
        text += ended->input == 1 ? QStringLiteral("  (ﾌｧｲﾙＢが読み込めません)")
                                  : QStringLiteral("  (ﾌｧｲﾙＡが読み込めません)");
    } else if (!ended->Finished()) {
        text += QStringLiteral("  (途中まで)");
    }
    // The list keeps only the first KeptRanges() ranges; the note appears only when more were
    // found.
    if (m_survey.RangeCount() > m_survey.KeptRanges())
        text += QStringLiteral("  一覧は最初の %1 個").arg(ByteCount(m_survey.KeptRanges()));
    Label5->setText(text);
}

// The caret, the selection or the rows moved: everything that follows them.
void TForm5::CursorChange()
{
    ShowScrollBar();
    ShowValues();
    DiffMap1->update();
    const std::uint64_t begin = m_cursor->SelectionBegin();
    const std::uint64_t end = m_cursor->SelectionEnd();
    // The selection while there is one; else what the last move found
    // (which Seek says after its move) goes with the move after it.
    if (m_cursor->Anchor() != m_cursor->Caret()) {
        // SelectionEnd is one past the last byte, so end - 1 is shown: begin 16 and end 32 show
        // offsets 16 to 31 and a count of 16.
        Label7->setText(QStringLiteral("選択 %1 - %2  (%3 ﾊﾞｲﾄ)")
                            .arg(OffsetText(begin), OffsetText(end - 1), ByteCount(end - begin)));
    } else {
        Label7->clear();
    }
}

void TForm5::SurveyTimer()
{
    ShowSurveyState();
    DiffMap1->update();
    // Polling ends with the survey; the state shown after the stop is its final one.
    if (m_survey.Ended()) {
        m_surveyTimer.stop();
        ShowSurveyState();
    }
}

void TForm5::WatchTimer()
{
    if (!m_files.IsOpen()) return;
    const std::array<bool, 2> changed = m_files.ChangedOnDisk();
    // Nothing changed on either side: the warning and the reload button keep their state.
    if (!changed[0] && !changed[1]) return;
    Label8->setText(changed[0] && changed[1] ? QStringLiteral("ﾌｧｲﾙＡとﾌｧｲﾙＢが変更されました。")
                    : changed[0] ? QStringLiteral("ﾌｧｲﾙＡが変更されました。")
                                 : QStringLiteral("ﾌｧｲﾙＢが変更されました。"));
    // The reload button stays shown until OpenFiles hides it.
    Button3->show();
}

void TForm5::Seek(quarnel::SeekDirection direction)
{
    if (!m_files.IsOpen()) return;
    // The search runs under the window's tracker, reports through Hook(), and is given
    // m_seekMemory on every call.
    const quarnel::RangeSeekEnd end = SeekWithProgress(this, m_files, m_cursor->Caret(), m_gap, direction,
                                                       m_progress, Hook(), m_seekMemory);
    // A program that ended during the search shows nothing more.
    if (Application->Terminated()) return;
    const bool next = direction == quarnel::SeekDirection::Next;
    switch (end.result.status) {
    case quarnel::SearchStatus::Finished:
        if (end.start) {
            m_cursor->GoTo(*end.start);
            Label7->setText(QStringLiteral("相違 %1").arg(OffsetText(*end.start)));
        } else {
            Label7->setText(next ? QStringLiteral("これより後に相違はありません。")
                                 : QStringLiteral("これより前に相違はありません。"));
        }
        break;
    case quarnel::SearchStatus::Cancelled: Label7->setText(QStringLiteral("検索を中止しました。")); break;
    case quarnel::SearchStatus::ReadFailed:
        Application->MessageBox(end.result.input == 1 ? QStringLiteral("ﾌｧｲﾙＢが読み込めません。")
                                                      : QStringLiteral("ﾌｧｲﾙＡが読み込めません。"));
        break;
    // Both statuses are told to the user as a search stopped for lack of memory.
    case quarnel::SearchStatus::NotOpened:
    case quarnel::SearchStatus::OutputFailed:
        Application->MessageBox(QStringLiteral("メモリが足りないため、検索を中断しました。"));
        break;
    }
}

void TForm5::SetEncoding(int index)
{
    // The array's order matches the index KS1, KS2 and KS3 pass: 0, 1 and 2.
    const TextEncoding encodings[] = {TextEncoding::Cp932, TextEncoding::Ascii, TextEncoding::Utf8};
    for (HexPane* pane : {HexPane1, HexPane2}) pane->SetTextEncoding(encodings[index]);
}

void TForm5::K1Click()
{
    OpenDialog1->SetFileName(m_files.Path(CompareFiles::kA));
    if (OpenDialog1->Execute()) OpenFiles(OpenDialog1->FileName(), m_files.Path(CompareFiles::kB));
}

void TForm5::K2Click()
{
    OpenDialog1->SetFileName(m_files.Path(CompareFiles::kB));
    if (OpenDialog1->Execute()) OpenFiles(m_files.Path(CompareFiles::kA), OpenDialog1->FileName());
}

void TForm5::K3Click()
{
    Reload();
}

void TForm5::K4Click()
{
    // SaveRangesAsCsv's result is discarded; what the save tells, it tells itself.
    if (m_files.IsOpen())
        std::ignore = SaveRangesAsCsv(this, *SaveDialog1, m_files, m_gap, m_progress, Hook());
}

void TForm5::KC1Click()
{
    hide();
}

// The first action at the caret: its offset, as the reports write it.
void TForm5::KE1Click()
{
    QApplication::clipboard()->setText(OffsetText(m_cursor->Caret()));
}

void TForm5::KE2Click()
{
    if (!m_files.IsOpen()) return;
    const std::uint64_t caret = m_cursor->Caret();
    ValueWriteDialog::Start start;
    start.offset = caret;
    start.order = RadioButton2->isChecked() ? quarnel::ByteOrder::Big : quarnel::ByteOrder::Little;
    for (int side : {CompareFiles::kA, CompareFiles::kB}) {
        start.paths[side] = m_files.Path(side);
        // Up to 8 bytes of each file at the caret, the same span the value table reads, give the
        // dialog the values held now.
        const std::vector<std::uint8_t> held = m_files.Read(side, caret, 8);
        start.held[side].assign(held.begin(), held.end());
    }
    // The value table's current cell: its row a type, its column a file (the
    // change column counts as B's).
    const int row = StringGrid1->currentRow();
    // Without a valid current row the start keeps its default type.
    if (row >= 0 && row < static_cast<int>(std::size(quarnel::kValueTypes)))
        start.type = quarnel::kValueTypes[row];
    // Column 0 is A; column 1 and the change column both count as B.
    start.side = StringGrid1->currentColumn() == 0 ? CompareFiles::kA : CompareFiles::kB;
    ValueWriteDialog1->Fill(start);
    if (ValueWriteDialog1->exec() != QDialog::Accepted) return;
    const int side = ValueWriteDialog1->Side();
    const PatchTarget target{PathBytes(m_files.Path(side)),
                             side == CompareFiles::kA ? QStringLiteral("ﾌｧｲﾙＡ") : QStringLiteral("ﾌｧｲﾙＢ")};
    const bool inPlace = ValueWriteDialog1->InPlace();
    // The files are reopened only after an in-place write that returned 0; Reload keeps the caret
    // and top row.
    if (WritePatchInto(this, target, ValueWriteDialog1->Plan(), inPlace, m_progress, Hook()) == 0 && inPlace)
        Reload();
}

void TForm5::KN1Click()
{
    Seek(quarnel::SeekDirection::Next);
}

void TForm5::KP1Click()
{
    Seek(quarnel::SeekDirection::Previous);
}

void TForm5::KG1Click()
{
    if (!m_files.IsOpen()) return;
    if (const std::optional<std::uint64_t> offset = GotoDialog1->Execute(m_files.Longer(), m_cursor->Caret()))
        m_cursor->GoTo(*offset);
}

void TForm5::KS1Click()
{
    SetEncoding(0);
}

void TForm5::KS2Click()
{
    SetEncoding(1);
}

void TForm5::KS3Click()
{
    SetEncoding(2);
}

// 適用: the merge gap typed, for the list, the moves and the save.
void TForm5::Button1Click()
{
    // The gap field takes decimal or 0x-prefixed hex; anything else is refused.
    const std::optional<std::uint64_t> gap = ParseOffsetText(Edit1->text());
    if (!gap) {
        Application->MessageBox(
            QStringLiteral("結合間隔は0以上の数 (10進数か、0xに続く16進数) で入力してください。"));
        // The field is set back to the gap in use and selected so the user can type over it.
        Edit1->setText(QString::number(m_gap));
        Edit1->selectAll();
        Edit1->setFocus();
        return;
    }
    // The survey restarts only when the gap changed or none has started yet.
    if (*gap == m_gap && m_survey.Started()) return;
    m_gap = *gap;
    if (m_files.IsOpen()) StartSurvey();
}

void TForm5::Button2Click()
{
    K4Click();
}

void TForm5::Button3Click()
{
    Reload();
}

void TForm5::RadioButton1Click()
{
    ShowValues();
}

void TForm5::DrawGrid1Click(const QModelIndex& index)
{
    if (!index.isValid()) return;
    // The row indexes the kept ranges, the same ones the list model shows.
    const CompareSurvey::Range range = m_survey.KeptRange(static_cast<std::size_t>(index.row()));
    // The range's last byte is included in the selection.
    m_cursor->Select(range.start, range.last);
}

void TForm5::DiffMap1Click(std::uint64_t offset)
{
    if (m_files.IsOpen()) m_cursor->GoTo(offset);
}

void TForm5::ScrollBar1Change(int value)
{
    // Moves made by ShowScrollBar itself are skipped; only the user's move scrolls the cursor.
    if (!m_settingScrollBar) m_cursor->ScrollTo(RowOfScrollBarValue(value));
}

void ShowCompareWindow()
{
    // Nothing happens before the compare window exists or after it is gone.
    if (!Form5) return;
    Form5->setWindowTitle(Application->Title() + QStringLiteral(" -比較-"));
    Form5->show();
    Form5->raise();
    Form5->activateWindow();
}

void ShowCompareWindow(const QString& pathA, const QString& pathB, std::optional<std::uint64_t> offset)
{
    if (!Form5) return;
    ShowCompareWindow();
    // The same two paths already open keep their survey and caret; otherwise they are opened anew,
    // and a failed open ends here.
    const bool shown = Form5->Files().IsOpen() && Form5->Files().Path(CompareFiles::kA) == pathA &&
                       Form5->Files().Path(CompareFiles::kB) == pathB;
    if (!shown && !Form5->OpenFiles(pathA, pathB)) return;
    // An offset out of range gets GoToOffset's own message; the result is not needed here.
    if (offset) std::ignore = Form5->GoToOffset(*offset);
}
