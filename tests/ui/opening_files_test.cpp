// Files that reach the main window from outside: the command line of the
// program and files dragged onto the window, with real drag events delivered
// through the window as the window system delivers them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/program_windows.h"
#include "ui/start_arguments.h"
#include "ui/startup.h"

using quarnel::testing::Activate;
using quarnel::testing::ProgramWindows;
using quarnel::testing::TempDir;

namespace {

// Converts UTF-8 test data to a QString, so the Japanese names in the tables must be written as
// UTF-8.
QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// ---- the command line -------------------------------------------------------

struct ArgumentsCase {
    const char* name;
    std::vector<const char*> args;  // after the program's name
    // The paths parsing must keep, in their order and exactly as typed; empty when parsing ends
    // the program.
    std::vector<const char*> files;
    int exitStatus;  // -1: the windows open
    // Expected standard output; only its start is compared, so kUsageStart is enough to stand for
    // the whole help.
    const char* output;
    // Expected standard error, compared whole.
    const char* error;
};

// The first line of the help, the part of it that the tests compare.
constexpr const char* kUsageStart = "usage: quarnel [FILE_A [FILE_B]]\n";

TEST(StartArguments, FilesOptionsAndTheirRefusals)
{
    // Each case is traced through one parse. For example, "ExtraFilesAreNamedNotOpened" gives a,
    // b, c and "d e": files a and b are kept, c and 'd e' are named quoted on standard error, and
    // the windows still open (-1). In "HelpWinsOverAMistake", --bogus before --help still yields
    // status 0 and the usage with no error.
    const ArgumentsCase cases[] = {
        {"Nothing", {}, {}, -1, "", ""},
        {"FileAOnly", {"a.bin"}, {"a.bin"}, -1, "", ""},
        {"RelativeAndAbsoluteAsTyped",
         {"../x/./a.bin", "/tmp//b.bin"},
         {"../x/./a.bin", "/tmp//b.bin"},
         -1,
         "",
         ""},
        {"JapaneseAndBlanks", {"データ 1.bin", " b "}, {"データ 1.bin", " b "}, -1, "", ""},
        {"ExtraFilesAreNamedNotOpened",
         {"a", "b", "c", "d e"},
         {"a", "b"},
         -1,
         "",
         "quarnel: only two files are compared; not opened: 'c' 'd e'\n"},
        {"DashIsAFile", {"-", "b"}, {"-", "b"}, -1, "", ""},
        {"DoubleDashEndsOptions", {"--", "-x", "--help"}, {"-x", "--help"}, -1, "", ""},
        {"UnknownOption",
         {"a", "--bogus", "b"},
         {},
         2,
         "",
         "quarnel: unknown option: --bogus\nTry 'quarnel --help'.\n"},
        {"UnknownShortOption", {"-x"}, {}, 2, "", "quarnel: unknown option: -x\nTry 'quarnel --help'.\n"},
        {"Help", {"--help"}, {}, 0, kUsageStart, ""},
        {"ShortHelpAmongFiles", {"a", "-h", "b"}, {}, 0, kUsageStart, ""},
        {"HelpWinsOverAMistake", {"--bogus", "--help"}, {}, 0, kUsageStart, ""},
    };
    for (const ArgumentsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // argv starts with the program's name, as main receives it; the vector outlives the parse,
        // which reads its storage through data().
        std::vector<const char*> argv{"quarnel"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const StartArguments parsed = ParseStartArguments(static_cast<int>(argv.size()), argv.data());

        QStringList files;
        for (const char* file : c.files) files << Q(file);
        EXPECT_EQ(parsed.files, files);
        // value_or(-1) turns "no exit status" into the table's -1, meaning the windows open.
        EXPECT_EQ(parsed.exitStatus.value_or(-1), c.exitStatus);
        // The help is long: its first line tells it apart.
        EXPECT_EQ(parsed.output.substr(0, std::string(c.output).size()), c.output);
        // A prefix check against an empty expectation always passes (substr(0, 0) is ""), so this
        // line catches help printed where none is expected.
        EXPECT_EQ(parsed.output.empty(), std::string(c.output).empty());
        EXPECT_EQ(parsed.error, c.error);
    }
}

// Runs `whileRunning` once start-up's message loop runs; a watchdog ends the
// loop should the test not close the main window itself.
bool RunWhileLooping(const std::function<int()>& startUp, const std::function<void()>& whileRunning)
{
    bool watchdogFired = false;
    // Queued before startUp is called, so it fires only once startUp's own message loop processes
    // events.
    QTimer::singleShot(0, whileRunning);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If the test never closes the main window, the watchdog ends the loop through Application,
    // when there is one, and records that it had to.
    QObject::connect(&watchdog, &QTimer::timeout, [&watchdogFired] {
        watchdogFired = true;
        if (Application) Application->Terminate();
    });
    watchdog.start(15000);
    // startUp must return 0 whichever way its loop ended.
    EXPECT_EQ(startUp(), 0);
    // True only when the test's own actions ended the loop, before the 15 second watchdog.
    return !watchdogFired;
}

TEST(StartArguments, TheWindowOpensWithTheFilesInThePathFieldsAndSearchesNothing)
{
    const struct {
        const char* name;
        QStringList files;
        QString fileA, fileB;
    } cases[] = {
        {"None", {}, {}, {}},
        {"FileA", {QStringLiteral("only.bin")}, QStringLiteral("only.bin"), {}},
        {"Both",
         {QStringLiteral("../a.bin"), QStringLiteral("データ.bin")},
         QStringLiteral("../a.bin"),
         QStringLiteral("データ.bin")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString fileA, fileB;
        // Both start opposite to what the checks expect, so a whileRunning that never ran fails
        // the test instead of passing it.
        bool resultsShown = true;
        std::uint64_t reportLines = 1;
        const bool ended = RunWhileLooping([&] { return StartUpWithFiles(c.files); },
                                           [&] {
                                               fileA = Form1->Edit1->text();
                                               fileB = Form1->Edit2->text();
                                               resultsShown = Form3->isVisible();
                                               reportLines = quarnel::SearchReport().LineCount();
                                               // Closing the main window's platform window, as a
                                               // user's close does, is what ends start-up's loop.
                                               Form1->windowHandle()->close();
                                           });
        EXPECT_TRUE(ended) << "the main window did not close";
        EXPECT_EQ(fileA, c.fileA);
        EXPECT_EQ(fileB, c.fileB);
        EXPECT_FALSE(resultsShown);
        // No report lines means no search ran at start-up.
        EXPECT_EQ(reportLines, 0u);
    }
}

struct ProgramRun {
    // Stays -1 when the program did not end in time or did not exit normally.
    int exitCode = -1;
    QString output, error;
};

ProgramRun RunProgram(const QStringList& args, const QProcessEnvironment& environment)
{
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUARNEL_PROGRAM), args);
    ProgramRun run;
    // After 30 seconds the process is killed and waited for, so QProcess is not left running, and
    // the run comes back with exit code -1.
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
        ADD_FAILURE() << "the program did not end";
        return run;
    }
    // A crash has no meaningful exit code, so it is recorded as -1.
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.output = QString::fromUtf8(program.readAllStandardOutput());
    run.error = QString::fromUtf8(program.readAllStandardError());
    return run;
}

