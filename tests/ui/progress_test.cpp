// Long searches from the main window: the progress dialog that shows past a
// moment, the three ways to stop a search from it, what a stopped search
// leaves, a failure told over the dialog, and closing the main window mid-search.
#include <gtest/gtest.h>

#include <qpa/qwindowsysteminterface.h>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "core/base/progress_tracker.h"
#include "tests/ui/program_windows.h"
#include "ui/startup.h"
#include "ui/track/track.h"
#include "ui/widgets/progress_dialog.h"
#include "ui/widgets/report_view.h"

using quarnel::testing::Activate;
using quarnel::testing::Click;
using quarnel::testing::ClickTab;
using quarnel::testing::MessageBoxCatcher;
using quarnel::testing::ProgramWindows;
using quarnel::testing::ReplaceText;
using quarnel::testing::TempDir;
using quarnel::testing::WhenModalOfClassShows;

namespace {

using SteadyClock = std::chrono::steady_clock;

// The file searched: a block of a MiB 256 times a value 'A' (65), 8192 in all.
constexpr std::uint64_t kFileMiB = 32;
constexpr std::uint64_t kAllMatches = kFileMiB * 256;
constexpr int kHeadingLines = 5;  // path, sentence, time, start marker, column header
// Each block of the slow searches below takes this long.
constexpr std::chrono::milliseconds kBlockTime{30};

std::string WriteSearchedFile(const TempDir& dir)
{
    std::string block(std::size_t{1} << 20, 'x');
    for (std::size_t i = 0; i < block.size(); i += 4096) block[i] = 'A';
    const std::string path = dir.File("big.bin");
    std::ofstream file(path, std::ios::binary);
    for (std::uint64_t i = 0; i < kFileMiB; ++i) file << block;
    return path;
}

// Makes the windows' searches slow while it lives: the default searcher's
// progress hook and the tracking window's take kBlockTime a block, then pass
// on to the tracker each window's progress runner watches. Counts the
// blocks, the test's clock: a search asked to stop while block k (counted
// from 1) runs, or once it has run, stops at block k or at the next one.
// Keeps when and at which block the search was first told to stop.
class SlowSearches final {
public:
    SlowSearches()
        : m_main(*this, Application->Progress()),
          m_track(*this, Form4->Search().Progress()),
          m_scope({.messages = &Application->SearchMessages(), .clock = &m_clock, .progress = &m_main})
    {
        Form4->Search().SetProgressHook(&m_track);
    }
    ~SlowSearches()
    {
        if (Form4) Form4->Search().SetProgressHook(nullptr);
    }
    SlowSearches(const SlowSearches&) = delete;
    SlowSearches& operator=(const SlowSearches&) = delete;

    [[nodiscard]] SteadyClock::time_point StoppedAt() const { return m_stoppedAt.load(); }
    // The blocks begun so far, and the one at which the search was told to
    // stop (0 while it has not been).
    [[nodiscard]] std::uint64_t Blocks() const { return m_blocks.load(); }
    [[nodiscard]] std::uint64_t StoppedAtBlock() const { return m_stoppedAtBlock.load(); }

private:
    class Hook final : public quarnel::SearchProgress {
    public:
        Hook(SlowSearches& owner, quarnel::ProgressTracker& tracker) : m_owner(owner), m_tracker(tracker) {}
        bool Continue(const quarnel::SearchProgressInfo& progress) override
        {
            const std::uint64_t block = ++m_owner.m_blocks;
            std::this_thread::sleep_for(kBlockTime);
            const bool goOn = m_tracker.Continue(progress);
            if (!goOn && m_owner.m_stoppedAtBlock.load() == 0) {
                m_owner.m_stoppedAtBlock = block;
                m_owner.m_stoppedAt = SteadyClock::now();
            }
            return goOn;
        }

    private:
        SlowSearches& m_owner;
        quarnel::ProgressTracker& m_tracker;
    };

