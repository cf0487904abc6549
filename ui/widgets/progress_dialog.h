// The progress dialog of long work (a search, a save): the part done as a bar
// and a percentage, the lines found, the speed, the time left and a button to
// stop. Its controls come from progress_dialog.ui; progress_runner.h runs it.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

#include "core/base/progress_tracker.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace Ui {
class ProgressDialog;
}

// What the dialog says of the work it watches.
struct ProgressTask {
    QString caption;          // the dialog's caption ("検索中")
    QString action;           // its first line, what is being done
    bool countsLines = true;  // a search shows the lines found; a save finds none
};

class ProgressDialog : public QDialog {
    Q_OBJECT

public:
    // Builds the dialog, hidden, from its form.
    explicit ProgressDialog(QWidget* parent = nullptr);
    ~ProgressDialog() override;

    // The form's components, in its order; all owned by the dialog. Label2
    // to Label5 name the figures that Label6 to Label9 show.
    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label9 = nullptr;
    QPushButton* Button1 = nullptr;

    void SetTask(const ProgressTask& task);
    // Shows the figures read from the work's tracker: with no total known,
    // the bar only says that work goes on.
    void ShowFigures(const quarnel::ProgressTracker::Figures& figures);

    // Whether the user has asked to stop.
    [[nodiscard]] bool StopAsked() const { return m_stopAsked; }
    // The work has ended: the dialog closes, and may close from now on.
    void Finish();

    // "中止": asks to stop.
    void Button1Click();

    // Escape and closing from the frame ask to stop, as the button does; the
    // dialog stays up, saying so, until the work has ended.
    void reject() override;

signals:
    // Emitted once, at the first request to stop.
    void StopRequested();

private:
    void BindEvents();
    void AskToStop();

    std::unique_ptr<Ui::ProgressDialog> m_ui;
    bool m_stopAsked = false;
    bool m_finished = false;
};

// The figures as the dialog words them.
// A byte count in binary units: "512 B", "1.5 MiB", "4.0 GiB".
[[nodiscard]] QString ByteCountText(std::uint64_t bytes);
// The time left, rounded up to a whole second: "約 5 秒", "約 2 分 05 秒",
// "約 1 時間 02 分".
[[nodiscard]] QString TimeLeftText(double seconds);
// A count of lines with thousands separated: "1,234,567 行".
[[nodiscard]] QString LineCountText(std::uint64_t lines);
