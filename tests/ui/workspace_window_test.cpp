// The tracking window's workspace through real events: a live file watched
// while a writer rewrites it, the snapshots given conditions and searched,
// the window closed and made anew as at the next start, the workspace opened
// again with the same candidates; and a snapshot changed meanwhile, marked,
// refused by the search until accepted.
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "core/workspace/snapshot_check.h"
#include "core/workspace/workspace.h"
#include "tests/ui/program_windows.h"
#include "ui/start_arguments.h"
#include "ui/startup.h"
#include "ui/track/recent_workspaces.h"
#include "ui/track/watch_dialog.h"

using namespace std::string_literals;
using quarnel::testing::Activate;
using quarnel::testing::Click;
using quarnel::testing::ProgramWindows;
using quarnel::testing::ReplaceText;
using quarnel::testing::TempDir;
using quarnel::testing::WhenModalShows;

namespace {

namespace fs = std::filesystem;

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

QPoint CellCentre(QAbstractItemView* view, int row, int column)
{
    return view->visualRect(view->model()->index(row, column)).center();
}

QStringList Candidates()
{
    const QAbstractItemModel* model = Form4->DrawGrid1->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList Conditions()
{
    QStringList conditions;
    for (int row = 0; row < Form4->StringGrid1->rowCount(); ++row)
        conditions << Form4->StringGrid1->item(row, TForm4::kConditionColumn)->text();
    return conditions;
}

class WorkspaceWindowTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void TearDown() override { m_windows.reset(); }

    // The program's windows as a start makes them, the tracking window shown.
    void Start()
    {
        m_windows.reset();
        m_windows = std::make_unique<ProgramWindows>();
        ShowTrackWindow();
        Activate(Form4);
    }

    // Opens the ﾌｧｲﾙ menu from the menu bar and clicks `item`.
    static void FileMenuItem(QAction* item)
    {
        if (!Form4->isActiveWindow()) Activate(Form4);
        Click(Form4->MainMenu1, Form4->MainMenu1->actionGeometry(Form4->F1->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([] { return Form4->F1->isVisible(); }));
        Click(Form4->F1, Form4->F1->actionGeometry(item).center());
    }

    // Types `path` into the file dialog that comes up and presses its button.
    static void ChooseInFileDialog(const std::string& path, QDialogButtonBox::StandardButton button)
    {
        WhenModalShows([path, button](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(Q(path));
            Click(dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(button));
        });
    }

    static void EditCondition(int row, const QString& text)
    {
        // Offscreen, a dialog that closed can stay the active window until
        // the user's click on the window.
        if (QApplication::activeWindow() != Form4) Activate(Form4);
        QAbstractItemView* grid = Form4->StringGrid1;
        const QPoint cell = CellCentre(grid, row, TForm4::kConditionColumn);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        // The editor the double-click opened: offscreen, a hidden dialog can
        // stay the application's active window, so the focus is not asked.
        QLineEdit* editor = nullptr;
        for (QLineEdit* open : grid->viewport()->findChildren<QLineEdit*>())
            if (open->isVisible()) editor = open;
        ASSERT_NE(editor, nullptr) << "no editor opened on the condition";
        ReplaceText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }

    // Replaces the live file as a program that saves by renaming does, and
    // waits (the test's limit: 20 s) for the window to list it.
    void Rewrite(const std::string& bytes, int snapshots)
    {
        fs::rename(m_dir.Write("game/save.new", bytes), m_dir.File("game/save.dat"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form4->StringGrid1->rowCount() == snapshots; }, 20000))
            << "snapshot " << snapshots << " was not taken";
    }

    std::unique_ptr<ProgramWindows> m_windows;
    TempDir m_dir;
};

TEST_F(WorkspaceWindowTest, WatchedSnapshotsAndTheirSearchComeBackWithTheWorkspace)
{
    fs::create_directories(m_dir.Path() / "game");
    const std::string workspace = m_dir.File("gold.quarnel");
    ChooseInFileDialog(workspace, QDialogButtonBox::Save);
    FileMenuItem(Form4->K8);
    ASSERT_EQ(Form4->WorkspacePath(), Q(workspace));
    ASSERT_TRUE(fs::exists(workspace));

    WhenModalShows([&](QWidget* modal) {
        ASSERT_EQ(modal, Form4->WatchDialog1);
        // The folder offered is the one beside the workspace.
        EXPECT_EQ(Form4->WatchDialog1->Edit2->text(), Q(m_dir.File("gold-snapshots")));
        ReplaceText(Form4->WatchDialog1->Edit1, Q(m_dir.File("game/save.dat")));
        ReplaceText(Form4->WatchDialog1->Edit3, QStringLiteral("40"));
        Click(Form4->WatchDialog1->Button3);
    });
    FileMenuItem(Form4->K9);
    ASSERT_TRUE(Form4->Watching());
    EXPECT_TRUE(Form4->K9->isChecked());

    Rewrite(std::string("GOLD\x05\x00\x00\x00GOLD\x05\x00\x00\x00", 16), 1);
    Rewrite(std::string("GOLD\x07\x00\x00\x00GOLD\x06\x00\x00\x00", 16), 2);
    Rewrite(std::string("GOLD\x09\x00\x00\x00GOLD\x06\x00\x00\x00", 16), 3);
    EXPECT_EQ(Form4->SnapshotPaths(), (QStringList{Q(m_dir.File("gold-snapshots/001-save.dat")),
                                                   Q(m_dir.File("gold-snapshots/002-save.dat")),
                                                   Q(m_dir.File("gold-snapshots/003-save.dat"))}));
    EXPECT_EQ(Form4->statusBar()->currentMessage(),
              QStringLiteral("ｽﾅｯﾌﾟｼｮｯﾄ3を取りました: ") + Q(m_dir.File("gold-snapshots/003-save.dat")));
    EXPECT_EQ(Conditions(), (QStringList{"*", "*", "*"}));

    EditCondition(0, QStringLiteral("=5"));
    EditCondition(1, QStringLiteral("+2"));
    EditCondition(2, QStringLiteral(">"));
    Click(Form4->Button6);
    const QStringList found = Candidates();
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0].startsWith(QStringLiteral("4(0x0004)|"))) << found[0].toStdString();

    // Closed, and made anew as the next start of the program makes it.
    FileMenuItem(Form4->KC1);
    Start();
    EXPECT_EQ(Form4->StringGrid1->rowCount(), 0);
    // The recent list is read from its file again, the workspace at its head.
    EXPECT_EQ(RecentWorkspaces().value(0), QFileInfo(Q(workspace)).absoluteFilePath());
    Form4->R1->popup(Form4->mapToGlobal(QPoint(0, 0)));  // fills itself as it opens
    ASSERT_FALSE(Form4->R1->actions().isEmpty());
    EXPECT_EQ(Form4->R1->actions().front()->text(),
              QStringLiteral("&1 ") + QDir::toNativeSeparators(QFileInfo(Q(workspace)).absoluteFilePath()));
    Form4->R1->hide();
    ChooseInFileDialog(workspace, QDialogButtonBox::Open);
    FileMenuItem(Form4->K6);
    EXPECT_EQ(Form4->WorkspacePath(), Q(workspace));
    EXPECT_EQ(Conditions(), (QStringList{"=5", "+2", ">"}));
    EXPECT_EQ(Form4->ShownNarrowing(), std::vector<std::uint64_t>{});
    // Watching goes on with the workspace.
    EXPECT_TRUE(Form4->Watching());
    Click(Form4->Button6);
    EXPECT_EQ(Candidates(), found);
}

