// What the window tests share: driving modal windows as they come up, real
// clicks and key presses on them, reading what they show, and long work
// slowed down on a clock of the test's own.
#pragma once

#include <QPoint>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "core/base/search_progress.h"

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace quarnel::testing {

// Runs `action` once a new modal window is up above the one active now (or
// above none). `action` must close it, or the code that opened it never
// returns. Fails the test if none comes within a few seconds.
void WhenModalShows(std::function<void(QWidget*)> action);

// Runs `action` once the active modal window is one of class `className`
// (as its meta-object names it), whatever comes and goes before it. Fails the
// test if none comes within a few seconds.
void WhenModalOfClassShows(const char* className, std::function<void(QWidget*)> action);

// Clicks `widget` with the left mouse button, at `at` or at its centre.
void Click(QWidget* widget, QPoint at = QPoint(-1, -1));

// What a message box showed, for comparing in one go.
struct ShownBox {
    QString caption;
    QString text;
    int icon = -1;          // QMessageBox::Icon
    int buttons = 0;        // how many buttons
    bool okOnly = false;    // its one button is OK
    bool appModal = false;  // modal to the whole application
};
[[nodiscard]] ShownBox Describe(const QMessageBox& box);

// Clicks the message box's button of role `standardButton` (QMessageBox::StandardButton).
void ClickButton(QMessageBox& box, int standardButton);

// Makes `window` visible and active, as a user's click on it would.
void Activate(QWidget* window);

// A progress hook for a window's long work (a search, a save) that makes
// each block take `blockTime`, then passes on to `next`, the tracker the
// progress runner watches. It counts the blocks, the test's clock: work
// asked to stop while block k (counted from 1) runs, or once it has run,
// stops at block k or at the next one, however loaded the machine.
class SlowProgress final : public SearchProgress {
public:
    SlowProgress(SearchProgress& next, std::chrono::milliseconds blockTime)
        : m_next(next), m_blockTime(blockTime)
    {}

    bool Continue(const SearchProgressInfo& progress) override;

    // The blocks begun so far, and the one at which the work was first told
    // to stop (0 while it has not been).
    [[nodiscard]] std::uint64_t Blocks() const { return m_blocks.load(); }
    [[nodiscard]] std::uint64_t StoppedAtBlock() const { return m_stoppedAtBlock.load(); }

private:
    SearchProgress& m_next;
    std::chrono::milliseconds m_blockTime;
    std::atomic<std::uint64_t> m_blocks{0};
    std::atomic<std::uint64_t> m_stoppedAtBlock{0};
};

}  // namespace quarnel::testing
