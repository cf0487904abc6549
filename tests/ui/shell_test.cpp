// The application shell: start-up order, captions and icon, closing, the
// message box and the exception dialog, with real windows and events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <stdexcept>

#include "tests/ui/ui_test_support.h"
#include "ui/app.h"
#include "ui/compare/compare.h"
#include "ui/exceptions.h"
#include "ui/main.h"
#include "ui/res.h"
#include "ui/startup.h"
#include "ui/track/track.h"
#include "ui/ver.h"
#include "ui/widgets/save_dialog.h"

using quarnel::testing::Activate;
using quarnel::testing::Click;
using quarnel::testing::ClickButton;
using quarnel::testing::Describe;
using quarnel::testing::ShownBox;
using quarnel::testing::WhenModalShows;

namespace {

// Runs `whileRunning` once the message loop runs. A watchdog closes the main
// window should the test not end the loop itself, and tells the test so.
struct LoopRun {
    int exitCode = -1;
    bool watchdogFired = false;
};

// startUp blocks for as long as the message loop runs. So whileRunning is queued on a zero-delay
// timer beforehand, and fires only once that loop is dispatching events. The watchdog is a stack
// object that captures run by reference. That is valid because both end when this frame returns,
// which is after startUp has come back.
LoopRun RunWhileLooping(const std::function<int()>& startUp, const std::function<void()>& whileRunning)
{
    LoopRun run;
    // This has to be queued before startUp is called, because nothing after that call runs until
    // the loop has already ended.
    QTimer::singleShot(0, whileRunning);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&run] {
        run.watchdogFired = true;
        // Application may be null if the program has not created it yet or has already destroyed
        // it; then the watchdog only records that it fired.
        if (Application) Application->Terminate();
    });
    // After 15000 ms, or 15 s, a hung test is closed rather than left blocking the whole test
    // binary.
    watchdog.start(15000);
    // The value stays at -1 only until startUp returns; whatever it returns replaces it.
    run.exitCode = startUp();
    return run;
}

// What a window saw of the window variables while it was being built.
struct Seen {
    // These hold the values of g_first, g_second and g_third at the moment of construction, as
    // untyped addresses, since they are only compared.
    const void* first = nullptr;
    const void* second = nullptr;
    const void* third = nullptr;
    const void* self = nullptr;
    QString title;
};

// The forward declaration lets the globals be declared before the class, so that its constructor
// can read all three of them.
class RecordingForm;
RecordingForm* g_first = nullptr;
RecordingForm* g_second = nullptr;
RecordingForm* g_third = nullptr;
// This is shared by several tests and gets one entry per RecordingForm built, so each test that
// reads it clears it first.
std::vector<Seen> g_seen;

class RecordingForm : public QWidget {
public:
    explicit RecordingForm(QWidget* parent) : QWidget(parent)
    {
        // This runs inside CreateForm. The test expects the window's own variable to equal this
        // already, and the later variables to be null.
        g_seen.push_back({g_first, g_second, g_third, this, Application->Title()});
    }
};

void CreateRecordingForms()
{
    // The creation order fixes the order of Application->Forms(), which the test checks against
    // the order the constructors ran in.
    Application->CreateForm(g_first);
    Application->CreateForm(g_second);
    Application->CreateForm(g_third);
}

}  // namespace

TEST(Shell, EachWindowVariableIsSetBeforeItsWindowIsBuiltAndTheTitleAfter)
{
    // Entries left by another test would shift the indices checked below.
    g_seen.clear();
    std::vector<QWidget*> forms;
    QString mainCaption;
    bool iconSet = false;
    const LoopRun run =
        RunWhileLooping([] { return RunApplication(CreateRecordingForms); },
                        [&] {
                            forms = Application->Forms();
                            mainCaption = g_first->windowTitle();
                            // QIcon copies share a cache key, so equal keys show the window
                            // carries the application's own icon, not merely some icon.
                            iconSet = g_first->windowIcon().cacheKey() == Application->Icon().cacheKey();
                            // Ending the loop here lets RunApplication return 0 well before the 15
                            // s watchdog.
                            Application->Terminate();
                        });

    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(g_seen.size(), 3u);
    // Each constructor found its own variable set and the later ones null.
    EXPECT_EQ(g_seen[0].first, g_seen[0].self);
    EXPECT_EQ(g_seen[0].second, nullptr);
    EXPECT_EQ(g_seen[0].third, nullptr);
    // By the time the second window was built, the first variable already pointed at the first
    // window.
    EXPECT_EQ(g_seen[1].first, g_seen[0].self);
    EXPECT_EQ(g_seen[1].second, g_seen[1].self);
    EXPECT_EQ(g_seen[1].third, nullptr);
    EXPECT_EQ(g_seen[2].third, g_seen[2].self);
    // The title is set only once the windows exist.
    for (const Seen& seen : g_seen) EXPECT_NE(seen.title, QStringLiteral("Quarnel"));

    ASSERT_EQ(forms.size(), 3u);
    EXPECT_EQ(forms[0], g_seen[0].self);
    EXPECT_EQ(forms[1], g_seen[1].self);
    EXPECT_EQ(forms[2], g_seen[2].self);
    EXPECT_EQ(mainCaption, QStringLiteral("Quarnel"));
    EXPECT_TRUE(iconSet);
    // The application object took its windows with it.
    EXPECT_EQ(g_first, nullptr);
    EXPECT_EQ(g_third, nullptr);
}