    std::atomic<std::uint64_t> m_blocks{0};
    std::atomic<std::uint64_t> m_stoppedAtBlock{0};
    std::atomic<SteadyClock::time_point> m_stoppedAt{};
    Hook m_main;
    Hook m_track;
    quarnel::testing::FixedClock m_clock;
    quarnel::DefaultSearcherScope m_scope;
};

// Sets the main window up for a value search for 65 in `path`.
void PrepareValueSearch(const std::string& path)
{
    Activate(Form1);
    ClickTab(Form1->TabControl1, 0);
    Form1->Edit1->setText(QString::fromStdString(path));
    ReplaceText(Form1->Edit3, QStringLiteral("65"));
}

// What the dialog showed when it came up.
struct DialogSeen {
    bool shown = false;
    SteadyClock::time_point at;
    QString caption, action, done, speed, timeLeft, lines;
    int percent = -1;
    bool barBounded = false;
    bool inputKept = false;  // the main window took no typing while the dialog was up
    bool linesShown = false;
    std::uint64_t resultsLines = 0;  // what the results window showed meanwhile
    // Once asked to stop, before the search has ended.
    QString actionAfterStop;
    bool buttonEnabledAfterStop = true;
    bool stillUpAfterStop = false;
};

// What Memo1 shows, in lines.
std::uint64_t Memo1Lines()
{
    Form3->Memo1->SelectAll();
    return Form3->Memo1->Cursor().line + 1;
}

void Look(ProgressDialog& dialog, DialogSeen& seen)
{
    seen.shown = true;
    seen.at = SteadyClock::now();
    seen.caption = dialog.windowTitle();
    seen.action = dialog.Label1->text();
    seen.done = dialog.Label6->text();
    seen.speed = dialog.Label7->text();
    seen.timeLeft = dialog.Label8->text();
    seen.lines = dialog.Label9->text();
    seen.percent = dialog.ProgressBar1->value();
    seen.barBounded = dialog.ProgressBar1->maximum() == 100;
    const QString before = Form1->Edit3->text();
    QTest::keyClick(Form1->Edit3, Qt::Key_7);
    Click(Form1->Button3);
    seen.inputKept = Form1->Edit3->text() == before && dialog.isVisible();
    seen.linesShown = !dialog.Label9->isHidden();
    seen.resultsLines = Memo1Lines();
}

// The program's windows, and the file to search.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_windows = std::make_unique<ProgramWindows>();
        m_path = WriteSearchedFile(m_dir);
    }
    void TearDown() override { m_windows.reset(); }

    std::unique_ptr<ProgramWindows> m_windows;
    TempDir m_dir;
    std::string m_path;
};