TEST(StartArguments, TheProgramAnswersHelpWithoutADisplay)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With every display variable removed there is no window system to reach, so the test passes
    // only if --help is answered without one.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(Q(name));
    const ProgramRun run = RunProgram({QStringLiteral("--help")}, environment);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.startsWith(Q(kUsageStart))) << run.output.toStdString();
    EXPECT_EQ(run.error, QString());
}

TEST(StartArguments, TheProgramRefusesAnUnknownOptionOnceQtHasTakenItsOwn)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed so that "-platform offscreen" on the command line is what picks the platform; Qt
    // takes that pair, and the parser must see only a.bin and --bogus.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const ProgramRun run = RunProgram({QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                       QStringLiteral("a.bin"), QStringLiteral("--bogus")},
                                      environment);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output, QString());
    EXPECT_TRUE(run.error.contains(QStringLiteral("quarnel: unknown option: --bogus\n")))
        << run.error.toStdString();
    EXPECT_FALSE(run.error.contains(QStringLiteral("-platform"))) << "Qt's own option was not taken out";
}

TEST(StartArguments, QtLeavesTheFilesAfterDoubleDashAlone)
{
    // Three files after "--", two of them named like Qt's options: the third
    // is named on standard error only if the program saw all three. Its
    // window then stays open, so the test ends it.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(environment);
    // waitForReadyRead then wakes on standard error, where the expected message is written.
    program.setReadChannel(QProcess::StandardError);
    program.start(QStringLiteral(QUARNEL_PROGRAM),
                  {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--"),
                   QStringLiteral("-reverse"), QStringLiteral("-style"), QStringLiteral("c.bin")});
    ASSERT_TRUE(program.waitForStarted());
    const QString expected = QStringLiteral("quarnel: only two files are compared; not opened: 'c.bin'\n");
    QString error;
    QElapsedTimer waited;
    waited.start();
    // Reads until the message appears, the program ends, or 10 seconds pass, in waits of 500 ms;
    // the text is accumulated because it may arrive in pieces.
    while (!error.contains(expected) && program.state() == QProcess::Running && waited.elapsed() < 10000) {
        program.waitForReadyRead(500);
        error += QString::fromUtf8(program.readAllStandardError());
    }
    // Taken before kill, which would end the program either way.
    const bool stillRunning = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished();
    EXPECT_TRUE(error.contains(expected)) << error.toStdString();
    EXPECT_TRUE(stillRunning) << "the program ended instead of opening its window";
}