TEST_F(WorkspaceWindowTest, ASnapshotThatChangedIsMarkedAndTheSearchWaitsUntilItIsAccepted)
{
    const std::string first = m_dir.Write("s1.bin", std::string("\x05\x00\x00\x00", 4));
    const std::string second = m_dir.Write("s2.bin", std::string("\x07\x00\x00\x00", 4));
    Form4->AddSnapshots({Q(first), Q(second)});
    const std::string workspace = m_dir.File("w.quarnel");
    ASSERT_TRUE(Form4->SaveWorkspaceAs(Q(workspace)));
    m_dir.Write("s2.bin", std::string("\x08\x00\x00\x00", 4));
    fs::remove(first);

    Start();
    ASSERT_TRUE(Form4->OpenWorkspace(Q(workspace)));
    const QTableWidgetItem* firstItem = Form4->StringGrid1->item(0, TForm4::kPathColumn);
    const QTableWidgetItem* secondItem = Form4->StringGrid1->item(1, TForm4::kPathColumn);
    EXPECT_TRUE(firstItem->toolTip().startsWith(QStringLiteral("ﾌｧｲﾙがありません")))
        << firstItem->toolTip().toStdString();
    EXPECT_TRUE(
        secondItem->toolTip().startsWith(QStringLiteral("変化しました (大きさは同じで内容が違います)")))
        << secondItem->toolTip().toStdString();

    QString told;
    WhenModalShows([&](QWidget* box) {
        told = qobject_cast<QMessageBox*>(box)->text();
        quarnel::testing::ClickButton(*qobject_cast<QMessageBox*>(box), QMessageBox::Ok);
    });
    Click(Form4->Button6);
    EXPECT_TRUE(told.startsWith(QStringLiteral("ﾌｧｲﾙ1はﾌｧｲﾙがありません"))) << told.toStdString();
    EXPECT_EQ(Form4->DrawGrid1->model()->rowCount(), 0);

    // The missing one removed, the changed one accepted as it is now.
    QTest::mouseClick(Form4->StringGrid1->viewport(), Qt::LeftButton, Qt::NoModifier,
                      CellCentre(Form4->StringGrid1, 0, TForm4::kPathColumn));
    Click(Form4->Button2);
    QTest::mouseClick(Form4->StringGrid1->viewport(), Qt::LeftButton, Qt::NoModifier,
                      CellCentre(Form4->StringGrid1, 0, TForm4::kPathColumn));
    FileMenuItem(Form4->K10);
    EXPECT_EQ(Form4->StringGrid1->item(0, TForm4::kPathColumn)->toolTip(), Q(second));
    EditCondition(0, QStringLiteral("=8"));
    Click(Form4->Button6);
    EXPECT_EQ(Form4->DrawGrid1->model()->rowCount(), 1);

    // Every change went to the workspace at once: reopened, it holds one snapshot, accepted.
    Start();
    ASSERT_TRUE(Form4->OpenWorkspace(Q(workspace)));
    EXPECT_EQ(Form4->SnapshotPaths(), QStringList{Q(second)});
    EXPECT_EQ(Conditions(), QStringList{"=8"});
    EXPECT_EQ(Form4->StringGrid1->item(0, TForm4::kPathColumn)->toolTip(), Q(second));
}

