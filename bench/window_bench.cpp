// quarnel-window-bench: the same searches started two ways in one process,
// with the program's windows up: straight through the search core (a
// searcher with no progress hook, on this thread), and from the main
// window's search button (paths, values and tab read from the window, the
// search on a worker thread reporting to the progress tracker, the progress
// dialog past 0.3 s, the results window shown and Memo1 painting the report).
// Prints medians and the ratio, which says what the window and its progress
// display add, and the processor time of the user-interface thread while the
// dialog is up. Then stops a search from the dialog and prints how long it
// took to end.
//
//   quarnel-window-bench [--dir DIR] [--size-mib N] [--dense-mib N] [--runs N]
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <sys/resource.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/search.h"
#include "ui/app.h"
#include "ui/main.h"
#include "ui/progress_dialog.h"
#include "ui/res.h"
#include "ui/tab_strip.h"
#include "ui/ver.h"

namespace {

using quarnel::bench::Median;
using quarnel::bench::Seconds;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

struct Case {
    const char* name;
    std::string a, b;
    int mode, valueA;
};

// The processor time of every thread of the process so far, in seconds.
double ProcessorSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall-clock and processor times of repeated runs.
struct Timed {
    std::vector<double> wall, cpu;
    void Add(const std::function<void()>& work)
    {
        const double before = ProcessorSeconds();
        wall.push_back(Seconds(work));
        cpu.push_back(ProcessorSeconds() - before);
    }
};

// The search as the core runs it for any caller, with nothing watching.
void SearchDirectly(const Case& c)
{
    quarnel::SearchPaths = {c.a, c.b};
    quarnel::ClearReport();
    quarnel::Searcher bare({.report = &quarnel::SearchReport()});
    const quarnel::SearchRequest request =
        quarnel::RequestFromWindow(*quarnel::ModeOfTab(c.mode), c.valueA, 0, quarnel::kFileA);
    if (bare.Run(request).status != quarnel::SearchStatus::Finished) {
        std::fprintf(stderr, "search failed\n");
        std::exit(1);
    }
}

// The search as the user starts it: the window's fields and tab, a click on
// 検索, and the events that follow until the window is idle (the results
// window shown and Memo1 painted).
void SearchFromTheWindow(const Case& c)
{
    Form1->Edit1->setText(QString::fromStdString(c.a));
    Form1->Edit2->setText(QString::fromStdString(c.b));
    Form1->Edit3->setText(QString::number(c.valueA));
    Form1->TabControl1->SetTabIndex(c.mode);
    Form1->TabControl1Change();
    Form1->Button3->click();
    QApplication::processEvents();
}

// The processor time of the calling thread so far, in seconds.
double ThreadProcessorSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Starts `c` from the window and measures, while the progress dialog is up,
// the wall-clock time and the processor time of this thread, the user
// interface's: what the display costs, apart from the search on its worker
// thread. Zero seconds when the dialog never came up.
struct DisplayCost {
    double seconds = 0;
    double cpu = 0;
};
DisplayCost MeasureTheDisplay(const Case& c)
{
    struct Watch : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (!qobject_cast<ProgressDialog*>(watched)) return false;
            if (event->type() == QEvent::Show) {
                shownAt = std::chrono::steady_clock::now();
                cpuAtShow = ThreadProcessorSeconds();
            } else if (event->type() == QEvent::Hide && cpuAtShow >= 0) {
                cost.seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - shownAt).count();
                cost.cpu = ThreadProcessorSeconds() - cpuAtShow;
            }
            return false;
        }
        std::chrono::steady_clock::time_point shownAt;
        double cpuAtShow = -1;
        DisplayCost cost;
    } watch;
    qApp->installEventFilter(&watch);
    SearchFromTheWindow(c);
    qApp->removeEventFilter(&watch);
    return watch.cost;
}