// ---- drops ------------------------------------------------------------------

// What a drag told its source, and whether the drop was taken.
struct DragOutcome {
    // Whether the enter event was accepted; moved and dropped record the same for the move and the
    // drop.
    bool entered = false;
    bool moved = false;
    // The move event's drop action, i.e. what the source would be told to do.
    Qt::DropAction action = Qt::IgnoreAction;
    bool dropped = false;
};

// Drags `data` onto the centre of `over` and lets go, sending the events to
// the main window's platform window: Qt finds the control that takes the
// drag there, as it does for a drag from another program. The drop is sent
// even after a refusal, so that a refused drop is seen to change nothing.
DragOutcome DragAndDrop(QWidget* over, const QMimeData& data, Qt::DropActions offered)
{
    // Events go to Form1's QWindow rather than to a widget, so Qt's own routing picks the control
    // under the point.
    QWindow* window = Form1->windowHandle();
    // The point in Form1's coordinates, which are those of its platform window.
    const QPoint at = over->mapTo(Form1, over->rect().center());
    DragOutcome outcome;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    outcome.entered = enter.isAccepted();
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    outcome.moved = move.isAccepted();
    outcome.action = move.dropAction();
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    outcome.dropped = drop.isAccepted();
    return outcome;
}

// A file manager's drag: the files as URLs, and their paths as plain text
// beside them, which a line edit would insert if it saw the drag.
std::unique_ptr<QMimeData> FileDrag(const QList<QUrl>& urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    QStringList paths;
    // The text holds each URL's string form, not a local path, so a field that took the text would
    // hold something other than Path(name).
    for (const QUrl& url : urls) paths << url.toString();
    data->setText(paths.join(QLatin1Char('\n')));
    return data;
}

class FileDropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The windows must exist before Form1 can be activated and its fields set.
        m_windows = std::make_unique<ProgramWindows>();
        Activate(Form1);
        // Known old values let the checks tell an untouched field from a changed one.
        Form1->Edit1->setText(kOldA);
        Form1->Edit2->setText(kOldB);
    }
    // The windows go at the end of each test, before the fixture and its folder are destroyed.
    void TearDown() override { m_windows.reset(); }

    // "@name" is a file of that name in the test's folder ("@" alone: the
    // folder itself); anything else is a URL as written.
    QUrl Item(const std::string& item) const
    {
        if (item.empty() || item.front() != '@') return QUrl(Q(item));
        const std::string name = item.substr(1);
        // "@a.bin" writes a.bin with the content "x" and uses the returned path; "@" gives the
        // folder itself. A repeated name, as in "TheSameFileTwice", is written again.
        const std::string path = name.empty() ? m_dir.Path().string() : m_dir.Write(name, "x");
        return QUrl::fromLocalFile(Q(path));
    }
    // The text a path field should hold after taking the file `name` from the test's folder.
    QString Path(const std::string& name) const { return Q(m_dir.File(name)); }

    const QString kOldA = QStringLiteral("old A");
    const QString kOldB = QStringLiteral("old B");
    std::unique_ptr<ProgramWindows> m_windows;
    TempDir m_dir;
};

