// quarnel-table-bench: scrolling the tracking window's candidate table when it
// holds a million candidates, against the same table holding ten thousand
// (more rows than the steps below pass over), measured in one run. Both
// tables come from the window's own search (two snapshots alike, u8, "*"
// then "==": every offset a candidate) and are scrolled as a user scrolls:
// Page Down from the top and Page Up back, a screen at a time, and jumps to
// rows spread over the whole table, as a drag of the scroll bar gives them.
// A step is the key or the jump and the repaint of the table that follows
// it. Prints each table's median step, its 95th percentile and its slowest,
// the ratio of the medians, and the goal.
//
//   quarnel-table-bench [--dir DIR] [--runs N]
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "ui/app.h"
#include "ui/main.h"
#include "ui/res.h"
#include "ui/track/track.h"
#include "ui/ver.h"

namespace {

using quarnel::bench::Median;
using quarnel::bench::Seconds;

// A step that takes longer than a frame at 60 Hz shows as a stutter.
constexpr double kFrameMs = 1000.0 / 60;
// Screens paged down and back up, and jumps, per run.
constexpr int kPages = 100;
constexpr int kJumps = 100;

// Lists the two snapshots, u8 with "*" and "==", and searches them from
// 検索; returns the rows the table then holds.
int SearchFromTheWindow(const std::string& a, const std::string& b)
{
    while (Form4->StringGrid1->rowCount() > 0) Form4->StringGrid1->removeRow(0);
    Form4->AddSnapshots({QString::fromStdString(a), QString::fromStdString(b)});
    Form4->ComboBox1->setCurrentIndex(0);
    Form4->StringGrid1->item(1, TForm4::kConditionColumn)->setText(QStringLiteral("=="));
    Form4->Button6->click();
    QApplication::processEvents();
    return Form4->DrawGrid1->model()->rowCount();
}

void PressKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The milliseconds of each step of one run over the table as it is.
std::vector<double> ScrollSteps()
{
    QTableView* table = Form4->DrawGrid1;
    table->setFocus();
    table->setCurrentIndex(table->model()->index(0, 0));
    table->viewport()->repaint();
    std::vector<double> steps;
    const auto step = [&](const std::function<void()>& move) {
        steps.push_back(1e3 * Seconds([&] {
                            move();
                            table->viewport()->repaint();
                        }));
    };
    for (int page = 0; page < kPages; ++page) step([&] { PressKey(table, Qt::Key_PageDown); });
    for (int page = 0; page < kPages; ++page) step([&] { PressKey(table, Qt::Key_PageUp); });
    QScrollBar* bar = table->verticalScrollBar();
    for (int jump = 0; jump < kJumps; ++jump) {
        // Spread over the whole range, never twice in a row near one place.
        const int at =
            static_cast<int>((static_cast<long long>(jump) * 37 % kJumps) * bar->maximum() / kJumps);
        step([&] { bar->setValue(at); });
    }
    return steps;
}

// One table's steps over every run, and what they come to.
struct Figures {
    std::string snapshot;
    int rows = 0;
    std::vector<double> steps;
    double median = 0;
    double p95 = 0;  // 95 steps in 100 take at most this
    double slowest = 0;

    // Searches for the table anew, then scrolls it once unmeasured (the
    // fonts' glyphs, the model's first rows) and once measured.
    void Run()
    {
        rows = SearchFromTheWindow(snapshot, snapshot);
        ScrollSteps();
        const std::vector<double> run = ScrollSteps();
        steps.insert(steps.end(), run.begin(), run.end());
    }
    void Sum()
    {
        std::sort(steps.begin(), steps.end());
        median = Median(steps);
        p95 = steps[steps.size() * 95 / 100];
        slowest = steps.back();
    }
};

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    quarnel::bench::Options defaults;
    defaults.runs = 5;
    const quarnel::bench::Options options =
        quarnel::bench::ParseOptions(argc, argv, "quarnel-table-bench", defaults);
    QApplication qtApplication(argc, argv);

    const std::filesystem::path dir = quarnel::bench::MakeRunFolder(options.dir, "quarnel-table-bench");
    auto file = [&](const char* name) { return (dir / name).string(); };
    // Each table searches one snapshot against itself: any bytes will do.
    quarnel::bench::WriteRandomFile(file("million"), std::uint64_t{1} << 20, 1);
    quarnel::bench::WriteRandomFile(file("small"), 10000, 2);

    TApplication application;
    application.Initialize();
    application.CreateForm(Form1);
    application.CreateForm(Form2);
    application.CreateForm(Form3);
    application.CreateForm(Form4);
    application.SetTitle(QStringLiteral("Quarnel"));
    ShowTrackWindow();
    // A screen's worth of rows, as on a desktop.
    Form4->resize(800, 700);
    QApplication::processEvents();

    // Alternately, so that a change in the machine's speed touches both alike.
    Figures small{file("small")}, million{file("million")};
    for (int run = 0; run < options.runs; ++run) {
        small.Run();
        million.Run();
    }
    small.Sum();
    million.Sum();
    std::printf(
        "The tracking window's candidate table, %d pages down and up and %d jumps a run, %d runs, "
        "alternately\n"
        "(a step: the key or the jump, and the repaint of the table; a slowest step far above\n"
        " the 95th percentile, in both tables alike, is the machine's other work)\n",
        kPages, kJumps, options.runs);
    for (const auto& [name, figures] : {std::pair{"baseline", small}, std::pair{"measured", million}}) {
        std::printf(
            "   %s: %9d candidates: step median %6.3f ms, 95th percentile %6.3f ms, slowest %6.3f ms\n", name,
            figures.rows, figures.median, figures.p95, figures.slowest);
    }
    const double ratio = million.median / small.median;
    const bool met = ratio <= 1.5 && million.p95 <= kFrameMs;
    std::printf(
        "   ratio of the medians %.2f x; goal: <= 1.5 x, and 95 steps in 100 within a frame (%.1f ms): %s\n",
        ratio, kFrameMs, met ? "met" : "NOT MET");
    std::filesystem::remove_all(dir);
    return 0;
}
