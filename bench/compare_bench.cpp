// quarnel-compare-bench: the compare window as users drive it, each figure
// against a baseline measured in the same run, alternately:
//
//   1. F6 across a stretch of --size-mib MiB of equal bytes, pressed as a key
//      through the window system's key events (the search on its worker
//      thread, the progress dialog past 0.3 s), against read() of that
//      stretch of both files, 1 MiB at a time, in this process. Goal <= 1.2 x.
//   2. The map of the same pair, from opening the files to its last slice
//      (the survey on its thread, the window painting the map meanwhile),
//      against read() of both whole files. Goal <= 1.2 x.
//   3. Paging and jumping in the panes on two sparse 16 GiB files (with data
//      where the steps look): Page Down and Page Up a screen at a time and
//      jumps of the scroll bar, each with the repaint of the whole window,
//      against the same steps on two 1 MiB files. Goal: 95 steps in 100
//      within a frame at 60 Hz.
//
//   quarnel-compare-bench [--dir DIR] [--size-mib N] [--runs N]
//
// The files are page-cached (they have just been written and read once).
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "ui/app.h"
#include "ui/compare/compare.h"
#include "ui/compare/hex_cursor.h"
#include "ui/compare/hex_pane.h"
#include "ui/main.h"
#include "ui/res.h"
#include "ui/track/track.h"
#include "ui/ver.h"

namespace {

using quarnel::bench::Median;
using quarnel::bench::Seconds;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr double kFrameMs = 1000.0 / 60;
constexpr int kPages = 100;
constexpr int kJumps = 100;

const char* Verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

// Adds 1 to the byte at `offset` of `path`.
void ChangeByte(const std::string& path, std::uint64_t offset)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    unsigned char byte = 0;
    if (fd < 0 || ::pread(fd, &byte, 1, static_cast<off_t>(offset)) != 1)
        throw std::runtime_error("cannot read " + path);
    ++byte;
    if (::pwrite(fd, &byte, 1, static_cast<off_t>(offset)) != 1)
        throw std::runtime_error("cannot write " + path);
    ::close(fd);
}

// Writes `bytes` at `offset` of `path`.
void WriteAt(const std::string& path, std::uint64_t offset, const std::vector<char>& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) !=
                      static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("cannot write " + path);
    ::close(fd);
}

// Two sparse files of `size` bytes with data where the steps below look (the
// first pages, and around each place a jump lands), alike but for one byte
// in 61 in B, so that the panes paint text and marks as on real dumps.
void WriteLargePair(const std::string& a, const std::string& b, std::uint64_t size)
{
    for (const std::string& path : {a, b}) quarnel::bench::WriteSparseTail(path, size, 0, 3);
    std::vector<char> bytes(std::min<std::uint64_t>(size, 256 << 10));
    std::uint32_t state = 99;
    for (int place = 0; place <= kJumps; ++place) {
        for (char& c : bytes) {
            state = state * 1664525u + 1013904223u;
            c = static_cast<char>(state >> 24);
        }
        const std::uint64_t middle = size / kJumps * static_cast<std::uint64_t>(place);
        const std::uint64_t at =
            std::min(middle > bytes.size() / 2 ? middle - bytes.size() / 2 : 0, size - bytes.size());
        WriteAt(a, at, bytes);
        std::vector<char> changed = bytes;
        for (std::size_t i = 0; i < changed.size(); i += 61) ++changed[i];
        WriteAt(b, at, changed);
    }
}

// The baseline: read() of offsets from .. to - 1 of every file in turn, 1 MiB
// at a time, into one buffer.
void ReadStretch(const std::vector<std::string>& paths, std::uint64_t from, std::uint64_t to)
{
    std::vector<int> fds;
    for (const std::string& path : paths) fds.push_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::vector<char> buffer(kMiB);
    for (std::uint64_t at = from; at < to; at += kMiB) {
        const auto want = static_cast<std::size_t>(std::min(kMiB, to - at));
        for (const int fd : fds) {
            if (::pread(fd, buffer.data(), want, static_cast<off_t>(at)) <= 0)
                throw std::runtime_error("read failed");
        }
    }
    for (const int fd : fds) ::close(fd);
}

