// Renders each window of the program offscreen to a PNG, for the README and
// for looking at what the windows show: scripts/screenshots runs it.
// Usage: quarnel_screenshots FOLDER
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "core/checksum/checksum_state.h"
#include "core/facade/search.h"
#include "tests/support/test_support.h"
#include "ui/app.h"
#include "ui/compare/compare.h"
#include "ui/compare/hex_cursor.h"
#include "ui/compare/hex_pane.h"
#include "ui/compare/value_write_dialog.h"
#include "ui/guarded_application.h"
#include "ui/main.h"
#include "ui/res.h"
#include "ui/startup.h"
#include "ui/track/checksum_dialog.h"
#include "ui/track/patch_dialog.h"
#include "ui/track/probe_dialog.h"
#include "ui/track/track.h"
#include "ui/track/track_search.h"
#include "ui/track/watch_dialog.h"
#include "ui/ver.h"
#include "ui/widgets/progress_dialog.h"
#include "ui/widgets/save_dialog.h"
#include "ui/widgets/tab_strip.h"

namespace {

QString g_folder;
int g_failures = 0;

void Save(const QImage& image, const char* name)
{
    const QString path = g_folder + QLatin1Char('/') + QString::fromLatin1(name);
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++g_failures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

void Shoot(QWidget* window, const char* name)
{
    QApplication::processEvents();
    Save(window->grab().toImage(), name);
}

// A window with a menu open over it: the menu is a window of its own, so
// the two pictures are put together where they stand on the screen.
void ShootWithOpenMenu(QWidget* window, QMenu* menu, const char* name)
{
    QApplication::processEvents();
    const QImage body = window->grab().toImage();
    const QImage popup = menu->grab().toImage();
    const QPoint at = menu->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0));
    QImage both(body.size().expandedTo(QSize(at.x() + popup.width(), at.y() + popup.height())),
                QImage::Format_ARGB32);
    both.fill(Qt::transparent);
    QPainter painter(&both);
    painter.drawImage(0, 0, body);
    painter.drawImage(at, popup);
    painter.end();
    menu->hide();
    Save(both, name);
}

// A window with one of its menu bar's menus open.
void ShootWithMenu(QMainWindow* window, QMenu* menu, const char* name)
{
    window->menuBar()->setActiveAction(menu->menuAction());
    ShootWithOpenMenu(window, menu, name);
}

// Two small files that differ here and there, in a fixed folder so the
// report's path lines stay the same from run to run.
std::filesystem::path MakeSampleFiles()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quarnel-sample";
    std::filesystem::create_directories(folder);
    std::string before(4096, '\0');
    for (std::size_t i = 0; i < before.size(); ++i) before[i] = static_cast<char>(i * 7);
    std::string after = before;
    for (std::size_t i : {16u, 17u, 300u, 1025u, 2048u, 2049u, 2050u, 4000u})
        after[i] = static_cast<char>(after[i] + 3);
    std::ofstream(folder / "before.dat", std::ios::binary) << before;
    std::ofstream(folder / "after.dat", std::ios::binary) << after;
    return folder;
}

