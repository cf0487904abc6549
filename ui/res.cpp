// The results window's behaviour: its menu handlers, showing it, and saving
// the report.
#include "ui/res.h"

#include <QFile>
#include <QMenuBar>
#include <string>
#include <tuple>

#include "core/facade/search.h"
#include "core/report/report.h"
#include "core/report/results_file.h"
#include "ui/app.h"
#include "ui/compare/compare.h"
#include "ui/widgets/path_text.h"
#include "ui/widgets/progress_save.h"
#include "ui/widgets/report_view.h"
#include "ui/widgets/save_dialog.h"
#include "ui_res.h"

TForm3::TForm3(QWidget* parent) : QMainWindow(parent), m_ui(std::make_unique<Ui::TForm3>())
{
    m_ui->setupUi(this);
    MainMenu1 = m_ui->MainMenu1;
    F1 = m_ui->F1;
    K1 = m_ui->K1;
    N1 = m_ui->N1;
    KC1 = m_ui->KC1;
    KD1 = m_ui->KD1;
    K2 = m_ui->K2;
    Memo1 = m_ui->Memo1;

    // A form marks a separator by the caption "-".
    N1->setSeparator(true);

    // uic sets no pixel sizes: the fonts, 12 pixels high, are set here.
    setFont(FormFont());
    Memo1->setFont(FixedPitchFont());
    // The form's outer size 385 x 236 leaves Memo1 377 x 190 below the menu
    // bar; the menu bar's height here depends on its font.
    resize(377, 190 + MainMenu1->sizeHint().height());

    // The dialog is no control of the form's: it is made here.
    SaveDialog1 = new SaveDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->SetFilter(QStringLiteral("RESﾌｧｲﾙ(*.TXT)|*.TXT|全ﾌｧｲﾙ(*.*)|*.*"));
    SaveDialog1->SetDefaultExt(QStringLiteral("txt"));

    Memo1->SetReport(&quarnel::SearchReport());
    BindEvents();
}

TForm3::~TForm3() = default;

// Binds each menu item to its handler, as the form lists them.
void TForm3::BindEvents()
{
    connect(K1, &QAction::triggered, this, &TForm3::K1Click);
    connect(K2, &QAction::triggered, this, &TForm3::K2Click);
    connect(KC1, &QAction::triggered, this, &TForm3::KC1Click);
    connect(KD1, &QAction::triggered, this, &TForm3::KD1Click);
    connect(Memo1, &ReportView::CopyRefused, this, &TForm3::Memo1CopyRefused);
    connect(Memo1, &ReportView::LineActivated, this, &TForm3::Memo1LineActivated);
}

void TForm3::KC1Click()
{
    hide();
}

void TForm3::KD1Click()
{
    quarnel::ClearReport();
    hide();
}

void TForm3::K2Click()
{
    quarnel::ClearReport();
}

void TForm3::K1Click()
{
    std::ignore = SaveResults();
}

void TForm3::Memo1CopyRefused()
{
    Application->MessageBox(QStringLiteral("選択範囲が大きすぎるため、コピーできません。"));
}

void TForm3::Memo1LineActivated(std::uint64_t line)
{
    const quarnel::Report& report = quarnel::SearchReport();
    if (line >= report.LineCount()) return;
    // A match line of a two-file search shows both files' bytes; heading
    // lines, and a single-value search's lines, have no pair to compare.
    const std::optional<quarnel::MatchRecord> record = report.Record(line);
    if (!record || record->values.size() != 2) return;
    const auto path = [](int slot) {
        return QFile::decodeName(QByteArray::fromStdString(quarnel::SearchPaths[slot]));
    };
    ShowCompareWindow(path(quarnel::kFileA), path(quarnel::kFileB), record->offset);
}

void ShowResultsWindow()
{
    if (!Form3) return;
    Form3->setWindowTitle(Application->Title() + QStringLiteral(" -結果-"));
    Form3->show();
    Form3->raise();
    Form3->activateWindow();
}

int SaveResults()
{
    SaveDialog& dialog = *Form3->SaveDialog1;
    dialog.SetFilterIndex(0);
    if (!dialog.Execute()) return 1;

    const quarnel::Report& report = quarnel::SearchReport();
    const std::string path = PathBytes(dialog.FileName());
    const SaveEnd end = SaveWithProgress(
        Form3, Application->MainForm(), QStringLiteral("結果を保存しています。"), Application->Progress(),
        [&] {
            return quarnel::SaveReportFile(report, path, quarnel::ReportEncoding::Cp932Crlf,
                                           quarnel::TemporaryFile::Unnamed, &Application->ProgressHook());
        });
    return TellSaveEnd(end);
}