TEST_F(FileDropTest, FilesGoWhereTheyAreDroppedOrAreRefused)
{
    struct DropCase {
        const char* name;
        const char* over;  // the designer name of the control under the pointer
        std::vector<std::string> items;
        Qt::DropActions offered;
        Qt::DropAction action;  // told to the source; IgnoreAction: refused
        const char* fileA;      // the field afterwards, a file of the folder; null: unchanged
        const char* fileB;
    };
    // Offered when a move is allowed too; the expected action is then still Copy, so a dropped
    // file is never moved.
    const Qt::DropActions copyOrMove = Qt::CopyAction | Qt::MoveAction;
    // One local file goes into the path field under the pointer and is refused anywhere else. Two
    // go into A and B in their order wherever they are dropped: "TwoFilesOnFileBInTheirOrder"
    // gives A b.bin and B a.bin. Three files, a remote URL, a folder, or only a move being offered
    // are all refused.
    const DropCase cases[] = {
        {"OneFileOnFileA", "Edit1", {"@a.bin"}, Qt::CopyAction, Qt::CopyAction, "a.bin", nullptr},
        {"OneFileOnFileBNeverMoved",
         "Edit2",
         {"@データ 1.bin"},
         copyOrMove,
         Qt::CopyAction,
         nullptr,
         "データ 1.bin"},
        {"OneFileOfferedAsLink", "Edit2", {"@a.bin"}, Qt::LinkAction, Qt::LinkAction, nullptr, "a.bin"},
        {"TwoFilesOnFileBInTheirOrder",
         "Edit2",
         {"@b.bin", "@a.bin"},
         Qt::CopyAction,
         Qt::CopyAction,
         "b.bin",
         "a.bin"},
        {"TwoFilesOnALabel",
         "Label1",
         {"@a.bin", "@b.bin"},
         Qt::CopyAction,
         Qt::CopyAction,
         "a.bin",
         "b.bin"},
        {"TwoFilesOnAValueField",
         "Edit3",
         {"@a.bin", "@b.bin"},
         copyOrMove,
         Qt::CopyAction,
         "a.bin",
         "b.bin"},
        {"TwoFilesOnTheTargetSelector",
         "ComboBox1",
         {"@a.bin", "@b.bin"},
         Qt::CopyAction,
         Qt::CopyAction,
         "a.bin",
         "b.bin"},
        {"TwoFilesOnTheSearchButton",
         "Button3",
         {"@a.bin", "@b.bin"},
         Qt::CopyAction,
         Qt::CopyAction,
         "a.bin",
         "b.bin"},
        {"TheSameFileTwice",
         "GroupBox3",
         {"@a.bin", "@a.bin"},
         Qt::CopyAction,
         Qt::CopyAction,
         "a.bin",
         "a.bin"},
        {"OneFileOffAPathField", "Button3", {"@a.bin"}, Qt::CopyAction, Qt::IgnoreAction, nullptr, nullptr},
        {"OneFileOnAValueField", "Edit3", {"@a.bin"}, Qt::CopyAction, Qt::IgnoreAction, nullptr, nullptr},
        {"ThreeFiles",
         "Edit1",
         {"@a.bin", "@b.bin", "@c.bin"},
         Qt::CopyAction,
         Qt::IgnoreAction,
         nullptr,
         nullptr},
        {"ARemoteFile",
         "Edit1",
         {"https://example.org/a.bin"},
         Qt::CopyAction,
         Qt::IgnoreAction,
         nullptr,
         nullptr},
        {"ALocalAndARemoteFile",
         "Edit2",
         {"@a.bin", "sftp://host/b.bin"},
         Qt::CopyAction,
         Qt::IgnoreAction,
         nullptr,
         nullptr},
        {"AFolder", "Edit1", {"@"}, Qt::CopyAction, Qt::IgnoreAction, nullptr, nullptr},
        {"AFolderBesideAFile", "Label2", {"@a.bin", "@"}, Qt::CopyAction, Qt::IgnoreAction, nullptr, nullptr},
        {"OnlyAMoveOffered", "Edit1", {"@a.bin"}, Qt::MoveAction, Qt::IgnoreAction, nullptr, nullptr},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, since an earlier case may have filled them.
        Form1->Edit1->setText(kOldA);
        Form1->Edit2->setText(kOldB);
        // Found by object name; a missing control ends the whole test, not just this case.
        auto* over = Form1->findChild<QWidget*>(QString::fromLatin1(c.over));
        ASSERT_NE(over, nullptr);
        QList<QUrl> urls;
        // Files are written into the one folder that all cases share.
        for (const std::string& item : c.items) urls << Item(item);

        // The temporary from FileDrag lives until the end of this statement, so the data stays
        // valid for all three events.
        const DragOutcome outcome = DragAndDrop(over, *FileDrag(urls), c.offered);

        // The enter, the move and the drop must all be accepted, or none of them.
        const bool taken = c.action != Qt::IgnoreAction;
        EXPECT_EQ(outcome.entered, taken);
        EXPECT_EQ(outcome.moved, taken);
        EXPECT_EQ(outcome.dropped, taken);
        // The told action is only compared when the drag was taken.
        if (taken) {
            EXPECT_EQ(outcome.action, c.action);
        }
        // Compared as std::string so that a failure prints both texts readably.
        EXPECT_EQ(Form1->Edit1->text().toStdString(), (c.fileA ? Path(c.fileA) : kOldA).toStdString());
        EXPECT_EQ(Form1->Edit2->text().toStdString(), (c.fileB ? Path(c.fileB) : kOldB).toStdString());
        // Nothing else took the drop's text, and nothing was searched.
        for (QLineEdit* field : {Form1->Edit3, Form1->Edit4, Form1->Edit5, Form1->Edit6})
            EXPECT_EQ(field->text(), QStringLiteral("0")) << field->objectName().toStdString();
        // The target selector still shows its starting text.
        EXPECT_EQ(Form1->ComboBox1->currentText(), QStringLiteral("ﾌｧｲﾙＡ"));
        // The results window stayed hidden.
        EXPECT_FALSE(Form3->isVisible());
        EXPECT_EQ(quarnel::SearchReport().LineCount(), 0u);
    }
}

