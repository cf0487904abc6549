// quarnel-patch-bench: patch and probe as users run them, each the companion
// started fresh as a child process, timed alternately with a baseline run the
// same way in the same run: a plain loop that copies the file with read() and
// write() of 1 MiB and fsync()s the copy, as many times as the command copies
// it (once for -o and probe, twice for --in-place, which keeps a backup first).
// Prints each median and the ratio.
//
//   quarnel-patch-bench [--dir DIR] [--size-mib N] [--runs N]
//
// --dir holds the files (default: the system's temporary folder); it needs
// about four times --size-mib (default 1024).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/child_process.h"

namespace {

using quarnel::bench::ChildRun;
using quarnel::bench::Median;
using quarnel::bench::RunChild;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// The goal: a patch costs no more than copying the file as plainly as can be.
constexpr double kGoal = 1.2;

// The baseline: copies FROM to each TO in turn, read() and write() of 1 MiB,
// each copy synced before it is closed. Run as
// `quarnel-patch-bench --child-copy FROM TO...`.
int ChildCopy(const char* from, int count, char** targets)
{
    std::vector<char> buffer(kMiB);
    for (int i = 0; i < count; ++i) {
        const int in = ::open(from, O_RDONLY | O_CLOEXEC);
        const int out = ::open(targets[i], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (in < 0 || out < 0) return 1;
        for (;;) {
            const ssize_t got = ::read(in, buffer.data(), buffer.size());
            if (got < 0) return 1;
            if (got == 0) break;
            for (ssize_t done = 0; done < got;) {
                const ssize_t written =
                    ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
                if (written <= 0) return 1;
                done += written;
            }
        }
        if (::fsync(out) != 0 || ::close(out) != 0) return 1;
        ::close(in);
    }
    return 0;
}

// Runs `ours` and `baseline` alternately `runs` times after one unmeasured
// run of each, so that a drift of the machine touches both alike; returns
// their medians. Every run of ours must exit 0.
std::pair<double, double> Alternating(int runs, const std::function<ChildRun()>& ours,
                                      const std::function<ChildRun()>& baseline)
{
    ours();
    baseline();
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        const ChildRun run = ours();
        if (run.exitStatus != 0) {
            std::fprintf(stderr, "quarnel-cli exited with %d (signal %d)\n", run.exitStatus, run.termSignal);
            std::exit(1);
        }
        a.push_back(run.seconds);
        b.push_back(baseline().seconds);
    }
    return {Median(a), Median(b)};
}

void Print(const char* what, const char* baseline, std::pair<double, double> times)
{
    const double ratio = times.first / times.second;
    std::printf("%s\n   quarnel-cli %.2f s, %s %.2f s: %.2f x; goal <= %.1f x: %s\n", what, times.first,
                baseline, times.second, ratio, kGoal, ratio <= kGoal ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--child-copy") == 0) return ChildCopy(argv[2], argc - 3, argv + 3);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const quarnel::bench::Options options =
        quarnel::bench::ParseOptions(argc, argv, "quarnel-patch-bench", {.sizeMiB = 1024, .runs = 5});
    const std::string cli = QUARNEL_CLI;
    const std::string self = quarnel::bench::SelfPath();
    const std::filesystem::path dir = quarnel::bench::MakeRunFolder(options.dir, "quarnel-patch-bench");
    const auto file = [&](const char* name) { return (dir / name).string(); };
    const std::uint64_t size = options.sizeMiB * kMiB;
    quarnel::bench::WriteRandomFile(file("save.dat"), size, 11);
    std::printf("%llu MiB file in %s, %d runs each (medians)\n",
                static_cast<unsigned long long>(options.sizeMiB), dir.c_str(), options.runs);

    // Three writes: at the start, across the middle block's edge, at the end.
    const std::string middle = std::to_string(size / 2 - 2), last = std::to_string(size - 4);
    const auto companion = [&](std::vector<std::string> args) {
        args.insert(args.begin(), cli);
        return RunChild(args);
    };
    const auto copies = [&](std::vector<std::string> targets) {
        std::vector<std::string> args = {self, "--child-copy", file("save.dat")};
        args.insert(args.end(), targets.begin(), targets.end());
        return RunChild(args);
    };

    Print("patch -o (a patched copy, synced, then named)", "read(), write() and fsync() of a copy",
          Alternating(
              options.runs,
              [&] {
                  return companion({"patch", "--type", "u32", "-o", file("out.dat"), file("save.dat"), "0=1",
                                    middle + "=2", last + "=3"});
              },
              [&] { return copies({file("copy.dat")}); }));

    // Each run patches the file and leaves a backup; the backups go between
    // runs, so that every run keeps its backup as save.dat.bak.
    const auto removeBackups = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().filename().string().rfind("save.dat.bak", 0) == 0)
                std::filesystem::remove(entry);
        }
    };
    Print("patch --in-place (the backup, then the file, each synced)", "two such copies",
          Alternating(
              options.runs,
              [&] {
                  const ChildRun run = companion(
                      {"patch", "--type", "u32", "--in-place", file("save.dat"), "0=1", last + "=3"});
                  removeBackups();
                  return run;
              },
              [&] {
                  return copies({file("copy.dat"), file("copy2.dat")});
              }));

    Print("probe (one copy with three values, and its table)", "read(), write() and fsync() of a copy",
          Alternating(
              options.runs,
              [&] {
                  return companion({"probe", "--type", "u32", "-o", file("probe.dat"), file("save.dat"), "0",
                                    middle, last});
              },
              [&] { return copies({file("copy.dat")}); }));

    std::filesystem::remove_all(dir);
    return 0;
}
