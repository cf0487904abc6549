// The tracking window's behaviour: the snapshot list and its conditions, the
// search, the candidate table, the look at one candidate and the saves.
#include "ui/track.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/base/cp932.h"
#include "core/base/progress_tracker.h"
#include "core/facade/search.h"
#include "core/report/line_format.h"
#include "core/report/results_file.h"
#include "core/report/track_csv.h"
#include "core/search/searcher.h"
#include "core/values/track_condition.h"
#include "core/values/track_format.h"
#include "ui/app.h"
#include "ui/candidate_dialog.h"
#include "ui/candidate_model.h"
#include "ui/form_anchors.h"
#include "ui/main.h"
#include "ui/open_dialog.h"
#include "ui/progress_runner.h"
#include "ui/report_view.h"
#include "ui/save_dialog.h"
#include "ui/snapshot_drops.h"
#include "ui_track.h"

namespace {

// The type ComboBox1 starts on: the quantities tracked are mostly wider than
// a byte (money, counters), and four bytes is their most common size.
constexpr int kStartTypeIndex = 4;  // u32
// Rows of StringGrid1 and DrawGrid1, high enough for the fixed-pitch font.
constexpr int kRowHeight = 16;
// The condition column's width; the path column takes the rest.
constexpr int kConditionWidth = 96;
// Room beside a cell's text.
constexpr int kCellPadding = 12;

const QColor kRefusedColour(0xc0, 0x00, 0x00);

// A condition as typed, made readable for ParseCondition: full-width
// characters (an input method's "＝１２００") become their ASCII forms, and
// blanks around it go.
QString CleanCondition(const QString& typed)
{
    return typed.normalized(QString::NormalizationForm_KC).trimmed();
}

// Why `text` cannot be the condition of snapshot `row` (from 0) for `type`,
// as the user is told it; empty when it can.
QString ConditionProblem(const QString& text, quarnel::ValueType type, int row)
{
    const std::string bytes = CleanCondition(text).toStdString();
    const quarnel::ConditionParse parse = quarnel::ParseCondition(bytes, type, row == 0);
    if (parse.Ok()) return {};
    if (row == 0 && quarnel::ParseCondition(bytes, type, false).Ok()) {
        return QStringLiteral(
                   "ﾌｧｲﾙ1の条件「%1」は使えません。\n"
                   "最初のﾌｧｲﾙには比べる前のﾌｧｲﾙがないため、"
                   "==、!=、>、<、+K、-K は2番目からのﾌｧｲﾙにだけ使えます。")
            .arg(text);
    }
    return QStringLiteral("ﾌｧｲﾙ%1の条件「%2」が正しくありません。\n(%3)")
        .arg(row + 1)
        .arg(text, QString::fromStdString(parse.error));
}

// The most characters a value of `type` takes in the table.
int ValueChars(quarnel::ValueType type)
{
    using quarnel::ValueType;
    if (quarnel::IsFloatType(type)) return static_cast<int>(quarnel::ValueColumnWidth(type));
    const unsigned bits = static_cast<unsigned>(quarnel::ValueSize(type)) * 8;
    const std::uint64_t all = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    // The lowest value of a signed type is its longest; of an unsigned one, the highest.
    const std::uint64_t longest = quarnel::IsSignedType(type) ? std::uint64_t{1} << (bits - 1) : all;
    return static_cast<int>(quarnel::ValueText(type, longest).size());
}

std::string PathBytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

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
    for (QAction* needsReport : {K2, K3, KE1}) needsReport->setEnabled(false);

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
}

quarnel::ValueType TForm4::ChosenType() const
{
    const int index =
        std::clamp(ComboBox1->currentIndex(), 0, static_cast<int>(std::size(quarnel::kValueTypes)) - 1);
    return quarnel::kValueTypes[index];
}

void TForm4::AddSnapshots(const QStringList& paths)
{
    m_filling = true;
    for (const QString& path : paths) {
        const int row = StringGrid1->rowCount();
        StringGrid1->insertRow(row);
        auto* pathItem = new QTableWidgetItem(path);
        pathItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        pathItem->setToolTip(path);
        StringGrid1->setItem(row, kPathColumn, pathItem);
        auto* condition = new QTableWidgetItem(QStringLiteral("*"));
        condition->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
        // The condition last taken, which a refused edit goes back to.
        condition->setData(Qt::UserRole, condition->text());
        StringGrid1->setItem(row, kConditionColumn, condition);
    }
    m_filling = false;
    CheckConditions();
}

