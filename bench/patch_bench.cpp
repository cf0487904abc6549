// quarnel-patch-bench: patch and probe as users run them, each the companion
// started fresh as a child process, timed in turn with two baselines run the
// same way in the same run: a plain loop that copies the file with read() and
// write() of 1 MiB and fsync()s the copy over the old one, and the same copy
// saved as the companion saves (a new file without a name, synced, renamed
// over the old one, the folder synced), each as many times as the command
// copies the file (once for -o and probe, twice for --in-place, which keeps
// a backup first). Prints each median and the ratios.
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

// Writes all of `size` bytes from `buffer` to `fd`.
bool WriteAll(int fd, const char* buffer, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t written = ::write(fd, buffer + done, size - done);
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// The baselines: copies FROM to each TO in turn, read() and write() of
// 1 MiB, each copy synced before it is closed. Plainly, over the old file
// (O_TRUNC); or, with `unnamed`, as a save that keeps the old file until the
// new one is whole does it: into a new file without a name (O_TMPFILE) in
// TO's folder, synced, given a name, renamed over TO, and the folder synced.
// Run as `quarnel-patch-bench --child-copy[-unnamed] FROM TO...`.
int ChildCopy(bool unnamed, const char* from, int count, char** targets)
{
    std::vector<char> buffer(kMiB);
    for (int i = 0; i < count; ++i) {
        const std::string target = targets[i];
        const std::filesystem::path folder = std::filesystem::absolute(target).parent_path();
        const std::string temporary = (folder / ".bench-copy").string();
        const int in = ::open(from, O_RDONLY | O_CLOEXEC);
        const int out = unnamed ? ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)
                                : ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (in < 0 || out < 0) return 1;
        for (;;) {
            const ssize_t got = ::read(in, buffer.data(), buffer.size());
            if (got < 0) return 1;
            if (got == 0) break;
            if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(got))) return 1;
        }
        if (::fsync(out) != 0) return 1;
        if (unnamed) {
            const std::string self = "/proc/self/fd/" + std::to_string(out);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0 ||
                ::rename(temporary.c_str(), target.c_str()) != 0)
                return 1;
            const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir < 0 || ::fsync(dir) != 0) return 1;
            ::close(dir);
        }
        if (::close(out) != 0) return 1;
        ::close(in);
    }
    return 0;
}

// Runs `ours` and each baseline in turn `runs` times, after one unmeasured
// run of each, so that a drift of the machine touches all alike; returns
// their medians, ours first. Every run of ours must exit 0.
std::vector<double> Alternating(int runs, const std::function<ChildRun()>& ours,
                                const std::vector<std::function<ChildRun()>>& baselines)
{
    ours();
    for (const auto& baseline : baselines) baseline();
    std::vector<std::vector<double>> times(baselines.size() + 1);
    for (int i = 0; i < runs; ++i) {
        const ChildRun run = ours();
        if (run.exitStatus != 0) {
            std::fprintf(stderr, "quarnel-cli exited with %d (signal %d)\n", run.exitStatus, run.termSignal);
            std::exit(1);
        }
        times[0].push_back(run.seconds);
        for (std::size_t b = 0; b < baselines.size(); ++b) times[b + 1].push_back(baselines[b]().seconds);
    }
    std::vector<double> medians;
    for (const std::vector<double>& each : times) medians.push_back(Median(each));
    return medians;
}

// Ours against the plain copy, and against the copy saved as ours is saved,
// which the goal is set for: what the patch's own work adds.
void Print(const char* what, const std::vector<double>& medians)
{
    const double plain = medians[0] / medians[1], likeForLike = medians[0] / medians[2];
    std::printf(
        "%s\n   quarnel-cli %.2f s; plain copy %.2f s: %.2f x; copy saved old-or-new %.2f s: %.2f x; "
        "goal <= %.1f x: %s\n",
        what, medians[0], medians[1], plain, medians[2], likeForLike, kGoal,
        likeForLike <= kGoal ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--child-copy") == 0)
        return ChildCopy(false, argv[2], argc - 3, argv + 3);
    if (argc >= 4 && std::strcmp(argv[1], "--child-copy-unnamed") == 0)
        return ChildCopy(true, argv[2], argc - 3, argv + 3);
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
    const auto copies = [&](std::vector<std::string> targets, bool unnamed) {
        std::vector<std::string> args = {self, unnamed ? "--child-copy-unnamed" : "--child-copy",
                                         file("save.dat")};
        args.insert(args.end(), targets.begin(), targets.end());
        return RunChild(args);
    };

    // Each baseline makes as many copies as the command does.
    const auto baselines = [&](std::vector<std::string> targets) {
        return std::vector<std::function<ChildRun()>>{[=] { return copies(targets, false); },
                                                      [=] { return copies(targets, true); }};
    };
    Print("patch -o (a patched copy, synced, then named)",
          Alternating(
              options.runs,
              [&] {
                  return companion({"patch", "--type", "u32", "-o", file("out.dat"), file("save.dat"), "0=1",
                                    middle + "=2", last + "=3"});
              },
              baselines({file("copy.dat")})));

    // Each run patches the file and leaves a backup, removed after the run
    // (untimed), so that every run keeps its backup as save.dat.bak.
    const auto removeBackups = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().filename().string().rfind("save.dat.bak", 0) == 0)
                std::filesystem::remove(entry);
        }
    };
    Print("patch --in-place (the backup, then the file, each synced)",
          Alternating(
              options.runs,
              [&] {
                  const ChildRun run = companion(
                      {"patch", "--type", "u32", "--in-place", file("save.dat"), "0=1", last + "=3"});
                  removeBackups();
                  return run;
              },
              baselines({file("copy.dat"), file("copy2.dat")})));

    Print("probe (one copy with three values, and its table)",
          Alternating(
              options.runs,
              [&] {
                  return companion({"probe", "--type", "u32", "-o", file("probe.dat"), file("save.dat"), "0",
                                    middle, last});
              },
              baselines({file("copy.dat")})));

    std::filesystem::remove_all(dir);
    return 0;
}