// `quarnel save.quarnel`: a workspace alone on the command line opens in the
// tracking window, in front of the main window, its path fields left empty;
// any other single file still goes to the main window's path field.
TEST(WorkspaceStartUp, AWorkspaceGivenAloneOpensInTheTrackingWindow)
{
    TempDir dir;
    quarnel::Workspace workspace;
    for (const auto& [name, condition] : {std::pair{"1.bin", "=5"}, std::pair{"2.bin", "+2"}}) {
        quarnel::WorkspaceSnapshot snapshot;
        snapshot.path = dir.Write(name, name[0] == '1' ? "\x05\x00\x00\x00"s : "\x07\x00\x00\x00"s);
        ASSERT_FALSE(quarnel::DescribeSnapshot(snapshot));
        snapshot.condition = condition;
        workspace.snapshots.push_back(snapshot);
    }
    const std::string path = dir.File("gold.QUARNEL");
    ASSERT_FALSE(quarnel::SaveWorkspace(workspace, path));

    const auto parse = [](std::vector<const char*> argv) {
        return ParseStartArguments(static_cast<int>(argv.size()), argv.data());
    };
    EXPECT_EQ(parse({"quarnel", "save.bin"}).workspace, QString());
    EXPECT_EQ(parse({"quarnel", "a.quarnel", "b.quarnel"}).workspace, QString()) << "two files are compared";
    const StartArguments arguments = parse({"quarnel", path.c_str()});
    ASSERT_EQ(arguments.workspace, Q(path));
    EXPECT_TRUE(arguments.files.isEmpty());

    bool trackShown = false;
    QString opened, field;
    QStringList conditions;
    // Opening checks the snapshots on the progress runner, in a loop of its
    // own: what is shown is looked at from the program's loop once it is done.
    QTimer look;
    bool lookedAt = false;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!Form4 || Form4->WorkspacePath().isEmpty() || lookedAt) return;
        lookedAt = true;
        trackShown = Form4->isVisible();
        opened = Form4->WorkspacePath();
        conditions = Conditions();
        field = Form1 ? Form1->Edit1->text() : QStringLiteral("no main window");
        Application->Terminate();
    });
    look.start(20);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (Application) Application->Terminate();
    });
    watchdog.start(15000);
    EXPECT_EQ(StartUpWithArguments(arguments), 0);
    ASSERT_TRUE(lookedAt) << "the workspace was not opened within 15 s";
    EXPECT_TRUE(trackShown);
    EXPECT_EQ(opened, Q(path));
    EXPECT_EQ(conditions, (QStringList{"=5", "+2"}));
    EXPECT_EQ(field, QString());
}

}  // namespace
