// Helpers for driving the windows in tests.
#include "tests/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <memory>
#include <thread>

namespace quarnel::testing {

namespace {

// Interval between polls for a modal window, in milliseconds.
constexpr int kPollMs = 10;
// Polling stops after waits totalling 10000 ms, that is 1000 polls of 10 ms. Only the scheduled
// intervals are counted, so on a busy event loop the real time can be longer.
constexpr int kGiveUpMs = 10000;

using ModalWanted = std::function<bool(QWidget*)>;

// The modal window, or else the visible top-level window (a dialog that keeps
// input from the others without Qt's modality) that `wanted` picks.
QWidget* WindowWanted(const ModalWanted& wanted)
{
    // The active modal window is checked first. Only if `wanted` rejects it, or there is none, are
    // the other visible top-level windows scanned.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && wanted(modal)) return modal;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != modal && window->isVisible() && wanted(window)) return window;
    }
    return nullptr;
}

// Checks once, then, if nothing is up yet, schedules itself again from the event loop with
// `waitedMs` raised by `kPollMs`. This lets the code under test block in its own loop (a dialog's
// exec) while the poll keeps running.
void PollForModal(ModalWanted wanted, std::function<void(QWidget*)> action, int waitedMs)
{
    QWidget* modal = WindowWanted(wanted);
    if (modal && modal->isVisible()) {
        // The QPointer becomes null if `action` deletes the window, so the close below never
        // touches a destroyed widget.
        const QPointer<QWidget> shown = modal;
        action(modal);
        // A failed assertion left the action early: close the window so the
        // code under test returns and the failure is reported.
        if (::testing::Test::HasFatalFailure() && shown && shown->isVisible()) shown->close();
        return;
    }
    if (waitedMs >= kGiveUpMs) {
        ADD_FAILURE() << "no modal window came up";
        return;
    }
    // The captures are moved into the next timer's lambda. The lambda is mutable so they can be
    // moved on again at the next poll.
    QTimer::singleShot(kPollMs, [wanted = std::move(wanted), action = std::move(action), waitedMs]() mutable {
        PollForModal(std::move(wanted), std::move(action), waitedMs + kPollMs);
    });
}

}  // namespace

void WhenModalShows(std::function<void(QWidget*)> action)
{
    // The window already on top is kept so that only one opened after this call matches. With no
    // modal window active, `below` is null and any modal window qualifies.
    QPointer<QWidget> below = QApplication::activeModalWidget();
    ModalWanted wanted = [below](QWidget* modal) { return modal != below && modal->isModal(); };
    // The first poll is deferred to the event loop, so it runs after the caller has started the
    // code that opens the window.
    QTimer::singleShot(0, [wanted = std::move(wanted), action = std::move(action)]() mutable {
        PollForModal(std::move(wanted), std::move(action), 0);
    });
}

void WhenModalOfClassShows(const char* className, std::function<void(QWidget*)> action)
{
    // The name is copied so `className` need not outlive this call.
    const QByteArray name(className);
    ModalWanted wanted = [name](QWidget* modal) { return name == modal->metaObject()->className(); };
    // Watched as it shows, not only polled for: a window that is up for a
    // short while (work that ends soon after its dialog came) is not missed.
    struct ShowWatch final : QObject {
        ModalWanted wanted;
        std::function<void(QWidget*)> action;
        // Always returns false, so the Show event still reaches the window.
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (event->type() != QEvent::Show || !widget || !widget->isWindow() || !wanted(widget))
                return false;
            QTimer::singleShot(0, [wanted = wanted, action = std::move(action)]() mutable {
                PollForModal(std::move(wanted), std::move(action), 0);
            });
            // The filter removes and deletes itself at the first match, so `action` is scheduled
            // only once.
            qApp->removeEventFilter(this);
            deleteLater();
            return false;
        }
    };
    // A matching window that is already visible would send no further Show event, so it is polled
    // for at once instead of watched.
    if (QWidget* shown = WindowWanted(wanted); shown && shown->isVisible()) {
        QTimer::singleShot(0, [wanted = std::move(wanted), action = std::move(action)]() mutable {
            PollForModal(std::move(wanted), std::move(action), 0);
        });
        return;
    }
    auto* watch = new ShowWatch;
    watch->wanted = std::move(wanted);
    watch->action = std::move(action);
    // An application-wide filter sees the Show event of every object, not only of windows already
    // known.
    qApp->installEventFilter(watch);
}

void Click(QWidget* widget, QPoint at)
{
    ASSERT_NE(widget, nullptr);
    // (-1, -1) selects the centre. For a 100×30 widget, rect() spans 0..99 by 0..29, so the click
    // lands at (49, 14).
    const QPoint point = at == QPoint(-1, -1) ? widget->rect().center() : at;
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, point);
}

ShownBox Describe(const QMessageBox& box)
{
    ShownBox shown;
    shown.caption = box.windowTitle();
    shown.text = box.text();
    shown.icon = box.icon();
    shown.buttons = static_cast<int>(box.buttons().size());
    // True only with exactly one button, and that button is Ok.
    shown.okOnly = shown.buttons == 1 && box.standardButton(box.buttons().front()) == QMessageBox::Ok;
    shown.appModal = box.windowModality() == Qt::ApplicationModal;
    return shown;
}

void ClickButton(QMessageBox& box, int standardButton)
{
    // `button` returns null when the box has no button of that role.
    QAbstractButton* button = box.button(static_cast<QMessageBox::StandardButton>(standardButton));
    if (!button) {
        ADD_FAILURE() << "the box \"" << box.text().toStdString() << "\" has no such button";
        // Rejecting closes the box, so the exec that showed it returns and the test is not left
        // waiting.
        box.reject();  // so the code under test goes on
        return;
    }
    Click(button);
}

void Activate(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
    // EXPECT rather than ASSERT: a window that never reports active fails the test but lets it
    // carry on.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

bool SlowProgress::Continue(const SearchProgressInfo& progress)
{
    // The counter is raised before the sleep, so Blocks() includes the block in progress.
    const std::uint64_t block = ++m_blocks;
    std::this_thread::sleep_for(m_blockTime);
    const bool goOn = m_next.Continue(progress);
    std::uint64_t none = 0;
    // The exchange succeeds only while the value is still 0, so only the first refusal is
    // recorded. For example, if the work is refused at block 4 and again at block 5,
    // StoppedAtBlock() stays 4.
    if (!goOn) m_stoppedAtBlock.compare_exchange_strong(none, block);
    return goOn;
}

}  // namespace quarnel::testing
