// quarnel-window-bench: the same searches started two ways in one process,
// with the program's windows up: straight through the search core (a
// searcher with no progress hook, on this thread), and from the main
// window's search button (paths, values and tab read from the window, the
// search on a worker thread reporting to the progress tracker, the progress
// dialog past 0.3 s, the results window shown and Memo1 painting the report).
// Prints medians and the ratio, which says what the window and its progress
// display add. Then Memo1 on a large report held in memory and past its
// budget in the temporary file; the processor time the user-interface thread
// spends while the progress dialog is up; and, with the files read from the
// disk (dropped from the page cache before each run) so that the dialog is up
// a while, how long a stop from the dialog takes.
//
//   quarnel-window-bench [--dir DIR] [--size-mib N] [--dense-mib N] [--runs N]
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <sys/resource.h>

#include <QApplication>
#include <QKeyEvent>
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
#include <tuple>
#include <vector>

#include "bench/bench_support.h"
#include "core/facade/search.h"
#include "core/report/results_file.h"
#include "ui/app.h"
#include "ui/main.h"
#include "ui/res.h"
#include "ui/ver.h"
#include "ui/widgets/progress_dialog.h"
#include "ui/widgets/report_view.h"
#include "ui/widgets/tab_strip.h"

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
    // One searcher for every run, as the windows keep theirs: its reading
    // memory is made once.
    static quarnel::Searcher bare({.report = &quarnel::SearchReport()});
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
// thread. Apart from the whole, the same from half a second after the dialog
// showed, when what showing it costs once (making its window, the first
// paint) is behind. Zero seconds when the dialog never came up.
struct DisplayCost {
    double seconds = 0, cpu = 0;
    double settledSeconds = 0, settledCpu = 0;
};
DisplayCost MeasureTheDisplay(const Case& c)
{
    using Clock = std::chrono::steady_clock;
    struct Watch : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (!qobject_cast<ProgressDialog*>(watched)) return false;
            if (event->type() == QEvent::Show) {
                shownAt = Clock::now();
                cpuAtShow = ThreadProcessorSeconds();
                QTimer::singleShot(500, this, [this] {
                    settledAt = Clock::now();
                    cpuAtSettled = ThreadProcessorSeconds();
                });
            } else if (event->type() == QEvent::Hide && cpuAtShow >= 0) {
                const Clock::time_point now = Clock::now();
                const double cpu = ThreadProcessorSeconds();
                cost.seconds = std::chrono::duration<double>(now - shownAt).count();
                cost.cpu = cpu - cpuAtShow;
                if (cpuAtSettled >= 0) {
                    cost.settledSeconds = std::chrono::duration<double>(now - settledAt).count();
                    cost.settledCpu = cpu - cpuAtSettled;
                }
            }
            return false;
        }
        Clock::time_point shownAt, settledAt;
        double cpuAtShow = -1, cpuAtSettled = -1;
        DisplayCost cost;
    } watch;
    qApp->installEventFilter(&watch);
    SearchFromTheWindow(c);
    qApp->removeEventFilter(&watch);
    return watch.cost;
}