// Three saves of a game, 8 KiB each, with the money at 0x0a34 going from
// 1200 to 1150 to 1480; other four-byte 1200s around it change otherwise.
// Each ends in a CRC-32 of the bytes from 0x10 on, and holds at 0x0c a sum
// of the bytes after it (CRC included), as saves often do. In the same fixed
// folder as the two files above.
std::vector<QString> MakeSampleSnapshots(const std::filesystem::path& folder)
{
    std::string save(8192, '\0');
    for (std::size_t i = 0; i < save.size(); ++i) save[i] = static_cast<char>((i * 37 + i / 256) % 61);
    const auto put = [](std::string& bytes, std::size_t at, std::uint32_t value) {
        for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>(value >> (8 * k));
    };
    struct Place {
        std::size_t at;
        std::uint32_t values[3];
    };
    const Place places[] = {{0x0a34, {1200, 1150, 1480}},
                            {0x0a38, {1200, 1200, 1200}},
                            {0x1200, {1200, 900, 1050}},
                            {0x1c44, {1200, 1100, 1100}},
                            {0x0310, {1200, 1180, 2000}}};
    std::vector<QString> paths;
    for (int s = 0; s < 3; ++s) {
        std::string bytes = save;
        for (const Place& place : places) put(bytes, place.at, place.values[s]);
        const auto range = [&bytes](std::size_t first, std::size_t end) {
            return std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + first, end - first);
        };
        put(bytes, 0x1ffc, quarnel::ChecksumOf(quarnel::ChecksumAlgorithm::Crc32, range(0x10, 0x1ffc)));
        put(bytes, 0x0c, quarnel::ChecksumOf(quarnel::ChecksumAlgorithm::Sum32, range(0x10, bytes.size())));
        const std::filesystem::path path = folder / ("save" + std::to_string(s + 1) + ".dat");
        std::ofstream(path, std::ios::binary) << bytes;
        paths.push_back(QString::fromStdString(path.string()));
    }
    return paths;
}

// The tracking window after narrowing the money down, and the look at one
// of its candidates.
void ShootTrackWindow(const std::filesystem::path& folder)
{
    const std::vector<QString> paths = MakeSampleSnapshots(folder);
    Form4->AddSnapshots(QStringList(paths.begin(), paths.end()));
    const char* conditions[] = {"=1200", "<", ">"};
    for (int row = 0; row < 3; ++row)
        Form4->StringGrid1->item(row, TForm4::kConditionColumn)
            ->setText(QString::fromLatin1(conditions[row]));
    ShowTrackWindow();
    Form4->RunTrack();
    Form4->DrawGrid1->selectRow(0);
    Shoot(Form4, "track_window.png");

    QTimer::singleShot(300, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog) {
            Shoot(dialog, "candidate_dialog.png");
            static_cast<QDialog*>(dialog)->accept();
        }
    });
    Form4->DrawGrid1DblClick(Form4->DrawGrid1->model()->index(0, 0));

    // The candidates' context menu over the selected candidates, and the two
    // dialogs of its writes: the value dialog as the user types, and the
    // verification copy made (in the sample folder) with a value read back.
    Form4->DrawGrid1->selectAll();
    QTableView* table = Form4->DrawGrid1;
    const QPoint at = table->visualRect(table->model()->index(1, 0)).center();
    Form4->PopupMenu1->popup(table->viewport()->mapToGlobal(at));
    ShootWithOpenMenu(Form4, Form4->PopupMenu1, "track_context_menu.png");
    QTimer::singleShot(300, [] {
        if (auto* dialog = qobject_cast<ChecksumDialog*>(QApplication::activeModalWidget())) {
            dialog->Button1Click();
            dialog->StringGrid1->selectRow(0);
            Shoot(dialog, "checksum_dialog.png");
            dialog->accept();
        }
    });
    Form4->K11Click();
    QTimer::singleShot(300, [] {
        if (auto* dialog = qobject_cast<PatchDialog*>(QApplication::activeModalWidget())) {
            dialog->Edit1->setText(QStringLiteral("99999"));
            Shoot(dialog, "patch_dialog.png");
            dialog->reject();
        }
    });
    Form4->K4Click();
    QTimer::singleShot(300, [] {
        if (auto* dialog = qobject_cast<ProbeDialog*>(QApplication::activeModalWidget())) {
            dialog->Button1Click();
            dialog->Edit1->setText(QStringLiteral("2002"));
            Shoot(dialog, "probe_dialog.png");
            dialog->accept();
        }
    });
    Form4->K5Click();
    // The same snapshots searched for every type at once, the type filter
    // listing each type's count and the types left out.
    Form4->ComboBox1->setCurrentIndex(TForm4::kEveryTypeItem);
    for (int row = 0; row < 3; ++row)
        Form4->StringGrid1->item(row, TForm4::kConditionColumn)
            ->setText(QString::fromLatin1(conditions[row]));
    Form4->RunTrack();
    Form4->DrawGrid1->selectRow(0);
    Shoot(Form4, "track_window_every_type.png");
    Form4->ComboBox1->setCurrentIndex(6);  // u32 again

    // The work saved as a workspace, and 監視... naming the live save file.
    Form4->RunTrack();
    std::ignore = Form4->SaveWorkspaceAs(QString::fromStdString((folder / "gold.quarnel").string()));
    QTimer::singleShot(300, [live = paths.back()] {
        if (auto* dialog = qobject_cast<WatchDialog*>(QApplication::activeModalWidget())) {
            dialog->Edit1->setText(live);
            Shoot(dialog, "watch_dialog.png");
            dialog->reject();
        }
    });
    Form4->K9Click();
    Shoot(Form4, "track_window_workspace.png");
    Form4->hide();
}