TEST_F(FileDropTest, ADroppedPathIsUndoneLikeAPaste)
{
    const DragOutcome outcome = DragAndDrop(Form1->Edit1, *FileDrag({Item("@a.bin")}), Qt::CopyAction);
    ASSERT_TRUE(outcome.dropped);
    // The field now holds the file's local path, not the URL text.
    ASSERT_EQ(Form1->Edit1->text(), Path("a.bin"));
    // The shortcut reaches the field only while it has focus.
    Form1->Edit1->setFocus();
    QTest::keyClick(Form1->Edit1, Qt::Key_Z, Qt::ControlModifier);
    // One Ctrl+Z brings back the text from before the drop, so the drop went in as a single
    // undoable edit.
    EXPECT_EQ(Form1->Edit1->text(), kOldA);
}

TEST_F(FileDropTest, PlainTextStillGoesIntoALineEditAndNowhereElse)
{
    QMimeData text;
    text.setText(QStringLiteral("typed"));
    // Cleared so that afterwards the field holds only the dropped text.
    Form1->Edit1->clear();
    const DragOutcome onField = DragAndDrop(Form1->Edit1, text, Qt::CopyAction);
    EXPECT_TRUE(onField.dropped);
    EXPECT_EQ(Form1->Edit1->text(), QStringLiteral("typed"));

    // A button does not take plain text: the enter is refused, and neither path field changes.
    const DragOutcome onButton = DragAndDrop(Form1->Button3, text, Qt::CopyAction);
    EXPECT_FALSE(onButton.entered);
    EXPECT_FALSE(onButton.dropped);
    EXPECT_EQ(Form1->Edit1->text(), QStringLiteral("typed"));
    EXPECT_EQ(Form1->Edit2->text(), kOldB);
}

}  // namespace