// The progress dialog while it is up. It keeps input from the other windows
// itself rather than through Qt's modality, so it is not the active modal
// widget: it is looked for among the windows.
ProgressDialog* ShownProgressDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<ProgressDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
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
        if (ProgressDialog* dialog = ShownProgressDialog(); dialog && clickedAt == Clock::time_point{}) {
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

// How Memo1 handles one report: opening and painting it, Ctrl+End, a hundred
// Page Ups each painted, copying its last 100,000 lines, and saving it.
struct ViewTimes {
    double open = 0, end = 0, pageUps = 0, copy = 0, save = 0;
};
ViewTimes TimeTheView(quarnel::Report& report)
{
    const auto press = [](QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(widget, &down);
        QApplication::sendEvent(widget, &up);
    };
    ViewTimes times;
    ReportView view;
    view.setFont(Form3->Memo1->font());
    view.resize(Form3->Memo1->size());
    times.open = Seconds([&] {
        view.SetReport(&report);
        view.show();
        std::ignore = view.grab();
    });
    times.end = Seconds([&] {
        press(&view, Qt::Key_End, Qt::ControlModifier);
        std::ignore = view.grab();
    });
    times.pageUps = Seconds([&] {
        for (int i = 0; i < 100; ++i) {
            press(&view, Qt::Key_PageUp, Qt::NoModifier);
            std::ignore = view.grab();
        }
    });
    const std::uint64_t last = report.LineCount() - 1;
    times.copy = Seconds([&] {
        view.SetSelection({.line = last - 100'000}, {.line = last});
        if (!view.SelectedText()) std::exit(1);
    });
    times.save = Seconds([&] {
        if (!quarnel::SaveReportFile(report, "/dev/null").ok) std::exit(1);
    });
    view.SetReport(nullptr);
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    quarnel::bench::Options defaults;
    defaults.denseMiB = 256;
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

    // Memo1 on the dense report, held in memory and, past a small budget, in
    // the temporary file: the second must show, scroll, copy and save as the
    // first does.
    {
        const Case& dense = cases[2];
        const auto fill = [&](quarnel::Report& report) {
            quarnel::Searcher searcher({.report = &report});
            const quarnel::SearchRequest request =
                quarnel::RequestFromWindow(*quarnel::ModeOfTab(dense.mode), 0, 0, quarnel::kFileA);
            if (searcher.Run(request).status != quarnel::SearchStatus::Finished) std::exit(1);
        };
        constexpr std::uint64_t kSmallBudget = std::uint64_t{16} << 20;
        quarnel::Report held(std::uint64_t{1} << 40), spilled(kSmallBudget);
        fill(held);
        fill(spilled);
        std::printf(
            "\nMemo1 on the every-offset report (%llu lines): held in memory, and past a budget of\n"
            "16 MiB with %.0f MiB of its records in the temporary file; median of %d runs\n",
            static_cast<unsigned long long>(held.LineCount()),
            static_cast<double>(spilled.MatchFileBytes()) / kMiB, options.runs);
        std::vector<ViewTimes> inMemory, inFile;
        for (int run = 0; run < options.runs; ++run) {
            inMemory.push_back(TimeTheView(held));
            inFile.push_back(TimeTheView(spilled));
        }
        const auto row = [&](const char* what, double ViewTimes::*field, double unit, const char* unitName) {
            std::vector<double> m, f;
            for (const ViewTimes& t : inMemory) m.push_back(t.*field);
            for (const ViewTimes& t : inFile) f.push_back(t.*field);
            std::printf("   %-40s memory %9.2f %s   file %9.2f %s   %6.2f x\n", what, Median(m) * unit,
                        unitName, Median(f) * unit, unitName, Median(f) / Median(m));
        };
        row("open and paint", &ViewTimes::open, 1e3, "ms");
        row("Ctrl+End and paint", &ViewTimes::end, 1e3, "ms");
        row("100 x (Page Up and paint)", &ViewTimes::pageUps, 1e3, "ms");
        row("copy the last 100,000 lines", &ViewTimes::copy, 1e3, "ms");
        row("save to /dev/null", &ViewTimes::save, 1, "s ");
    }

    // What the display costs while it is up: on the every-offset search,
    // page-cached, where the search keeps both processors busy and any time the
    // user-interface thread takes is time the search might have had; and on a
    // search long enough to watch, the first pair read from the disk as a user
    // meets it the first time, each run after the files were dropped from the
    // page cache.
    std::printf(
        "\nThe user-interface thread's processor time while the dialog is up (the dialog read\n"
        "five times a second, Memo1 taking in lines four times a second), as a share of that time,\n"
        "median of %d runs; goal <= 2 %% once the dialog has shown:\n",
        options.runs);
    const auto displayShares = [&](const char* what, const Case& c, const std::function<void()>& prepare) {
        std::vector<double> shown, whole, settled;
        for (int run = 0; run < options.runs; ++run) {
            prepare();
            const DisplayCost cost = MeasureTheDisplay(c);
            if (cost.seconds > 0) {
                shown.push_back(cost.seconds);
                whole.push_back(100 * cost.cpu / cost.seconds);
            }
            if (cost.settledSeconds > 0) settled.push_back(100 * cost.settledCpu / cost.settledSeconds);
        }
        std::printf("   %s\n", what);
        if (shown.empty()) {
            std::printf("      no dialog: the search ended within 0.3 s\n");
            return;
        }
        std::printf("      up %.2f s: %.2f %%, showing the dialog included\n", Median(shown), Median(whole));
        if (settled.empty()) return;
        std::printf("      from half a second after it showed: %.2f %% (runs:", Median(settled));
        for (const double share : settled) std::printf(" %.2f", share);
        std::printf("): %s\n", Median(settled) <= 2 ? "met" : "NOT MET");
    };
    displayShares(cases[2].name, cases[2], [] {});
    const Case& longCase = cases[0];
    const auto cold = [&] {
        return quarnel::bench::DropFromPageCache(longCase.a) && quarnel::bench::DropFromPageCache(longCase.b);
    };
    if (!cold()) {
        std::printf(
            "   The kernel keeps the files in its page cache: no figures for searches read from the disk.\n");
    } else {
        displayShares("difference search, 1000 changes, files read from the disk", longCase,
                      [&] { std::ignore = cold(); });

        std::printf(
            "\nStopping the difference search from the progress dialog, 0.5 s after it shows, its files\n"
            "read from the disk:\n");
        std::vector<double> stops;
        for (int run = 0; run < options.runs; ++run) {
            std::ignore = cold();
            const double ms = StopFromTheDialog(longCase, 0.5);
            if (ms < 0) {
                std::printf("   not stopped: the search ended before the dialog's button was clicked\n");
            } else {
                stops.push_back(ms);
                std::printf("   %.1f ms from the click on 中止 to the message (%llu lines kept)\n", ms,
                            static_cast<unsigned long long>(quarnel::SearchReport().LineCount()));
            }
        }
        if (!stops.empty()) {
            std::printf("   slowest %.1f ms; goal <= 100 ms: %s\n",
                        *std::max_element(stops.begin(), stops.end()),
                        *std::max_element(stops.begin(), stops.end()) <= 100 ? "met" : "NOT MET");
        }
    }
    quarnel::ClearReport();
    std::filesystem::remove_all(dir);
    return 0;
}