// Two 256 KiB dumps of a device's settings, before and after: a few values
// changed here and there, a block rewritten further on, and the second dump
// longer by a record. In the same fixed folder as the files above.
std::pair<QString, QString> MakeSampleDumps(const std::filesystem::path& folder)
{
    // "QUARNEL SETTINGS ﾃﾞｰﾀ 設定 " in CP932.
    constexpr char kText[] = "QUARNEL SETTINGS \xc3\xde\xb0\xc0 \x90\xdd\x92\xe8 ";
    std::string before(256 << 10, '\0');
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < before.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // Text, tables of small numbers and runs of zeros, as such dumps hold.
        const std::size_t part = (i / 4096) % 4;
        before[i] = part == 0   ? kText[i % (sizeof kText - 1)]
                    : part == 1 ? static_cast<char>(state >> 28)
                    : part == 2 ? '\0'
                                : static_cast<char>(state >> 24);
    }
    std::string after = before;
    for (std::size_t at :
         {0x1234u, 0x1235u, 0x1240u, 0x2f00u, 0x4012u, 0x4014u, 0x9000u, 0x9001u, 0x9002u, 0x9003u})
        after[at] = static_cast<char>(after[at] + 7);
    for (std::size_t at = 0x22000; at < 0x22600; at += 3) after[at] = static_cast<char>(after[at] ^ 0x5a);
    after += std::string(512, '\x7f');
    std::ofstream(folder / "settings-before.bin", std::ios::binary) << before;
    std::ofstream(folder / "settings-after.bin", std::ios::binary) << after;
    return {QString::fromStdString((folder / "settings-before.bin").string()),
            QString::fromStdString((folder / "settings-after.bin").string())};
}

// The compare window once its survey has read both dumps, at the range in
// the dumps' text, picked from the list.
void ShootCompareWindow(const std::filesystem::path& folder)
{
    const auto [before, after] = MakeSampleDumps(folder);
    ShowCompareWindow(before, after, std::nullopt);
    while (!Form5->Survey().Ended()) QApplication::processEvents(QEventLoop::AllEvents, 50);
    Form5->SurveyTimer();
    int row = 0;
    while (row + 1 < Form5->DrawGrid1->model()->rowCount() &&
           Form5->Survey().KeptRange(static_cast<std::size_t>(row)).start != 0x4012)
        ++row;
    Form5->DrawGrid1->selectRow(row);
    Form5->DrawGrid1Click(Form5->DrawGrid1->model()->index(row, 0));
    Form5->HexPane1->setFocus();
    Shoot(Form5, "compare_window.png");

    // 値を書き換え... at the caret, its type chosen in the value table.
    Form5->StringGrid1->setCurrentCell(6, 1);
    QTimer::singleShot(300, [] {
        if (auto* dialog = qobject_cast<ValueWriteDialog*>(QApplication::activeModalWidget())) {
            dialog->Edit1->setText(QStringLiteral("1000"));
            Shoot(dialog, "compare_value_dialog.png");
            dialog->reject();
        }
    });
    Form5->KE2Click();
    Form5->hide();
}