TEST(Shell, StartsWithTheMainWindowAloneShownAndCaptionedWithTheTitle)
{
    QWidget* first = nullptr;
    QWidget* second = nullptr;
    QWidget* third = nullptr;
    QWidget* fourth = nullptr;
    QWidget* fifth = nullptr;
    std::vector<QWidget*> forms;
    QString caption;
    QString platformCaption;
    bool mainVisible = false;
    bool othersHidden = false;
    QString title;
    const LoopRun run = RunWhileLooping(StartUp, [&] {
        first = Form1;
        second = Form2;
        third = Form3;
        fourth = Form4;
        fifth = Form5;
        forms = Application->Forms();
        caption = Form1->windowTitle();
        // windowHandle() is null until a native window exists, so the guard yields an empty
        // caption instead of a crash.
        platformCaption = Form1->windowHandle() ? Form1->windowHandle()->title() : QString();
        mainVisible = Form1->isVisible();
        othersHidden =
            !Form2->isVisible() && !Form3->isVisible() && !Form4->isVisible() && !Form5->isVisible();
        title = Application->Title();
        // The loop is ended through the window system's close of the main window, not by
        // Terminate. watchdogFired being false proves that this close alone stopped the program.
        Form1->windowHandle()->close();
    });

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.watchdogFired);
    EXPECT_EQ(forms, (std::vector<QWidget*>{first, second, third, fourth, fifth}));
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(title, QStringLiteral("Quarnel"));
    EXPECT_EQ(caption, QStringLiteral("Quarnel"));
    EXPECT_EQ(platformCaption, QStringLiteral("Quarnel"));
    // A display name would be appended to every caption on X11.
    EXPECT_NE(QGuiApplication::applicationDisplayName(), QStringLiteral("Quarnel"));
    EXPECT_TRUE(mainVisible);
    EXPECT_TRUE(othersHidden);
    // Once StartUp returns, the form variables checked here are null again.
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Form3, nullptr);
    EXPECT_EQ(Form4, nullptr);
    EXPECT_EQ(Form5, nullptr);
}

TEST(Shell, ClosingTheOtherWindowsOnlyHidesThemAndTheMainWindowEndsTheProgram)
{
    // Checks made inside the loop only record flags here; the assertions run after the loop has
    // ended.
    struct {
        bool resultsShown = false;
        bool resultsHiddenByClose = false;
        bool aboutHiddenByClose = false;
        bool sameResultsWindow = false;
        bool resultsOpenWhenMainClosed = false;
        bool loopWentOn = false;
    } seen;
    const LoopRun run = RunWhileLooping(StartUp, [&] {
        // The pointer is kept so that the second showing can be checked to be the very same window
        // and not a new one.
        TForm3* results = Form3;
        ShowResultsWindow();
        seen.resultsShown = Form3->isVisible();
        Form3->windowHandle()->close();
        seen.resultsHiddenByClose = !Form3->isVisible();

        Form2->show();
        // This waits until Form2 is really mapped, so the close that follows reaches a native
        // window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form2));
        Form2->windowHandle()->close();
        seen.aboutHiddenByClose = !Form2->isVisible();

        // The loop still runs after those closes; the results window comes back
        // as the same window and stays open while the main window closes.
        QTimer::singleShot(0, [&seen, results] {
            seen.loopWentOn = true;
            ShowResultsWindow();
            seen.sameResultsWindow = Form3 == results && Form3->isVisible();
            seen.resultsOpenWhenMainClosed = Form3->isVisible();
            // Closing the main window while the results window is still visible must end the loop
            // all the same.
            Form1->windowHandle()->close();
        });
    });

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.watchdogFired) << "closing the main window did not end the program";
    EXPECT_TRUE(seen.resultsShown);
    EXPECT_TRUE(seen.resultsHiddenByClose);
    EXPECT_TRUE(seen.aboutHiddenByClose);
    EXPECT_TRUE(seen.loopWentOn);
    EXPECT_TRUE(seen.sameResultsWindow);
    EXPECT_TRUE(seen.resultsOpenWhenMainClosed);
}