// Starts `c` from the window, clicks 中止 on the progress dialog once it has
// been up `after` seconds, and returns the milliseconds from that click to
// the message that the search was stopped (the search ended, the dialog
// closed, the results window refreshed); negative when it was not stopped.
double StopFromTheDialog(const Case& c, double after)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point shownAt, clickedAt, toldAt;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<ProgressDialog*>(modal); dialog && clickedAt == Clock::time_point{}) {
            if (shownAt == Clock::time_point{}) shownAt = Clock::now();
            if (std::chrono::duration<double>(Clock::now() - shownAt).count() >= after) {
                clickedAt = Clock::now();
                dialog->Button1->click();
            }
        } else if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
            if (toldAt == Clock::time_point{}) toldAt = Clock::now();
            box->accept();
        }
    });
    watch.start(1);
    SearchFromTheWindow(c);
    watch.stop();
    if (clickedAt == Clock::time_point{} || toldAt == Clock::time_point{}) return -1;
    return std::chrono::duration<double, std::milli>(toldAt - clickedAt).count();
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    quarnel::bench::Options defaults;
    defaults.denseMiB = 64;
    defaults.runs = 3;
    const quarnel::bench::Options options =
        quarnel::bench::ParseOptions(argc, argv, "quarnel-window-bench", defaults);
    QApplication qtApplication(argc, argv);

    const std::filesystem::path dir = quarnel::bench::MakeRunFolder(options.dir, "quarnel-window-bench");
    auto file = [&](const char* name) { return (dir / name).string(); };
    std::printf("Making files in %s ...\n", dir.c_str());
    quarnel::bench::WriteRandomFile(file("a"), options.sizeMiB * kMiB, 1);
    quarnel::bench::WriteChangedCopy(file("a"), file("b"), 1000);
    quarnel::bench::WriteRandomFile(file("d1"), options.denseMiB * kMiB, 3);
    quarnel::bench::WriteRandomFile(file("d2"), options.denseMiB * kMiB, 4);

    TApplication application;
    application.Initialize();
    application.CreateForm(Form1);
    application.CreateForm(Form2);
    application.CreateForm(Form3);
    application.SetTitle(QStringLiteral("Quarnel"));
    Form1->show();
    QApplication::processEvents();

    const Case cases[] = {
        {"difference search, A vs copy (1000 changes)", file("a"), file("b"), 4, 0},
        {"value search for 0x41 (1 line in 256 bytes)", file("a"), file("b"), 0, 0x41},
        {"difference search, every offset (dense files)", file("d1"), file("d2"), 4, 0},
    };
    std::printf(
        "\nThe same search straight through the search core and from the main window's 検索 button\n"
        "(worker thread, progress tracker, progress dialog past 0.3 s),\n"
        "%llu MiB files (dense: %llu MiB), page-cached, alternating, median of %d runs\n",
        static_cast<unsigned long long>(options.sizeMiB), static_cast<unsigned long long>(options.denseMiB),
        options.runs);
    std::printf(
        "(wall-clock time, and the processor time of all the process's threads, which other\n"
        " programs on a shared machine disturb less)\n");
    for (const Case& c : cases) {
        SearchDirectly(c);  // warm-up: the page cache and the report's memory
        Timed direct, window;
        for (int run = 0; run < options.runs; ++run) {
            direct.Add([&] { SearchDirectly(c); });
            window.Add([&] { SearchFromTheWindow(c); });
        }
        const double d = Median(direct.wall), w = Median(window.wall);
        const double dc = Median(direct.cpu), wc = Median(window.cpu);
        std::printf("   %-48s (%llu lines)\n", c.name,
                    static_cast<unsigned long long>(quarnel::SearchReport().LineCount()));
        std::printf("      wall: core %7.3f s   window %7.3f s   %6.3f x\n", d, w, w / d);
        std::printf("      cpu:  core %7.3f s   window %7.3f s   %6.3f x\n", dc, wc, wc / dc);
    }

    std::printf(
        "\nWhat the user-interface thread does while the dialog is up (the dialog read five\n"
        "times a second, Memo1 taking in lines ten times a second), in processor time:\n");
    for (const Case& c : cases) {
        const DisplayCost cost = MeasureTheDisplay(c);
        if (cost.seconds == 0) {
            std::printf("   %-48s no dialog: the search ended within 0.3 s\n", c.name);
        } else {
            std::printf("   %-48s %6.1f ms in %6.3f s: %5.2f %% of the search's time\n", c.name,
                        cost.cpu * 1e3, cost.seconds, 100 * cost.cpu / cost.seconds);
        }
    }

    std::printf("\nStopping the first search from the progress dialog, 0.1 s after it shows:\n");
    for (int run = 0; run < options.runs; ++run) {
        const double ms = StopFromTheDialog(cases[0], 0.1);
        if (ms < 0) {
            std::printf("   not stopped: the search ended before the dialog's button was clicked\n");
        } else {
            std::printf("   %.1f ms from the click on 中止 to the message (%llu lines kept)\n", ms,
                        static_cast<unsigned long long>(quarnel::SearchReport().LineCount()));
        }
    }
    quarnel::ClearReport();
    std::filesystem::remove_all(dir);
    return 0;
}
