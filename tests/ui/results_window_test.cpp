// The results window: caption, menu, hiding, and saving the report through the
// real save dialog, including saves that fail part-way.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <variant>

#include "core/facade/search.h"
#include "core/io/results_file_writer.h"
#include "core/report/report.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_test_support.h"
#include "ui/app.h"
#include "ui/res.h"
#include "ui/termination_signals.h"
#include "ui/widgets/progress_dialog.h"
#include "ui/widgets/report_view.h"
#include "ui/widgets/save_dialog.h"

using quarnel::testing::Activate;
using quarnel::testing::Click;
using quarnel::testing::ClickButton;
using quarnel::testing::Describe;
using quarnel::testing::ReadFile;
using quarnel::testing::ShownBox;
using quarnel::testing::TempDir;
using quarnel::testing::WhenModalOfClassShows;
using quarnel::testing::WhenModalShows;

namespace {

// The results window is built once, as the program builds it; each test
// starts with it hidden and the report empty.
class ResultsWindow : public ::testing::Test {
protected:
    // Runs once for the whole suite, before any test. The application must be initialized before
    // CreateForm builds windows, and the title is set first because the caption checks expect it
    // to read "Quarnel".
    static void SetUpTestSuite()
    {
        // Kept for every test of the suite and deleted only in TearDownTestSuite, so all tests
        // share one application and one results window.
        s_application = new TApplication;
        s_application->Initialize();
        s_application->SetTitle(QStringLiteral("Quarnel"));
        // The first window is the main window, whose closing ends the program:
        // a stand-in takes its place so the results window is not it.
        s_application->CreateForm(s_mainWindow);
        // Built after s_mainWindow. Every test drives this single global window, so anything a
        // test changes on it, such as its visibility or its dialog, carries over unless SetUp
        // resets it.
        s_application->CreateForm(Form3);
    }
    static void TearDownTestSuite()
    {
        // Deleting the application takes its windows down with it. The pointer is cleared so the
        // static never points at a freed object.
        delete s_application;
        s_application = nullptr;
    }
    void SetUp() override
    {
        // Each test can count lines from zero, whatever the test before it left in the shared
        // report.
        Report().Clear();
        Form3->hide();
    }

    // A reference to the process-wide search report, the same one Fill appends to. What the
    // window's menu items do to it shows up here.
    static quarnel::Report& Report() { return quarnel::SearchReport(); }

    static TApplication* s_application;
    static QWidget* s_mainWindow;
};

TApplication* ResultsWindow::s_application = nullptr;
QWidget* ResultsWindow::s_mainWindow = nullptr;

// Appends in the given order without clearing first. An empty start comes from SetUp or an
// explicit Clear.
void Fill(std::initializer_list<std::string_view> lines)
{
    for (std::string_view line : lines) quarnel::SearchReport().AppendLine(line);
}

// Goes through the path's native string. The tests use it to type paths into the dialog and to
// compare folders.
QString Q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// Finds the child by its object name, the one the widget-based QFileDialog gives its name field.
// Returns null when the dialog has no such child.
QLineEdit* FileNameEdit(QWidget* dialog)
{
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Same lookup for the filter list, under the object name "fileTypeCombo".
QComboBox* FileTypeCombo(QWidget* dialog)
{
    return dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
}

// Types `name` into the dialog's file name field and clicks its accept button.
void Accept(QWidget* dialog, const QString& name)
{
    QLineEdit* edit = FileNameEdit(dialog);
    ASSERT_NE(edit, nullptr);
    // Typing goes to the focused field of the active dialog, as the user's would.
    dialog->activateWindow();
    // Activation happens asynchronously, so this polls events until the dialog really is active.
    // Otherwise the key clicks below could land in another window.
    QTRY_COMPARE(QApplication::activeWindow(), dialog);
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    // Ctrl+A then Delete clears whatever name the dialog offered, such as the last name saved.
    // `name` then replaces that text instead of being added to it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    edit->insert(name);  // no keyClicks: the completer's popup would take the Return
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    QPushButton* save = buttons->button(QDialogButtonBox::Save);
    // A save-mode dialog shows Save. Open is the fallback, so a dialog in open mode can also be
    // accepted.
    if (!save) save = buttons->button(QDialogButtonBox::Open);
    ASSERT_NE(save, nullptr);
    Click(save);
}

// Cancel rejects the dialog. In these tests SaveResults() then returns 1 and writes nothing.
void Cancel(QWidget* dialog)
{
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    Click(buttons->button(QDialogButtonBox::Cancel));
}

// Keeps what a message box said and dismisses it with `answer`.
void AnswerBox(QWidget* modal, ShownBox& shown, int answer)
{
    // qobject_cast yields null for any other widget class. The assertion then names the class that
    // showed up instead.
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr) << "expected a message box, got " << modal->metaObject()->className();
    // The box's caption, text and buttons are copied before the click, because the tests read
    // `shown` after the box has been dismissed.
    shown = Describe(*box);
    // `answer` is a QMessageBox standard button such as Yes, No or Ok.
    ClickButton(*box, answer);
}

// Writes of more than `bytes` bytes fail with EFBIG while it lives, instead of
// killing the process with SIGXFSZ.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit is lowered, so a write past `bytes` fails with EFBIG
    // rather than ending the process. Only the soft limit changes and the hard limit stays as it
    // was, which lets the destructor raise the limit back. With 4096, any write that would grow a
    // file past 4096 bytes fails.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    // The limit is restored before the handler. There is then no moment when the low limit is
    // still in force while SIGXFSZ already has its default action again.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // Copying is disabled because each copy would restore the old limit and handler on its own
    // destruction.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    // The soft and hard limits in force before the constructor ran.
    rlimit m_old{};
    // The disposition std::signal returned for SIGXFSZ, put back by the destructor.
    void (*m_oldHandler)(int) = nullptr;
};

}  // namespace