void ShootEverything()
{
    const quarnel::testing::FixedClock clock;
    const quarnel::DefaultSearcherScope searcher(
        {.messages = &Application->SearchMessages(), .clock = &clock});
    Form4->Search().SetClock(&clock);
    const auto unclock = qScopeGuard([] { Form4->Search().SetClock(nullptr); });
    const std::filesystem::path folder = MakeSampleFiles();

    // The main window on each tab, as after browsing for the two files.
    Form1->Edit1->setText(QString::fromStdString((folder / "before.dat").string()));
    Form1->Edit2->setText(QString::fromStdString((folder / "after.dat").string()));
    for (int tab = 0; tab < Form1->TabControl1->Tabs().size(); ++tab) {
        Form1->TabControl1->SetTabIndex(tab);
        Form1->TabControl1Change();
        Shoot(Form1, qPrintable(QStringLiteral("main_window_tab%1.png").arg(tab)));
    }
    Form1->TabControl1->SetTabIndex(0);
    Form1->TabControl1Change();
    ShootWithMenu(Form1, Form1->F1, "main_window_menu.png");

    quarnel::SearchPaths = {(folder / "before.dat").string(), (folder / "after.dat").string()};
    quarnel::ClearReport();
    ShowResultsWindow();
    std::ignore = quarnel::RunSearch(4, 0, 0, 0);
    Shoot(Form3, "results_window.png");
    ShootWithMenu(Form3, Form3->F1, "results_window_menu.png");

    // The progress dialog of a long search, part-way through two 8 GiB
    // snapshots read at 750 MB/s, with fixed figures.
    {
        ProgressDialog progress(Form1);
        progress.SetTask({QStringLiteral("検索中"), QStringLiteral("ﾌｧｲﾙを検索しています。"), true});
        quarnel::ProgressTracker::Figures figures;
        figures.done = std::uint64_t{3} << 30;
        figures.total = std::uint64_t{8} << 30;
        figures.lines = 12345;
        figures.seconds = static_cast<double>(figures.done) / 750e6;
        figures.speed = 750e6;
        figures.secondsLeft = static_cast<double>(figures.total - figures.done) / 750e6;
        progress.ShowFigures(figures);
        progress.show();
        Shoot(&progress, "progress_dialog.png");
        progress.Finish();
    }

    // The about box as ﾍﾙﾌﾟ > ﾊﾞｰｼﾞｮﾝ情報 fills and shows it.
    QTimer::singleShot(100, [] {
        Shoot(Form2, "about_box.png");
        Form2->Button1Click();
    });
    Form1->KA1Click();

    // The modal windows are shot once they are up, then closed.
    QTimer::singleShot(100, [] {
        QWidget* box = QApplication::activeModalWidget();
        if (box) {
            Shoot(box, "message_box.png");
            box->close();
        }
    });
    Application->MessageBox(QStringLiteral("ﾌｧｲﾙが保存できません。"));

    Form3->SaveDialog1->SetFilterIndex(0);
    Form3->SaveDialog1->selectFile(QString::fromStdString((folder / "result.txt").string()));
    QTimer::singleShot(300, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog) {
            Shoot(dialog, "save_dialog.png");
            static_cast<QDialog*>(dialog)->reject();
        }
    });
    std::ignore = Form3->SaveDialog1->exec();

    ShootTrackWindow(folder);
    ShootCompareWindow(folder);

    std::filesystem::remove_all(folder);
    Application->Terminate();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    // The recent workspaces' list of the sample goes to a folder of its own.
    QTemporaryDir configuration;
    qputenv("XDG_CONFIG_HOME", configuration.path().toUtf8());
    GuardedApplication application(argc, argv);
    g_folder = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QDir().mkpath(g_folder);
    QTimer::singleShot(0, ShootEverything);
    std::ignore = StartUp();
    return g_failures == 0 ? 0 : 1;
}