QStringList TForm4::SnapshotPaths() const
{
    QStringList paths;
    for (int row = 0; row < StringGrid1->rowCount(); ++row)
        paths << StringGrid1->item(row, kPathColumn)->text();
    return paths;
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

// Removes the selected snapshot; the one after it (or before, at the end)
// is selected then, so that several can be removed in a row.
void TForm4::Button2Click()
{
    const int row = StringGrid1->currentRow();
    if (row < 0) return;
    StringGrid1->removeRow(row);
    if (StringGrid1->rowCount() > 0)
        StringGrid1->setCurrentCell(std::min(row, StringGrid1->rowCount() - 1), kPathColumn);
    CheckConditions();
}

void TForm4::Button3Click()
{
    const int row = StringGrid1->currentRow();
    if (row > 0) MoveSnapshot(row, row - 1);
}

void TForm4::Button4Click()
{
    const int row = StringGrid1->currentRow();
    if (row >= 0 && row + 1 < StringGrid1->rowCount()) MoveSnapshot(row, row + 1);
}

// Swaps snapshot `from` with its neighbour `to`, conditions and all; the
// moved one stays selected.
void TForm4::MoveSnapshot(int from, int to)
{
    const int column = std::max(0, StringGrid1->currentColumn());
    m_filling = true;
    for (int c = 0; c < StringGrid1->columnCount(); ++c) {
        QTableWidgetItem* moving = StringGrid1->takeItem(from, c);
        QTableWidgetItem* other = StringGrid1->takeItem(to, c);
        StringGrid1->setItem(to, c, moving);
        StringGrid1->setItem(from, c, other);
    }
    m_filling = false;
    StringGrid1->setCurrentCell(to, column);
    CheckConditions();
}

void TForm4::Button5Click()
{
    const QString path = TrimControlCharacters(Edit1->text());
    if (path.isEmpty()) return;
    AddSnapshots({path});
    Edit1->clear();
}

// A condition edited in its cell is taken when it reads for its snapshot;
// otherwise the cell keeps the condition it had, the user is told why, and
// the cell opens again with the text as typed, to be put right.
void TForm4::StringGrid1ItemChanged(QTableWidgetItem* item)
{
    if (m_filling || item->column() != kConditionColumn) return;
    const int row = item->row();
    const QString typed = item->text();
    const QString problem = ConditionProblem(typed, ChosenType(), row);
    m_filling = true;
    item->setText(problem.isEmpty() ? CleanCondition(typed) : item->data(Qt::UserRole).toString());
    if (problem.isEmpty()) item->setData(Qt::UserRole, item->text());
    m_filling = false;
    if (problem.isEmpty()) {
        CheckConditions();
    } else {
        RefuseCondition(row, typed, problem);
    }
}

// Told once the edit is over: a message box coming up while the cell's
// editor is still closing would take its focus and commit it again.
void TForm4::RefuseCondition(int row, const QString& typed, const QString& reason)
{
    m_refusalPending = true;
    QTimer::singleShot(0, this, [this, row, typed, reason] {
        m_refusalPending = false;
        Application->MessageBox(reason);
        if (row >= StringGrid1->rowCount()) return;
        QTableWidgetItem* item = StringGrid1->item(row, kConditionColumn);
        StringGrid1->setCurrentItem(item);
        StringGrid1->editItem(item);
        if (auto* editor =
                qobject_cast<QLineEdit*>(StringGrid1->indexWidget(StringGrid1->indexFromItem(item))))
            editor->setText(typed);
    });
}

void TForm4::ComboBox1Change()
{
    CheckConditions();
}

// Conditions that read no longer (the type changed, or a relative one moved
// to the top) show in red, their reason as a tip; the search refuses them.
void TForm4::CheckConditions()
{
    m_filling = true;
    for (int row = 0; row < StringGrid1->rowCount(); ++row) {
        QTableWidgetItem* item = StringGrid1->item(row, kConditionColumn);
        const QString problem = ConditionProblem(item->text(), ChosenType(), row);
        item->setForeground(problem.isEmpty() ? StringGrid1->palette().text() : QBrush(kRefusedColour));
        item->setToolTip(problem);
    }
    m_filling = false;
}

void TForm4::Button6Click()
{
    RunTrack();
}

void TForm4::RunTrack()
{
    // The refusal of an edit made just before is told first.
    if (m_refusalPending) return;
    const int count = StringGrid1->rowCount();
    if (count == 0) {
        Application->MessageBox(QStringLiteral("ｽﾅｯﾌﾟｼｮｯﾄのﾌｧｲﾙを追加してください。"));
        return;
    }
    quarnel::TrackRequest request;
    request.spec.type = ChosenType();
    request.spec.order = RadioButton2->isChecked() ? quarnel::ByteOrder::Big : quarnel::ByteOrder::Little;
    request.spec.aligned = CheckBox1->isChecked();
    for (int row = 0; row < count; ++row) {
        const QString text = StringGrid1->item(row, kConditionColumn)->text();
        if (const QString problem = ConditionProblem(text, request.spec.type, row); !problem.isEmpty()) {
            StringGrid1->setCurrentCell(row, kConditionColumn);
            Application->MessageBox(problem);
            return;
        }
        request.paths.push_back(PathBytes(StringGrid1->item(row, kPathColumn)->text()));
        request.spec.conditions.push_back(
            quarnel::ParseCondition(CleanCondition(text).toStdString(), request.spec.type, row == 0)
                .condition);
    }
    if (const std::string error = quarnel::TrackSpecError(request.spec); !error.empty()) {
        Application->MessageBox(QString::fromStdString(error));
        return;
    }

    // The table lets go of the report before it is made anew: a message box
    // during the search lets the table paint.
    m_candidates->SetReport(nullptr, request.spec.type, {});
    m_report.Clear();
    m_searched = request;
    m_searchedNames = SnapshotPaths();
    quarnel::SearchCollaborators with = quarnel::DefaultSearcher().Collaborators();
    with.report = &m_report;
    with.messages = &Application->Messages();
    // On a worker thread, as the main window's search: a long one shows the
    // progress dialog and can be stopped; the table waits for its end. The
    // default searcher's progress hook is the application's tracker, which
    // the runner watches.
    quarnel::SearchResult result;
    std::ignore =
        RunWithProgress(this, {QStringLiteral("検索中"), QStringLiteral("ｽﾅｯﾌﾟｼｮｯﾄを検索しています。"), true},
                        Application->Progress(), [&](quarnel::ProgressTracker&) {
                            quarnel::Searcher searcher(with);
                            result = searcher.Run(request);
                        });
    if (Application->Terminated()) return;
    m_candidates->SetReport(&m_report, request.spec.type, m_searchedNames);
    SizeColumns();
    ShowCount(result);
    if (result.status == quarnel::SearchStatus::Cancelled) {
        Application->MessageBox(QStringLiteral("検索を中止しました。"));
    }
}

void TForm4::ShowCount(const quarnel::SearchResult& result)
{
    const std::uint64_t count = m_candidates->CandidateCount();
    // Digits grouped by thousands, whatever the system's locale.
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QString text;
    if (result.status != quarnel::SearchStatus::NotOpened) {
        text = QStringLiteral("候補 %1件").arg(japanese.toString(static_cast<qulonglong>(count)));
        if (!result.Finished()) text += QStringLiteral("（検索は途中で終わりました）");
        if (count > static_cast<std::uint64_t>(m_candidates->rowCount()))
            text += QStringLiteral("（表には先頭の%1件）").arg(japanese.toString(m_candidates->rowCount()));
    }
    Label4->setText(text);
    const bool hasReport = m_report.LineCount() > 0;
    K2->setEnabled(hasReport);
    K3->setEnabled(hasReport);
    KE1->setEnabled(count > 0);
}

// The offset column as wide as its widest text (the last offset's, since
// offsets grow), each value column as wide as the type's longest value.
void TForm4::SizeColumns()
{
    if (!m_searched) return;
    const QFontMetrics text(DrawGrid1->font());
    const QFontMetrics header(DrawGrid1->horizontalHeader()->font());
    const int rows = m_candidates->rowCount();
    const QString widestOffset =
        rows > 0 ? m_candidates->index(rows - 1, 0).data().toString() : QStringLiteral("00000(0x0000)");
    const auto fit = [&](int column, int textWidth) {
        const int headerWidth =
            header.horizontalAdvance(m_candidates->headerData(column, Qt::Horizontal).toString());
        DrawGrid1->horizontalHeader()->resizeSection(column, std::max(textWidth, headerWidth) + kCellPadding);
    };
    fit(0, text.horizontalAdvance(widestOffset));
    const int valueWidth =
        text.horizontalAdvance(QString(ValueChars(m_searched->spec.type), QLatin1Char('0')));
    for (int column = 1; column < m_candidates->columnCount(); ++column) fit(column, valueWidth);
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

// Copies the selected candidates' report lines, one per line, as the results
// window copies its text.
void TForm4::KE1Click()
{
    std::vector<std::pair<int, int>> rows;  // first and last of each selected run
    std::uint64_t selected = 0;
    for (const QItemSelectionRange& range : DrawGrid1->selectionModel()->selection()) {
        rows.emplace_back(range.top(), range.bottom());
        selected += static_cast<std::uint64_t>(range.bottom() - range.top() + 1);
    }
    if (selected == 0) return;
    std::sort(rows.begin(), rows.end());
    // Lines only widen as offsets grow: the last one bounds them all.
    const std::uint64_t longest = m_report.Line(m_candidates->LineOf(rows.back().second)).size() + 1;
    if (selected * longest > ReportView::kCopyLimitBytes) {
        Application->MessageBox(QStringLiteral("選択範囲が大きすぎるため、コピーできません。"));
        return;
    }
    std::string cp932;
    for (const auto& [first, last] : rows) {
        for (int row = first; row <= last; ++row) {
            if (!cp932.empty()) cp932 += '\n';
            cp932 += m_report.Line(m_candidates->LineOf(row));
        }
    }
    QApplication::clipboard()->setText(QString::fromStdString(quarnel::Cp932ToUtf8(cp932)));
}

int TForm4::SaveTrackReport()
{
    if (m_report.LineCount() == 0) return 1;
    SaveDialog1->SetFilterIndex(0);
    if (!SaveDialog1->Execute()) return 1;
    if (!quarnel::SaveReportFile(m_report, PathBytes(SaveDialog1->FileName())).ok) {
        Application->MessageBox(QStringLiteral("ﾌｧｲﾙが保存できません。"));
        return 1;
    }
    return 0;
}

int TForm4::SaveTrackCsv()
{
    if (!m_searched || m_report.LineCount() == 0) return 1;
    SaveDialog2->SetFilterIndex(0);
    if (!SaveDialog2->Execute()) return 1;
    if (!WriteCsvFile(SaveDialog2->FileName())) {
        Application->MessageBox(QStringLiteral("ﾌｧｲﾙが保存できません。"));
        return 1;
    }
    return 0;
}

// A file, new or old, is written through a file beside it that replaces it
// once complete (QSaveFile, which keeps an old file's permissions and
// follows a link), so that a failed save leaves the old file as it was. A
// path that exists and is no file (a device such as /dev/null) is written in
// place: renaming over it would replace the device.
bool TForm4::WriteCsvFile(const QString& path) const
{
    std::unique_ptr<QFileDevice> file;
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        file = std::make_unique<QFile>(path);
    } else {
        file = std::make_unique<QSaveFile>(path);
    }
    if (!file->open(QIODevice::WriteOnly)) return false;
    std::vector<std::string> names;
    for (const QString& name : m_searchedNames) names.push_back(name.toStdString());
    const std::error_code error = quarnel::WriteTrackCsv(
        m_report, names, m_searched->spec.type, [&file](std::string_view bytes) -> std::error_code {
            const auto size = static_cast<qint64>(bytes.size());
            if (file->write(bytes.data(), size) == size) return {};
            return std::make_error_code(std::errc::io_error);
        });
    if (auto* saveFile = qobject_cast<QSaveFile*>(file.get())) {
        if (error) {
            saveFile->cancelWriting();
            return false;
        }
        return saveFile->commit();
    }
    // The buffer's last bytes go out on flush: a full disk shows there.
    const bool flushed = !error && file->flush();
    file->close();
    return flushed && file->error() == QFileDevice::NoError;
}

void ShowTrackWindow()
{
    if (!Form4) return;
    Form4->setWindowTitle(Application->Title() + QStringLiteral(" -追跡-"));
    Form4->show();
    Form4->raise();
    Form4->activateWindow();
}