// The caption is the application title followed by " -結果-". Showing the window must not touch the
// report's lines.
TEST_F(ResultsWindow, ShowResultsWindowCaptionsShowsAndKeepsTheReport)
{
    Fill({"line"});
    ShowResultsWindow();
    EXPECT_TRUE(Form3->isVisible());
    EXPECT_EQ(Form3->windowTitle(), QStringLiteral("Quarnel -結果-"));
    // Activation is asynchronous, so the test waits for it instead of checking at once.
    EXPECT_TRUE(QTest::qWaitForWindowActive(Form3));
    EXPECT_EQ(Report().LineCount(), 1u);

    // The caption follows the application title at every call.
    s_application->SetTitle(QStringLiteral("Other"));
    ShowResultsWindow();
    EXPECT_EQ(Form3->windowTitle(), QStringLiteral("Other -結果-"));
    // The title goes back to "Quarnel" because the application is shared with the tests that
    // follow.
    s_application->SetTitle(QStringLiteral("Quarnel"));
}

// QFontInfo reports the font actually resolved, not the one requested. These checks therefore fail
// where the IPA fonts are missing and a fallback is used.
TEST_F(ResultsWindow, FormHasItsDesignedSizeFontsAndMemo)
{
    ShowResultsWindow();
    EXPECT_EQ(Form3->Memo1->size(), QSize(377, 190));
    EXPECT_EQ(Form3->centralWidget(), Form3->Memo1);
    EXPECT_EQ(QFontInfo(Form3->font()).family(), QStringLiteral("IPAPGothic"));
    EXPECT_EQ(QFontInfo(Form3->Memo1->font()).family(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(QFontInfo(Form3->Memo1->font()).pixelSize(), 12);
    EXPECT_EQ(Form3->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(Form3->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(ResultsWindow, MenuHoldsItsItemsInOrder)
{
    // One row per entry of the file menu, in order. An empty caption marks the separator.
    struct Item {
        const char* name;
        QString caption;
        QKeySequence shortcut;
    };
    const Item items[] = {
        {"K1", QStringLiteral("結果を保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"K2", QStringLiteral("結果を破棄(&C)"), QKeySequence()},
        {"N1", QString(), QKeySequence()},
        {"KC1", QStringLiteral("閉じる(&Q)"), QKeySequence()},
        {"KD1", QStringLiteral("破棄して閉じる(&D)"), QKeySequence()},
    };
    const QList<QAction*> menus = Form3->MainMenu1->actions();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("ﾌｧｲﾙ(&F)"));
    const QList<QAction*> actions = Form3->F1->actions();
    // The count is asserted first so the indexed loop stays in range.
    ASSERT_EQ(static_cast<std::size_t>(actions.size()), std::size(items));
    for (std::size_t i = 0; i < std::size(items); ++i) {
        SCOPED_TRACE(items[i].name);
        EXPECT_EQ(actions[i]->objectName(), QString::fromLatin1(items[i].name));
        EXPECT_EQ(actions[i]->isSeparator(), items[i].caption.isEmpty());
        if (!actions[i]->isSeparator()) {
            EXPECT_EQ(actions[i]->text(), items[i].caption);
        }
        // An empty QKeySequence means no shortcut. Only the save item has one, Ctrl+S.
        EXPECT_EQ(actions[i]->shortcut(), items[i].shortcut);
    }
}

TEST_F(ResultsWindow, MenuItemsDiscardAndHideByTheirAccessKeys)
{
    struct Case {
        const char* name;
        Qt::Key key;
        bool emptied;
        bool hidden;
    };
    // Each key is the access key of an item's caption: C for (&C), Q for (&Q), D for (&D). Each
    // case also states whether the report ends up empty and whether the window ends up hidden.
    const Case cases[] = {
        {"DiscardKeepsTheWindowOpen", Qt::Key_C, true, false},
        {"CloseKeepsTheReport", Qt::Key_Q, false, true},
        {"DiscardAndClose", Qt::Key_D, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each round, because "CloseKeepsTheReport" leaves its two lines behind.
        Report().Clear();
        Fill({"first", "second"});
        ShowResultsWindow();
        // Key events only reach Form3 once it is the active window.
        Activate(Form3);
        // Alt+F opens the file menu; the item's access key picks it.
        QTest::keyClick(Form3, Qt::Key_F, Qt::AltModifier);
        // The popup opens asynchronously, so the test waits for it before typing the item's key.
        QTRY_VERIFY(Form3->F1->isVisible());
        QTest::keyClick(Form3->F1, c.key);
        // The menu closes once the item has run, so the checks below see its effect.
        QTRY_VERIFY(!Form3->F1->isVisible());
        EXPECT_EQ(Report().LineCount(), c.emptied ? 0u : 2u);
        EXPECT_EQ(Form3->isVisible(), !c.hidden);
    }
    // Shown again, the window holds the report as it was left.
    ShowResultsWindow();
    // The last case, DiscardAndClose, emptied the report. Showing the window again does not bring
    // the lines back.
    EXPECT_EQ(Report().LineCount(), 0u);
}

TEST_F(ResultsWindow, ClosingFromTheFrameHidesAndKeepsTheReport)
{
    Fill({"kept"});
    ShowResultsWindow();
    // Waits until the window is on screen so the close travels through the platform window, as a
    // click on the frame's close button would.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Form3));
    // Closing through the platform window, as the window frame does.
    Form3->windowHandle()->close();
    EXPECT_FALSE(Form3->isVisible());
    EXPECT_EQ(Report().LineCount(), 1u);
}

TEST_F(ResultsWindow, SavesEachLineAsItsBytesWithCrLf)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string bytes;
    };
    // Every line is written as its bytes plus CR LF, so the empty last line gives a lone "\r\n".
    // Text such as "%s%n" must come out literally. An empty report yields a zero-byte file.
    const Case cases[] = {
        {"Lines",
         {"abc", "100% \x8d\xcf\x82\xdd", "%s%n", ""},
         "abc\r\n100% \x8d\xcf\x82\xdd\r\n%s%n\r\n\r\n"},
        {"EmptyReport", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case, so each case's file stands alone.
        TempDir dir;
        // An older, longer file is replaced entirely.
        dir.Write("out.txt", std::string(500, 'x'));
        Report().Clear();
        for (const std::string& line : c.lines) Report().AppendLine(line);
        ShowResultsWindow();

        // Receives the overwrite question that accepting the dialog brings up.
        ShownBox question;
        // The handler runs when the next modal widget shows. The inner registration waits for the
        // modal after that one, the question, and is set up before Accept so it is in place when
        // the question opens.
        WhenModalShows([&](QWidget* dialog) {
            ASSERT_NE(qobject_cast<SaveDialog*>(dialog), nullptr);
            WhenModalShows([&](QWidget* box) { AnswerBox(box, question, QMessageBox::Yes); });
            Accept(dialog, Q(dir.Path() / "out"));  // ".txt" is added
        });
        // 0 means the report was saved.
        EXPECT_EQ(SaveResults(), 0);
        // The question names "out.txt", so ".txt" was added to the typed name before the existing
        // file was found.
        EXPECT_TRUE(question.text.contains(QStringLiteral("out.txt"))) << question.text.toStdString();
        EXPECT_EQ(ReadFile(dir.File("out.txt")), c.bytes);
        // No dialog or message box is left open after the save.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(ResultsWindow, CtrlSOpensTheDialogAndCancellingWritesNothing)
{
    TempDir dir;
    Fill({"line"});
    ShowResultsWindow();
    Activate(Form3);
    bool dialogShown = false;
    WhenModalShows([&](QWidget* dialog) {
        dialogShown = qobject_cast<SaveDialog*>(dialog) != nullptr;
        // A name is filled in, but the dialog is cancelled, so no file may appear under it.
        FileNameEdit(dialog)->setText(Q(dir.Path() / "never.txt"));
        Cancel(dialog);
    });
    QTest::keyClick(Form3, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(dialogShown);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "never.txt"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // no message either
    // The report is unchanged.
    EXPECT_EQ(Report().LineCount(), 1u);
}

TEST_F(ResultsWindow, DeclinedOverwriteLeavesTheFile)
{
    TempDir dir;
    const std::string target = dir.Write("keep.txt", "old\r\n");
    Fill({"new"});
    ShownBox question;
    WhenModalShows([&](QWidget* dialog) {
        // `dialog` is captured by value so the inner handler does not refer to the outer handler's
        // parameter.
        WhenModalShows([&, dialog](QWidget* box) {
            AnswerBox(box, question, QMessageBox::No);
            // Back in the dialog, which is still up.
            Cancel(dialog);
        });
        Accept(dialog, QString::fromStdString(target));
    });
    // 1 means nothing was saved. Answering No returns to the dialog, which the handler then
    // cancels.
    EXPECT_EQ(SaveResults(), 1);
    EXPECT_TRUE(question.text.contains(QStringLiteral("keep.txt")));
    // The old bytes are still there.
    EXPECT_EQ(ReadFile(target), "old\r\n");
}

TEST_F(ResultsWindow, DialogStartsOnTheFirstFilterWithTheLastNameEveryTime)
{
    TempDir dir;
    Fill({"line"});
    QStringList filters;
    QString firstStart;
    WhenModalShows([&](QWidget* dialog) {
        QComboBox* types = FileTypeCombo(dialog);
        ASSERT_NE(types, nullptr);
        // Collects the text of every filter, in its order.
        for (int i = 0; i < types->count(); ++i) filters << types->itemText(i);
        firstStart = types->currentText();
        // Choose the second filter with the keyboard, then save.
        types->setFocus();
        // Down moves from the first filter to the second, the all-files one.
        QTest::keyClick(types, Qt::Key_Down);
        EXPECT_EQ(types->currentIndex(), 1);
        // With the second filter chosen, "all.dat" is saved under exactly that name.
        Accept(dialog, Q(dir.Path() / "all.dat"));
    });
    ASSERT_EQ(SaveResults(), 0);
    // FilterIndex still holds 1 after the save, even though the next opening starts on filter 0.
    EXPECT_EQ(Form3->SaveDialog1->FilterIndex(), 1);
    EXPECT_EQ(ReadFile(dir.File("all.dat")), "line\r\n");

    QString secondStart;
    QString offeredName;
    QString offeredFolder;
    WhenModalShows([&](QWidget* dialog) {
        secondStart = FileTypeCombo(dialog)->currentText();
        offeredName = FileNameEdit(dialog)->text();
        // Treats the save dialog as a QFileDialog in order to read the folder it opened in.
        offeredFolder = static_cast<QFileDialog*>(dialog)->directory().absolutePath();
        Cancel(dialog);
    });
    EXPECT_EQ(SaveResults(), 1);

    EXPECT_EQ(filters, (QStringList{QStringLiteral("RESﾌｧｲﾙ(*.TXT)"), QStringLiteral("全ﾌｧｲﾙ(*.*)")}));
    EXPECT_EQ(firstStart, QStringLiteral("RESﾌｧｲﾙ(*.TXT)"));
    EXPECT_EQ(secondStart, QStringLiteral("RESﾌｧｲﾙ(*.TXT)"));
    EXPECT_EQ(offeredName, QStringLiteral("all.dat"));
    // Compared through canonicalFilePath, which resolves symbolic links in the temporary folder's
    // path.
    EXPECT_EQ(offeredFolder, QFileInfo(Q(dir.Path())).canonicalFilePath());
}

TEST_F(ResultsWindow, TxtFilterListsTxtFilesOfAnyCase)
{
    TempDir dir;
    // "*.TXT" must match the lower-case name as well as "OLD.TXT", while "data.bin" stays out.
    dir.Write("report.txt", "");
    dir.Write("OLD.TXT", "");
    dir.Write("data.bin", "");
    QStringList listed;
    WhenModalShows([&](QWidget* dialog) {
        auto* files = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(files, nullptr);
        static_cast<QFileDialog*>(dialog)->setDirectory(Q(dir.Path()));
        // The folder is read in the background.
        QTRY_COMPARE(files->model()->rowCount(files->rootIndex()), 2);
        for (int row = 0; row < 2; ++row)
            listed << files->model()->index(row, 0, files->rootIndex()).data().toString();
        Cancel(dialog);
    });
    EXPECT_EQ(SaveResults(), 1);
    // Sorted because the order the view lists files in is not under test.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("OLD.TXT"), QStringLiteral("report.txt")}));
}

TEST_F(ResultsWindow, DialogRefusesNamesThatCannotBeWritten)
{
    namespace fs = std::filesystem;
    // Read and enter for everyone, write for no one: the folder can be listed and opened but
    // nothing can be created in it.
    constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    struct Case {
        const char* name;
        std::function<std::string(const TempDir&)> target;  // prepares the folder
        QString said;
    };
    const Case cases[] = {
        {"ReadOnlyFile",
         [](const TempDir& dir) {
             const std::string file = dir.Write("locked.txt", "old\r\n");
             fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return file;
         },
         QStringLiteral("読み取り専用")},
        {"ReadOnlyFolder",
         [](const TempDir& dir) {
             fs::create_directory(dir.Path() / "locked");
             fs::permissions(dir.Path() / "locked", kReadOnly);
             return (dir.Path() / "locked" / "new.txt").string();
         },
         QStringLiteral("読み取り専用")},
        {"MissingFolder", [](const TempDir& dir) { return (dir.Path() / "nowhere" / "new.txt").string(); },
         QStringLiteral("パスが存在しません")},
    };
    // Filled once. The report's contents do not matter here, since every case must write nothing.
    Fill({"new"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = c.target(dir);
        // The file's bytes before the attempt, or empty when there is no file.
        const std::string before = fs::exists(target) ? ReadFile(target) : std::string();
        ShownBox refusal;
        bool dialogStayed = false;
        WhenModalShows([&](QWidget* dialog) {
            WhenModalShows([&, dialog](QWidget* box) {
                AnswerBox(box, refusal, QMessageBox::Ok);
                // Lets the dialog handle the box closing before the test checks that it is still
                // shown.
                QApplication::processEvents();
                dialogStayed = dialog->isVisible();
                // Cancelling after the refusal is what makes SaveResults return 1.
                Cancel(dialog);
            });
            Accept(dialog, QString::fromStdString(target));
        });
        EXPECT_EQ(SaveResults(), 1);
        EXPECT_TRUE(refusal.text.contains(c.said)) << refusal.text.toStdString();
        EXPECT_TRUE(dialogStayed);
        // The target holds what it held before, or still does not exist.
        EXPECT_EQ(fs::exists(target) ? ReadFile(target) : std::string(), before);
        // Gives the owner full rights on the locked folder again before the TempDir is removed.
        if (fs::exists(dir.Path() / "locked")) fs::permissions(dir.Path() / "locked", fs::perms::owner_all);
    }
}

TEST_F(ResultsWindow, SaveThatFailsPartWayIsToldAndLeavesTheOldFile)
{
    struct Case {
        const char* name;
        bool fileSizeLimit;  // else the target is a link to the full device
    };
    const Case cases[] = {{"WriteFailsWithEfbig", true}, {"DeviceIsFull", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string target;
        if (c.fileSizeLimit) {
            target = dir.Write("old.txt", "old contents\r\n");
        } else {
            target = dir.File("full.txt");
            // Every write to /dev/full fails with ENOSPC, so the save fails however little it
            // writes.
            std::filesystem::create_symlink("/dev/full", target);
        }
        Report().Clear();
        // Each line is 36 characters plus CR LF, 38 bytes, so 2000 lines come to 76,000 bytes, far
        // past the 4096-byte limit.
        for (int i = 0; i < 2000; ++i) Report().AppendLine("a line long enough to pass the limit");

        ShownBox message;
        int result = -1;
        WhenModalShows([&](QWidget* dialog) {
            // The failure message only appears after Yes is answered, so its handler is registered
            // inside the question's handler, before the answer.
            WhenModalShows([&](QWidget* question) {
                ShownBox ignored;
                // The message about the failed save comes after the question.
                WhenModalShows([&](QWidget* box) { AnswerBox(box, message, QMessageBox::Ok); });
                AnswerBox(question, ignored, QMessageBox::Yes);
            });
            Accept(dialog, QString::fromStdString(target));
        });
        {
            // The limit holds only while SaveResults runs. The test's own reads and the TempDir
            // cleanup run without it.
            std::unique_ptr<FileSizeLimit> limit;
            if (c.fileSizeLimit) limit = std::make_unique<FileSizeLimit>(4096);
            result = SaveResults();
        }
        // 1 means the save did not succeed.
        EXPECT_EQ(result, 1);
        EXPECT_EQ(message.caption, QStringLiteral("エラー"));
        EXPECT_EQ(message.text, QStringLiteral("ﾌｧｲﾙが保存できません。"));
        EXPECT_TRUE(message.okOnly);
        if (c.fileSizeLimit) {
            EXPECT_EQ(ReadFile(target), "old contents\r\n");
            // Nothing half-written is left beside it.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                                    std::filesystem::directory_iterator()),
                      1);
        } else {
            // The link is still a link and was not replaced by a regular file.
            EXPECT_TRUE(std::filesystem::is_symlink(target));
        }
    }
}

// A save that runs a while shows the progress dialog; stopping it there
// leaves the old file's bytes and nothing beside it, and says so.
TEST_F(ResultsWindow, StoppedSaveLeavesTheOldFileAndSaysSo)
{
    TempDir dir;
    const std::string target = dir.Write("old.txt", "old contents\r\n");
    // About 750 MB of text, each MiB of it slowed down: writing it takes well
    // over the dialog's delay, however fast the disk.
    Report().AppendLine("heading");
    // A run of sixteen million matches in two columns, enough to keep the save going while the
    // dialog is stopped.
    Report().BeginMatchRun({.layout = quarnel::MatchLayout::TwoColumns});
    for (std::uint64_t offset = 0; offset < 16'000'000; ++offset) Report().AppendMatch(offset, 1, 2);
    // Delays the application's progress reports, and records the block it was at and where the
    // save stopped.
    quarnel::testing::SlowProgress slow(Application->Progress(), std::chrono::milliseconds(20));
    Application->SetProgressHook(&slow);
    // Unhooks the slow progress on every way out of the test, including a failed assertion.
    const auto unhook = qScopeGuard([] { Application->SetProgressHook(nullptr); });
    ShowResultsWindow();
    Activate(Form3);

    QString caption;
    QString done;
    // Starts true, so the check fails if the progress dialog's handler never ran.
    bool linesShown = true;
    std::uint64_t blocksAtStop = 0;
    ShownBox message;
    WhenModalShows([&](QWidget* dialog) {
        WhenModalShows([&](QWidget* question) {
            // Registered inside the question's handler because the progress dialog only comes
            // after Yes. It waits for a modal of that class.
            WhenModalOfClassShows("ProgressDialog", [&](QWidget* modal) {
                auto& progress = static_cast<ProgressDialog&>(*modal);
                caption = progress.windowTitle();
                done = progress.Label6->text();
                linesShown = !progress.Label9->isHidden();
                // The stop message follows the click on Button1, so its handler has to be in place
                // first.
                WhenModalShows([&](QWidget* box) { AnswerBox(box, message, QMessageBox::Ok); });
                Click(progress.Button1);
                // Read right after the click. The save must stop no more than one block after this
                // count.
                blocksAtStop = slow.Blocks();
            });
            ShownBox ignored;
            AnswerBox(question, ignored, QMessageBox::Yes);
        });
        Accept(dialog, QString::fromStdString(target));
    });
    // Saving is started by the shortcut, as a user would start it.
    QTest::keyClick(Form3, Qt::Key_S, Qt::ControlModifier);

    EXPECT_EQ(caption, QStringLiteral("保存中"));
    // The done figure is shown as done " / " total.
    EXPECT_TRUE(done.contains(QStringLiteral(" / "))) << done.toStdString();
    EXPECT_FALSE(linesShown) << "a save shows lines found";
    EXPECT_EQ(message.text, QStringLiteral("保存を中止しました。"));
    EXPECT_TRUE(message.okOnly);
    // Stopped at the next block (a MiB); how long that takes is for
    // quarnel-window-bench to tell.
    EXPECT_NE(slow.StoppedAtBlock(), 0u);
    EXPECT_LE(slow.StoppedAtBlock(), blocksAtStop + 1) << "the save went on past the next block";
    const std::string saved = ReadFile(target);
    // Compared with == so a failure prints only the size of what the file holds.
    EXPECT_TRUE(saved == "old contents\r\n") << "the old file holds " << saved.size() << " bytes now";
    // Only the old file is in the folder.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()),
        1);
    // No dialog or message box is left open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ResultsWindow, SelectionTooLargeToCopyIsToldInTheMessageBox)
{
    // One line more than the copy limit allows, even at one byte a line.
    Report().AppendLine("heading");
    // One column with a fixed 0x41. Every match appended below uses 0x41 too.
    Report().BeginMatchRun({.layout = quarnel::MatchLayout::OneColumn, .fixedA = 0x41});
    for (std::uint64_t offset = 0; offset < ReportView::kCopyLimitBytes; ++offset)
        Report().AppendMatch(offset, 0x41, 0);
    ShowResultsWindow();
    Activate(Form3);
    Form3->Memo1->setFocus();
    // Puts known text on the clipboard, so any copy that went through would replace it.
    QApplication::clipboard()->setText(QStringLiteral("before"));

    ShownBox message;
    WhenModalShows([&](QWidget* box) { AnswerBox(box, message, QMessageBox::Ok); });
    // Ctrl+A selects the whole report and Ctrl+C attempts the copy that must be refused.
    QTest::keyClick(Form3->Memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Form3->Memo1, Qt::Key_C, Qt::ControlModifier);

    EXPECT_EQ(message.caption, QStringLiteral("エラー"));
    EXPECT_EQ(message.text, QStringLiteral("選択範囲が大きすぎるため、コピーできません。"));
    // The clipboard still holds the text placed there before the copy.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
}

// A signal that ends the program in the middle of a save written to a named
// new file (where the file system cannot make one without a name): the new
// file goes with the program, the old report stays as it was, and the signal
// still ends the program as it would have.
TEST(TerminationSignals, AnInterruptedSaveLeavesNothingBesideTheOldFile)
{
    // Each signal is tried in a child process of its own.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        const std::string path = dir.Write("report.txt", "old report");
        // The signal ends the child, not the test. The child leaves only through _exit or the
        // signal, so the copied test state is never torn down there.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The handlers are in place before the writer begins.
            EndSavesCleanlyOnTerminationSignals();
            // A named temporary file, so a second entry appears in the folder while the write is
            // open. Begin returns a variant, and get_if gives null when it holds no writer.
            auto begun = quarnel::ResultsFileWriter::Begin(path, std::nullopt, quarnel::TemporaryFile::Named);
            auto* writer = std::get_if<quarnel::ResultsFileWriter>(&begun);
            // The exit codes 3, 4 and 5 tell the parent where the child went wrong: 3 when there
            // is no writer or Write returned true.
            if (!writer || writer->Write("new report, cut short")) ::_exit(3);
            // 2 entries: the old report and the named new file.
            if (std::distance(std::filesystem::directory_iterator(dir.Path()), {}) != 2) ::_exit(4);
            ::raise(signal);
            ::_exit(5);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must be ended by the signal. When it exited normally, its code is shown
        // instead.
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        // The child must die of the same signal it raised.
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(ReadFile(path), "old report");
        // Only the old report is left in the folder; the named new file is gone.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    }
}