TEST_F(ProgressTest, SlowSearchShowsTheDialogAndEachWayToStopItEndsItAtOnce)
{
    enum class Stop { Button, Escape, CloseBox };
    struct Case {
        const char* name;
        Stop stop;
    };
    const Case cases[] = {
        {"CancelButton", Stop::Button}, {"Escape", Stop::Escape}, {"CloseBox", Stop::CloseBox}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SlowSearches slow;
        PrepareValueSearch(m_path);
        MessageBoxCatcher messages;
        DialogSeen seen;
        std::uint64_t blocksAtStop = 0;
        WhenModalOfClassShows("ProgressDialog", [&](QWidget* modal) {
            auto& dialog = static_cast<ProgressDialog&>(*modal);
            Look(dialog, seen);
            switch (c.stop) {
            case Stop::Button: Click(dialog.Button1); break;
            case Stop::Escape: QTest::keyClick(&dialog, Qt::Key_Escape); break;
            case Stop::CloseBox: dialog.windowHandle()->close(); break;
            }
            blocksAtStop = slow.Blocks();
            // The dialog waits for the search to end, saying so.
            seen.actionAfterStop = dialog.Label1->text();
            seen.buttonEnabledAfterStop = dialog.Button1->isEnabled();
            seen.stillUpAfterStop = dialog.isVisible();
        });
        const SteadyClock::time_point clickedAt = SteadyClock::now();
        Click(Form1->Button3);

        ASSERT_TRUE(seen.shown);
        EXPECT_GE(seen.at - clickedAt, std::chrono::milliseconds(300)) << "the dialog came before 0.3 s";
        EXPECT_EQ(seen.caption, QStringLiteral("検索中"));
        EXPECT_EQ(seen.action, QStringLiteral("ﾌｧｲﾙを検索しています。"));
        EXPECT_TRUE(seen.inputKept);
        EXPECT_TRUE(seen.barBounded);
        EXPECT_GT(seen.percent, 0);
        EXPECT_LT(seen.percent, 100);
        EXPECT_TRUE(seen.done.endsWith(QStringLiteral(" / 32.0 MiB"))) << seen.done.toStdString();
        EXPECT_TRUE(seen.speed.endsWith(QStringLiteral(" MiB/秒"))) << seen.speed.toStdString();
        EXPECT_TRUE(seen.timeLeft.startsWith(QStringLiteral("約 "))) << seen.timeLeft.toStdString();
        EXPECT_TRUE(seen.linesShown);
        EXPECT_TRUE(seen.lines.endsWith(QStringLiteral(" 行"))) << seen.lines.toStdString();
        EXPECT_GT(seen.resultsLines, static_cast<std::uint64_t>(kHeadingLines))
            << "the results window did not take in the lines found so far";
        EXPECT_EQ(seen.actionAfterStop, QStringLiteral("中止しています..."));
        EXPECT_FALSE(seen.buttonEnabledAfterStop);
        EXPECT_TRUE(seen.stillUpAfterStop);

        // Stopped at the next block. (How long that takes is the benchmarks' to tell.)
        ASSERT_NE(slow.StoppedAtBlock(), 0u);
        EXPECT_LE(slow.StoppedAtBlock(), blocksAtStop + 1) << "the search went on past the next block";

        // The lines found stay, without the end marker or the closing empty line.
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, QStringLiteral("検索を中止しました。"));
        EXPECT_TRUE(messages.shown[0].appModal);
        const quarnel::Report& report = quarnel::SearchReport();
        ASSERT_GT(report.LineCount(), static_cast<std::uint64_t>(kHeadingLines));
        EXPECT_LT(report.LineCount(), kHeadingLines + kAllMatches);
        EXPECT_EQ(report.Line(kHeadingLines), "    0(0x0000)|   65(0x0041)");
        EXPECT_TRUE(report.Record(report.LineCount() - 1).has_value()) << report.Line(report.LineCount() - 1);
        EXPECT_TRUE(Form3->isVisible());
        EXPECT_EQ(Memo1Lines(), report.LineCount()) << "the results window does not show what was found";

        // The windows take input again.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        Activate(Form1);
        ReplaceText(Form1->Edit3, QStringLiteral("66"));
        EXPECT_EQ(Form1->Edit4->text(), QStringLiteral("42"));
    }
}

// The tracking window's search runs through the same runner: the dialog, a
// stop at once, the candidates found so far in its table, and the message.
TEST_F(ProgressTest, TheTrackingWindowsSearchShowsTheDialogAndStops)
{
    const SlowSearches slow;
    ShowTrackWindow();
    Activate(Form4);
    ReplaceText(Form4->Edit1, QString::fromStdString(m_path));
    QTest::keyClick(Form4->Edit1, Qt::Key_Return);
    ASSERT_EQ(Form4->StringGrid1->rowCount(), 1);
    MessageBoxCatcher messages;
    DialogSeen seen;
    std::uint64_t blocksAtStop = 0;
    WhenModalOfClassShows("ProgressDialog", [&](QWidget* modal) {
        auto& dialog = static_cast<ProgressDialog&>(*modal);
        Look(dialog, seen);
        Click(dialog.Button1);
        blocksAtStop = slow.Blocks();
    });
    Click(Form4->Button6);

    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.action, QStringLiteral("ｽﾅｯﾌﾟｼｮｯﾄを検索しています。"));
    EXPECT_TRUE(seen.inputKept);
    EXPECT_NE(slow.StoppedAtBlock(), 0u);
    EXPECT_LE(slow.StoppedAtBlock(), blocksAtStop + 1) << "the search went on past the next block";
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("検索を中止しました。"));
    EXPECT_TRUE(Form4->Label4->text().contains(QStringLiteral("（検索は途中で終わりました）")))
        << Form4->Label4->text().toStdString();
    EXPECT_GT(Form4->DrawGrid1->model()->rowCount(), 0) << "the candidates found so far are in the table";
}