// Runs the event loop, sleeping between looks, until `done` holds. A look
// every 2 ms: on a machine of two processors a thread that wakes more often
// takes a share from the survey's two, and the wait overshoots by 1 ms on
// average, under 1% of what is measured here.
void WaitUntil(const std::function<bool()>& done)
{
    if (done()) return;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    look.start(2);
    loop.exec();
}

// The window's shortcuts need it active.
void Activate()
{
    Form5->show();
    Form5->raise();
    Form5->activateWindow();
    std::ignore = QTest::qWaitForWindowActive(Form5);
    Form5->HexPane1->setFocus();
}

// A step's milliseconds: the move, and the window painted again.
struct Steps {
    std::vector<double> ms;
    double median = 0, p95 = 0, slowest = 0;
    void Add(const std::function<void()>& move)
    {
        ms.push_back(1e3 * Seconds([&] {
                         move();
                         Form5->repaint();
                     }));
    }
    void Sum()
    {
        std::sort(ms.begin(), ms.end());
        median = Median(ms);
        p95 = ms[ms.size() * 95 / 100];
        slowest = ms.back();
    }
};

// Pages down from the top and back up, then jumps of the scroll bar spread
// over its whole range, on the files the window shows.
void PageAndJump(Steps& steps)
{
    Form5->Cursor().GoTo(0);
    Form5->repaint();
    for (int page = 0; page < kPages; ++page)
        steps.Add([] { QTest::keyClick(Form5->HexPane1, Qt::Key_PageDown); });
    for (int page = 0; page < kPages; ++page)
        steps.Add([] { QTest::keyClick(Form5->HexPane1, Qt::Key_PageUp); });
    QScrollBar* bar = Form5->ScrollBar1;
    for (int jump = 0; jump < kJumps; ++jump) {
        const int at =
            static_cast<int>((static_cast<long long>(jump) * 37 % kJumps) * bar->maximum() / kJumps);
        steps.Add([&] { bar->setValue(at); });
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    quarnel::bench::Options defaults;
    defaults.runs = 5;
    const quarnel::bench::Options options =
        quarnel::bench::ParseOptions(argc, argv, "quarnel-compare-bench", defaults);
    QApplication qtApplication(argc, argv);

    const std::filesystem::path dir = quarnel::bench::MakeRunFolder(options.dir, "quarnel-compare-bench");
    auto file = [&](const char* name) { return (dir / name).string(); };
    const std::uint64_t stretch = options.sizeMiB * kMiB;
    const std::uint64_t size = stretch + kMiB;
    std::printf("Files in %s: two of %llu MiB, read from the page cache.\n", dir.c_str(),
                static_cast<unsigned long long>(size / kMiB));
    // B differs from A at 0 and at the end of the stretch: F6 from 0 reads the
    // stretch of equal bytes between.
    quarnel::bench::WriteRandomFile(file("a"), size, 1);
    quarnel::bench::WriteChangedCopy(file("a"), file("b"), 0);
    ChangeByte(file("b"), 0);
    ChangeByte(file("b"), stretch);
    ::sync();
    ReadStretch({file("a"), file("b")}, 0, size);

    TApplication application;
    application.Initialize();
    application.CreateForm(Form1);
    application.CreateForm(Form2);
    application.CreateForm(Form3);
    application.CreateForm(Form4);
    application.CreateForm(Form5);
    application.SetTitle(QStringLiteral("Quarnel"));
    ShowCompareWindow(QString::fromStdString(file("a")), QString::fromStdString(file("b")), std::nullopt);
    Form5->resize(1000, 700);
    Activate();
    WaitUntil([] { return Form5->Survey().Ended().has_value(); });

    // 1. F6 across the stretch, against reading it.
    {
        std::vector<double> seeks, reads;
        for (int run = -1; run < options.runs; ++run) {
            Form5->Cursor().GoTo(0);
            Activate();
            const double seek = Seconds([] { QTest::keyClick(Form5->HexPane1, Qt::Key_F6); });
            if (Form5->Cursor().Caret() != stretch) {
                std::fprintf(stderr, "F6 went to %llu, not %llu\n",
                             static_cast<unsigned long long>(Form5->Cursor().Caret()),
                             static_cast<unsigned long long>(stretch));
                return 1;
            }
            const double read = Seconds([&] { ReadStretch({file("a"), file("b")}, 1, stretch + 1); });
            if (run < 0) continue;  // the first of each warms up
            seeks.push_back(seek);
            reads.push_back(read);
        }
        const double seek = Median(seeks), read = Median(reads);
        std::printf("\n1. F6 across %llu MiB of equal bytes, a key event, median of %d\n",
                    static_cast<unsigned long long>(options.sizeMiB), options.runs);
        std::printf("   F6 %.3f s, read() of that stretch of both files %.3f s: %.2f x; goal <= 1.2 x: %s\n",
                    seek, read, seek / read, Verdict(seek / read <= 1.2));
    }

    // 2. The map, from opening the files to its last slice.
    {
        std::vector<double> maps, reads;
        for (int run = -1; run < options.runs; ++run) {
            const double map = Seconds([&] {
                Form5->OpenFiles(QString::fromStdString(file("a")), QString::fromStdString(file("b")));
                WaitUntil([] { return Form5->Survey().Ended().has_value(); });
            });
            if (!Form5->Survey().Ended()->Finished() || Form5->Survey().RangeCount() != 2) {
                std::fprintf(stderr, "the survey did not find the two ranges\n");
                return 1;
            }
            const double read = Seconds([&] { ReadStretch({file("a"), file("b")}, 0, size); });
            if (run < 0) continue;
            maps.push_back(map);
            reads.push_back(read);
        }
        const double map = Median(maps), read = Median(reads);
        std::printf("\n2. The map of two %llu MiB files, from opening them to its last slice, median of %d\n",
                    static_cast<unsigned long long>(size / kMiB), options.runs);
        std::printf("   map %.3f s, read() of both files %.3f s: %.2f x; goal <= 1.2 x: %s\n", map, read,
                    map / read, Verdict(map / read <= 1.2));
    }
    std::filesystem::remove(file("a"));
    std::filesystem::remove(file("b"));

    // 3. Paging and jumping on 16 GiB files, against 1 MiB ones.
    {
        const std::uint64_t large = std::uint64_t{16} << 30;
        WriteLargePair(file("large-a"), file("large-b"), large);
        WriteLargePair(file("small-a"), file("small-b"), kMiB);
        Steps small, measured;
        for (int run = 0; run < options.runs; ++run) {
            for (auto [a, b, steps] :
                 {std::tuple{"small-a", "small-b", &small}, std::tuple{"large-a", "large-b", &measured}}) {
                Form5->OpenFiles(QString::fromStdString(file(a)), QString::fromStdString(file(b)));
                // The steps alone: the map's reading done first.
                WaitUntil([] { return Form5->Survey().Ended().has_value(); });
                Activate();
                Steps warm;
                PageAndJump(warm);
                PageAndJump(*steps);
            }
        }
        small.Sum();
        measured.Sum();
        std::printf(
            "\n3. Paging the panes, %d pages down and up and %d jumps of the scroll bar a run, %d runs, "
            "alternately\n   (a step: the key or the jump, and the repaint of the whole window)\n",
            kPages, kJumps, options.runs);
        std::printf(
            "   baseline: two 1 MiB files:   step median %6.3f ms, 95th percentile %6.3f ms, slowest %6.3f "
            "ms\n",
            small.median, small.p95, small.slowest);
        std::printf(
            "   measured: two 16 GiB files:  step median %6.3f ms, 95th percentile %6.3f ms, slowest %6.3f "
            "ms\n",
            measured.median, measured.p95, measured.slowest);
        std::printf(
            "   ratio of the medians %.2f x; goal: 95 steps in 100 within a frame at 60 Hz (%.1f ms): %s\n",
            measured.median / small.median, kFrameMs, Verdict(measured.p95 <= kFrameMs));
        Form5->Survey().Stop();
    }
    std::filesystem::remove_all(dir);
    return 0;
}
