// The progress runner: a worker thread for the work, a local event loop for
// the windows, and the progress dialog once the work has run a while.
#include "ui/widgets/progress_runner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <system_error>
#include <thread>

#include "core/base/progress_tracker.h"

namespace {

// Keeps user input from every window but the progress dialog (and a
// message box over it) while the dialog is up, as a modal dialog would, but
// lets the main window's close through: closing it ends the program, which
// stops the work. (Qt's own modality drops that close before any handler
// sees it.) A click on a guarded window brings the dialog to the front.
class InputGuard final : public QObject {
public:
    InputGuard(QWidget* dialog, QWidget* mainWindow) : m_dialog(dialog), m_mainWindow(mainWindow)
    {
        qApp->installEventFilter(this);
    }
    ~InputGuard() override { qApp->removeEventFilter(this); }
    InputGuard(const InputGuard&) = delete;
    InputGuard& operator=(const InputGuard&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Close && !IsUserInput(type)) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        QWidget* window = widget->window();
        if (window == m_dialog || window == QApplication::activeModalWidget()) return false;
        if (type == QEvent::Close) {
            if (m_mainWindow && window == m_mainWindow) return false;
            event->ignore();  // an accepted close would go on to hide the window
            return true;
        }
        if (type == QEvent::MouseButtonPress || type == QEvent::NonClientAreaMouseButtonPress) {
            m_dialog->raise();
            m_dialog->activateWindow();
        }
        return true;
    }

private:
    static bool IsUserInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: return true;
        default: return false;
        }
    }

    QWidget* m_dialog;
    QWidget* m_mainWindow;
};

// Stops the work and waits for its end, serving the calls it queues (a
// message box), for when no event loop can run: the application is ending,
// or showing the dialog failed.
void StopAndWait(quarnel::ProgressTracker& tracker, const bool& ended)
{
    tracker.Cancel();
    while (!ended) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace

bool RunWithProgress(QWidget* parent, QWidget* mainWindow, const ProgressTask& task,
                     quarnel::ProgressTracker& tracker,
                     const std::function<void(quarnel::ProgressTracker&)>& work)
{
    tracker.Start();
    std::exception_ptr failure;
    const auto run = [&] {
        try {
            work(tracker);
        } catch (...) {
            failure = std::current_exception();
        }
    };

    // Lives on this thread; a call queued to it dies with it, so none can
    // reach this frame once it has returned.
    QObject receiver;
    QEventLoop loop;
    bool ended = false;
    std::thread worker;
    try {
        worker = std::thread([&] {
            run();
            QMetaObject::invokeMethod(
                &receiver,
                [&] {
                    ended = true;
                    loop.quit();
                },
                Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread to be had (a tight process limit): slower to watch, not lost.
        run();
        ended = true;
    }

    try {
        // At first user input waits, as it would for work done in the
        // handler; work that ends now shows nothing more.
        bool delayPassed = false;
        QTimer::singleShot(kProgressDialogDelayMs, &receiver, [&] {
            delayPassed = true;
            loop.quit();
        });
        if (!ended) loop.exec(QEventLoop::ExcludeUserInputEvents);

        if (!ended && delayPassed) {
            ProgressDialog dialog(parent);
            dialog.SetTask(task);
            QObject::connect(&dialog, &ProgressDialog::StopRequested, &receiver,
                             [&tracker] { tracker.Cancel(); });
            QTimer refresh;
            QObject::connect(&refresh, &QTimer::timeout, &dialog,
                             [&] { dialog.ShowFigures(tracker.Read()); });
            dialog.ShowFigures(tracker.Read());
            const InputGuard guard(&dialog, mainWindow);
            dialog.show();
            dialog.activateWindow();
            refresh.start(kProgressRefreshMs);
            // The guard keeps input from the other windows from here.
            if (!ended) loop.exec();
            refresh.stop();
            dialog.Finish();
        }
        // A loop that ended without the work: the application is ending and
        // runs no more loops.
        if (!ended) StopAndWait(tracker, ended);
    } catch (...) {
        // The work must not outlive this frame, whatever went wrong here.
        StopAndWait(tracker, ended);
        if (worker.joinable()) worker.join();
        throw;
    }
    if (worker.joinable()) worker.join();
    if (failure) std::rethrow_exception(failure);
    return tracker.Cancelled();
}