// A file that ends early while the search reads it on its worker thread:
// the message comes up over the progress dialog, the search waits for it
// to be answered and ends there, without its end marker and with no word of
// a stop.
TEST_F(ProgressTest, ReadFailureOnTheWorkerIsToldOverTheDialog)
{
    const SlowSearches slow;
    PrepareValueSearch(m_path);
    MessageBoxCatcher messages;
    bool dialogUnderTheMessage = false;
    messages.whileShown = [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<ProgressDialog*>(window) && window->isVisible()) dialogUnderTheMessage = true;
        }
    };
    WhenModalOfClassShows("ProgressDialog",
                          [&](QWidget*) { std::filesystem::resize_file(m_path, std::uintmax_t{24} << 20); });
    Click(Form1->Button3);

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("ﾌｧｲﾙＡが読み込めません。"));
    EXPECT_TRUE(dialogUnderTheMessage);
    EXPECT_EQ(slow.StoppedAt(), SteadyClock::time_point{}) << "the search was stopped, not failed";
    const quarnel::Report& report = quarnel::SearchReport();
    ASSERT_GT(report.LineCount(), static_cast<std::uint64_t>(kHeadingLines));
    EXPECT_TRUE(report.Record(report.LineCount() - 1).has_value()) << report.Line(report.LineCount() - 1);
    EXPECT_EQ(Memo1Lines(), report.LineCount());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A search that ends within the delay looks as it always did: no dialog
// comes up, and the report is whole.
TEST_F(ProgressTest, FastSearchShowsNoDialog)
{
    struct ShowSpy : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<ProgressDialog*>(watched)) dialogShown = true;
            return false;
        }
        bool dialogShown = false;
    } spy;
    qApp->installEventFilter(&spy);
    PrepareValueSearch(m_path);
    MessageBoxCatcher messages;
    Click(Form1->Button3);
    qApp->removeEventFilter(&spy);

    EXPECT_FALSE(spy.dialogShown);
    EXPECT_TRUE(messages.shown.empty());
    const quarnel::Report& report = quarnel::SearchReport();
    ASSERT_EQ(report.LineCount(), kHeadingLines + kAllMatches + 2);
    EXPECT_EQ(report.Line(report.LineCount() - 2), "---------------\x8f\x49\x97\xb9---------------");
    EXPECT_EQ(report.Line(report.LineCount() - 1), "");
    EXPECT_EQ(Memo1Lines(), report.LineCount());
}

// Closing the main window while a search runs, before the dialog is up or
// under it, stops the search and ends the program with status 0, with no
// message. (Closing through the window's own close, which a modal dialog
// lets through; the frame's close box of a window under a modal dialog is
// held back by Qt.)
TEST(ProgressClose, ClosingTheMainWindowStopsTheSearchAndEndsTheProgram)
{
    struct Case {
        const char* name;
        bool underTheDialog;
        bool closeBox;  // closed as the desktop closes it, through its window
    };
    const Case cases[] = {{"BeforeTheDialog", false, false},
                          {"BeforeTheDialogByItsCloseBox", false, true},
                          {"UnderTheDialog", true, false},
                          {"UnderTheDialogByItsCloseBox", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = WriteSearchedFile(dir);
        std::optional<SlowSearches> slow;
        std::uint64_t stoppedAtBlock = 0;
        // The slow searcher goes before the application's, as scopes must.
        const QMetaObject::Connection ending = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] {
            if (slow) stoppedAtBlock = slow->StoppedAtBlock();
            slow.reset();
        });
        bool watchdogFired = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&watchdogFired] {
            watchdogFired = true;
            if (Application) Application->Terminate();
        });
        watchdog.start(15000);
        MessageBoxCatcher messages;
        bool dialogWasUp = false;
        std::uint64_t blocksAtClose = 0;
        const auto closeMainWindow = [&] {
            dialogWasUp = false;
            for (QWidget* window : QApplication::topLevelWidgets())
                dialogWasUp |= qobject_cast<ProgressDialog*>(window) != nullptr && window->isVisible();
            if (c.closeBox) {
                // As the desktop's window manager asks: Qt drops such a
                // close for a window blocked by a modal one.
                QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                    Form1->windowHandle());
            } else {
                Form1->close();
            }
            blocksAtClose = slow->Blocks();
        };
        QTimer::singleShot(0, [&] {
            slow.emplace();
            PrepareValueSearch(path);
            if (c.underTheDialog) {
                WhenModalOfClassShows("ProgressDialog", [&](QWidget*) { closeMainWindow(); });
            } else {
                QTimer::singleShot(100, closeMainWindow);
            }
            Click(Form1->Button3);
        });
        const int exitCode = StartUp();
        QObject::disconnect(ending);

        EXPECT_FALSE(watchdogFired) << "the program did not end";
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(dialogWasUp, c.underTheDialog);
        EXPECT_TRUE(messages.shown.empty());
        ASSERT_NE(stoppedAtBlock, 0u) << "the search was not stopped";
        EXPECT_LE(stoppedAtBlock, blocksAtClose + 1) << "the search went on past the next block";
        const quarnel::Report& report = quarnel::SearchReport();
        ASSERT_GT(report.LineCount(), 0u);
        EXPECT_LT(report.LineCount(), kHeadingLines + kAllMatches);
        EXPECT_NE(report.Line(report.LineCount() - 1), "");
        quarnel::ClearReport();
    }
}