TEST(Shell, IconIsA32By32PictureInAtMost16Colours)
{
    TApplication application;
    // The image is loaded from the Qt resource system. A TApplication exists first, which Icon()
    // below also needs.
    const QImage image(QStringLiteral(":/MAINICON"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(32, 32));
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Fully transparent pixels are skipped. An icon with 16 opaque colours plus a
            // transparent background therefore still passes.
            if (qAlpha(pixel) != 0) colours.insert(pixel);
        }
    }
    // Requiring at least two colours rules out a blank or single-colour picture.
    EXPECT_GE(colours.size(), 2);
    EXPECT_LE(colours.size(), 16);
    EXPECT_FALSE(application.Icon().isNull());
    EXPECT_TRUE(application.Icon().availableSizes().contains(QSize(32, 32)));
}

TEST(Shell, MessageBoxIsCaptionedErrorWithOneOkAndBlocksEveryWindow)
{
    TApplication application;
    application.Initialize();
    application.SetTitle(QStringLiteral("Quarnel"));
    QWidget behind;
    QPushButton button(QStringLiteral("押す"), &behind);
    button.resize(100, 30);
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] { ++clicks; });
    QWidget active;
    active.resize(100, 100);
    // Activating behind and then active leaves active as the active window, which must get the
    // focus back once the box closes (see the QTRY_COMPARE below).
    Activate(&behind);
    Activate(&active);

    ShownBox shown;
    int clicksWhileUp = -1;
    // MessageBox does not return until its box is dismissed. So the callback runs while the box is
    // up, makes its checks and must click Ok itself.
    WhenModalShows([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        shown = Describe(*box);
        // A real click, through the window system, on a window behind the box.
        QTest::mouseClick(behind.windowHandle(), Qt::LeftButton, Qt::NoModifier, button.geometry().center());
        // This delivers the click. A count still at 0 afterwards shows the application-modal box
        // blocked it.
        QApplication::processEvents();
        clicksWhileUp = clicks;
        ClickButton(*box, QMessageBox::Ok);
    });
    application.MessageBox(QStringLiteral("ﾌｧｲﾙが保存できません。"));

    EXPECT_EQ(shown.caption, QStringLiteral("エラー"));
    EXPECT_EQ(shown.text, QStringLiteral("ﾌｧｲﾙが保存できません。"));
    // The plain message box has no icon and its own caption, unlike the exception dialog, which is
    // Critical and takes the title.
    EXPECT_EQ(shown.icon, QMessageBox::NoIcon);
    EXPECT_TRUE(shown.okOnly);
    EXPECT_TRUE(shown.appModal);
    EXPECT_EQ(clicksWhileUp, 0);
    // QTRY_COMPARE polls because activation returns to the window asynchronously after the box
    // closes.
    QTRY_COMPARE(QApplication::activeWindow(), &active);
    // Once it is gone the same click goes through.
    QTest::mouseClick(behind.windowHandle(), Qt::LeftButton, Qt::NoModifier, button.geometry().center());
    EXPECT_EQ(clicks, 1);
}

namespace {

struct ThrowCase {
    const char* name;
    std::function<void()> raise;
    // This records whether a dialog is expected at all. For false, no callback is installed and
    // text is unused.
    bool shown;
    QString text;
};

}  // namespace