// The tracking window's search, on a tracker of its own, stops too when the
// main window is closed under its dialog, and the program ends with status 0
// and no message.
TEST(ProgressClose, ClosingTheMainWindowStopsTheTrackingWindowsSearch)
{
    TempDir dir;
    const std::string path = WriteSearchedFile(dir);
    std::optional<SlowSearches> slow;
    std::uint64_t stoppedAtBlock = 0;
    const QMetaObject::Connection ending = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] {
        if (slow) stoppedAtBlock = slow->StoppedAtBlock();
        slow.reset();
    });
    bool watchdogFired = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&watchdogFired] {
        watchdogFired = true;
        if (Application) Application->Terminate();
    });
    watchdog.start(15000);
    MessageBoxCatcher messages;
    bool dialogWasUp = false;
    QTimer::singleShot(0, [&] {
        slow.emplace();
        ShowTrackWindow();
        Activate(Form4);
        ReplaceText(Form4->Edit1, QString::fromStdString(path));
        QTest::keyClick(Form4->Edit1, Qt::Key_Return);
        WhenModalOfClassShows("ProgressDialog", [&](QWidget* dialog) {
            dialogWasUp = dialog->isVisible();
            Form1->close();
        });
        Click(Form4->Button6);
    });
    const int exitCode = StartUp();
    QObject::disconnect(ending);

    EXPECT_FALSE(watchdogFired) << "the program did not end";
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(dialogWasUp);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_NE(stoppedAtBlock, 0u) << "the search was not stopped";
}

// The figures in the dialog's words.
TEST(ProgressTexts, FiguresReadAsTheDialogShowsThem)
{
    struct Bytes {
        std::uint64_t bytes;
        const char* text;
    };
    const Bytes bytes[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KiB"},
        {1536, "1.5 KiB"},
        {std::uint64_t{8} << 30, "8.0 GiB"},
        {(std::uint64_t{3} << 40) + (std::uint64_t{1} << 39), "3.5 TiB"},
    };
    for (const Bytes& b : bytes) EXPECT_EQ(ByteCountText(b.bytes), QString::fromUtf8(b.text)) << b.bytes;

    struct Time {
        double seconds;
        const char* text;
    };
    const Time times[] = {
        {0, "約 0 秒"},
        {0.2, "約 1 秒"},
        {59, "約 59 秒"},
        {59.5, "約 1 分 00 秒"},
        {125, "約 2 分 05 秒"},
        {3599, "約 59 分 59 秒"},
        {3600, "約 1 時間 00 分"},
        {7325, "約 2 時間 02 分"},
        {-1, "約 0 秒"},
    };
    for (const Time& t : times) EXPECT_EQ(TimeLeftText(t.seconds), QString::fromUtf8(t.text)) << t.seconds;

    EXPECT_EQ(LineCountText(0), QStringLiteral("0 行"));
    EXPECT_EQ(LineCountText(1234567), QStringLiteral("1,234,567 行"));
}

}  // namespace