TEST(Shell, ExceptionEscapingAHandlerIsShownAndTheProgramGoesOn)
{
    // The cases cover the program's own Exception and a standard exception, whose what() text is
    // shown. They also cover a thrown int, which gets a fixed message, and EAbort, which is
    // swallowed without a dialog.
    const ThrowCase cases[] = {
        {"Exception", [] { throw Exception(QStringLiteral("ファイルが壊れています")); }, true,
         QStringLiteral("ファイルが壊れています")},
        {"StandardException", [] { throw std::runtime_error("vector too long"); }, true,
         QStringLiteral("vector too long")},
        {"NotAnExceptionClass", [] { throw 42; }, true, QStringLiteral("不明な例外が発生しました。")},
        {"SilentAbort", [] { throw EAbort(); }, false, QString()},
    };
    TApplication application;
    application.Initialize();
    application.SetTitle(QStringLiteral("Quarnel"));

    for (const ThrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        QPushButton button(QStringLiteral("実行"), &window);
        button.resize(100, 30);
        // Only the first click throws. The second click then shows that the same slot is still
        // connected and runs normally after the exception.
        int reached = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            ++reached;
            if (reached == 1) c.raise();
        });
        Activate(&window);

        bool dialogShown = false;
        ShownBox shown;
        if (c.shown) {
            WhenModalShows([&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                ASSERT_NE(box, nullptr);
                dialogShown = true;
                shown = Describe(*box);
                ClickButton(*box, QMessageBox::Ok);
            });
        }
        // The exception leaves the clicked slot during event dispatch, where the application
        // catches it and shows the dialog while this call is still in progress.
        Click(&button);
        QApplication::processEvents();
        // No modal widget may be left over, or the second click would be blocked.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(dialogShown, c.shown);
        if (c.shown) {
            // The exception dialog takes its caption from the title set at the top of the test.
            EXPECT_EQ(shown.caption, QStringLiteral("Quarnel"));
            EXPECT_EQ(shown.text, c.text);
            EXPECT_EQ(shown.icon, QMessageBox::Critical);
            EXPECT_TRUE(shown.okOnly);
        }
        // The program goes on: the next click is handled as usual.
        Click(&button);
        EXPECT_EQ(reached, 2);
    }
}

TEST(Shell, ExceptionEscapingStartUpIsShownAndTheProgramEndsWithZero)
{
    g_seen.clear();
    ShownBox shown;
    bool wasShown = false;
    WhenModalShows([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        wasShown = true;
        shown = Describe(*box);
        ClickButton(*box, QMessageBox::Ok);
    });
    // One window is created before the throw, so the test also covers how the exception path tears
    // that window down.
    const int exitCode = RunApplication([] {
        Application->CreateForm(g_first);
        throw Exception(QStringLiteral("起動できません"));
    });

    // An exception escaping start-up is reported, but it still yields exit code 0.
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(wasShown);
    EXPECT_EQ(shown.text, QStringLiteral("起動できません"));
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_TRUE(shown.okOnly);
    // The title was not set yet: the dialog is captioned with the default one.
    EXPECT_EQ(shown.caption, QStringLiteral("shell_test"));
    EXPECT_EQ(g_first, nullptr);
}

TEST(Shell, WindowWhoseConstructorThrowsLeavesItsVariableNull)
{
    // The constructor throws before CreateForm can store the new window in its variable.
    struct Failing : QWidget {
        explicit Failing(QWidget* parent) : QWidget(parent) { throw Exception(QStringLiteral("作れません")); }
    };
    static Failing* failing = nullptr;
    TApplication application;
    // CreateForm lets the exception propagate instead of showing it. It leaves both the variable
    // and the main form unset.
    EXPECT_THROW(application.CreateForm(failing), Exception);
    EXPECT_EQ(failing, nullptr);
    EXPECT_EQ(application.MainForm(), nullptr);
}

TEST(Shell, FileDialogsKeepNoSettingsBetweenRuns)
{
    const QString userConfig = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QString settingsFile;
    {
        TApplication application;
        application.Initialize();
        {
            // This scope destroys the dialog before the settings file is looked up, so whatever it
            // wrote is already on disk.
            SaveDialog dialog;
            dialog.setDirectory(QDir::tempPath());
        }  // Qt's file dialog writes its history and layout as it goes
        // This opens the same user-scope "QtProject" settings that Qt's file dialog uses, only to
        // learn the path of its file.
        settingsFile = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
        EXPECT_TRUE(QFileInfo::exists(settingsFile)) << settingsFile.toStdString();
    }
    // The file lies outside the user's real configuration directory. It is also gone once the
    // application object is destroyed, so nothing carries over to the next run.
    EXPECT_FALSE(settingsFile.startsWith(userConfig)) << settingsFile.toStdString();
    EXPECT_FALSE(QFileInfo::exists(settingsFile)) << settingsFile.toStdString();
}
