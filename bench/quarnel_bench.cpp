// quarnel-bench: the program as users run it. Every figure is the whole
// companion started fresh as a child process, timed alternately with a
// baseline that also runs as a fresh process in the same run, on files the
// benchmark makes itself; each line prints the ratio and the goal.
//
//   quarnel-bench [--tracking] [--dir DIR] [--size-mib N] [--dense-mib N] [--runs N]
//
// --tracking runs only the tracking searches (7 and 8), on four snapshots.
//
// --dir holds the files (default: the system's temporary folder); it needs
// about 5 GiB plus 45 times --dense-mib for the results file of the
// every-offset case.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/child_process.h"

namespace {

using quarnel::bench::ChildOptions;
using quarnel::bench::ChildRun;
using quarnel::bench::Median;
using quarnel::bench::RunChild;

// Both the block size of every read and write baseline and the divisor for the MiB figures
// printed.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

const char* Verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

// The baseline of reading: one thread, read() of every file in turn, 1 MiB
// at a time, into a plain buffer. Run as `quarnel-bench --child-read FILE...`.
int ChildRead(int count, char** paths)
{
    // One descriptor per path, in argument order. The loop below reads them in turn, one block
    // from each per round.
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) fds.push_back(::open(paths[i], O_RDONLY | O_CLOEXEC));
    std::vector<char> buffer(kMiB);
    for (bool more = true; more;) {
        // The read is on the left of &&, so every file is still read in the round in which another
        // runs out. The loop stops after the first round in which any read returns 0 or fails. For
        // equal sizes, as every caller here passes, that means all data plus one round of empty
        // reads.
        for (const int fd : fds) more = ::read(fd, buffer.data(), buffer.size()) > 0 && more;
    }
    // Always exits 0, so a failed open or read does not stop the timing.
    return 0;
}

// The baseline of writing: write() of `bytes` bytes that nothing could
// compress, 1 MiB at a time, into a new file; with "fsync", synced before it
// is closed. Run as `quarnel-bench --child-write PATH BYTES [fsync]`.
int ChildWrite(const char* path, std::uint64_t bytes, bool sync)
{
    // The block is filled once and reused for every write, so making data costs nothing inside the
    // write loop.
    std::vector<std::uint8_t> block(kMiB);
    std::uint64_t state = 88172645463325252ull;
    // Each byte is the low eight bits of the state after one xorshift step, starting from a fixed
    // state. Every run therefore writes the same bytes.
    for (std::size_t i = 0; i < block.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        block[i] = static_cast<std::uint8_t>(state);
    }
    // O_TRUNC replaces whatever an earlier run left, so the file ends at exactly `bytes`.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 1;
    for (std::uint64_t done = 0; done < bytes;) {
        // For example, the second block begins with 1048576 in native byte order over its first
        // eight random bytes.
        std::memcpy(block.data(), &done, sizeof done);  // no two blocks alike
        // The last block is shortened: 2.5 MiB is written as 1 MiB, 1 MiB and 0.5 MiB.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kMiB, bytes - done));
        const ssize_t written = ::write(fd, block.data(), want);
        // A zero or failed write ends with status 1. A short write advances `done` only by what
        // was written.
        if (written <= 0) return 1;
        done += static_cast<std::uint64_t>(written);
    }
    if (sync && ::fsync(fd) != 0) return 1;
    // The result of close is checked too, so any error it reports gives the parent status 1.
    return ::close(fd) == 0 ? 0 : 1;
}

// Runs `ours` and `baseline` alternately `runs` times (so that a drift of the
// machine's speed touches both alike) and returns their medians, after one
// unmeasured run of each. Checks that every run of ours exits as expected.
std::pair<double, double> Alternating(int runs, const std::function<ChildRun()>& ours,
                                      const std::function<ChildRun()>& baseline, int expectedStatus = 0)
{
    // Neither warm-up run is timed and neither exit status is checked. The first runs pay for
    // loading the program and for caches not yet filled.
    ours();
    baseline();
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        // Only the companion's exit status is checked; the baseline's time is used whatever its
        // status.
        const ChildRun run = ours();
        if (run.exitStatus != expectedStatus) {
            std::fprintf(stderr, "quarnel-cli exited with %d (signal %d)\n", run.exitStatus, run.termSignal);
            std::exit(1);
        }
        a.push_back(run.seconds);
        b.push_back(baseline().seconds);
    }
    return {Median(a), Median(b)};
}

// Uses the error_code overload, so a missing file gives 0 rather than an exception. Sections 3 and
// 6 rely on this.
std::uint64_t FileSize(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::uint64_t>(size);
}

// The value a little-endian u32 holds at `offset` of `path`.
std::uint32_t U32At(const std::string& path, std::uint64_t offset)
{
    // Zeroed first, so any bytes the read does not supply count as zero.
    std::uint8_t bytes[4] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    [[maybe_unused]] const ssize_t got = ::pread(fd, bytes, 4, static_cast<off_t>(offset));
    ::close(fd);
    // Assembled byte by byte, so the result is little-endian whatever the host's order. The top
    // byte is widened to u32 before its shift of 24, because shifted as a promoted int it could
    // pass the sign bit. Bytes 78 56 34 12 give 0x12345678.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

// Runs the sections in the order 1, 2, 8, 7, 8, 4, 5, 3, 6 rather than by number, because later
// sections reuse files made earlier: a and b serve 2, 7, 8 and 4, and the dense pair serves 5, 3
// and 6. Files are removed as soon as their last section ends, to keep the space the folder needs
// down.
int main(int argc, char** argv)
{
    // The child modes are checked before anything else, so a run of this program as its own
    // baseline skips option parsing and folder making and does only its one job.
    if (argc >= 2 && std::strcmp(argv[1], "--child-read") == 0) return ChildRead(argc - 2, argv + 2);
    if (argc >= 4 && std::strcmp(argv[1], "--child-write") == 0) {
        // The parent passes an empty fourth argument when it wants no sync, and that does not
        // equal "fsync".
        return ChildWrite(argv[2], std::stoull(argv[3]), argc >= 5 && std::strcmp(argv[4], "fsync") == 0);
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // --tracking is recognised only as the very first argument.
    const bool trackingOnly = argc >= 2 && std::strcmp(argv[1], "--tracking") == 0;
    if (trackingOnly) {
        // Drops --tracking by moving the program name one slot along and advancing argv, so
        // ParseOptions sees the program name followed by the remaining options.
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    const quarnel::bench::Options options = quarnel::bench::ParseOptions(argc, argv, "quarnel-bench", {});
    // QUARNEL_CLI is a macro from outside this file; it names the companion executable that every
    // timed run starts.
    const std::string cli = QUARNEL_CLI;
    // This program's own path, used to start it again in the --child-read and --child-write modes.
    const std::string self = quarnel::bench::SelfPath();
    const std::filesystem::path dir = quarnel::bench::MakeRunFolder(options.dir, "quarnel-bench");
    auto file = [&](const char* name) { return (dir / name).string(); };
    const int runs = options.runs;
    const std::uint64_t size = options.sizeMiB * kMiB;
    const std::uint64_t dense = options.denseMiB * kMiB;
    // Puts the companion's path in front of the arguments. Without ChildOptions the child runs
    // with no limit, pipe or signal.
    auto companion = [&](std::vector<std::string> args, const ChildOptions& child = {}) {
        args.insert(args.begin(), cli);
        return RunChild(args, child);
    };
    // Every read baseline is this program started again with --child-read, so it pays the same
    // process start-up as the companion.
    auto readBaseline = [&](std::vector<std::string> paths) {
        paths.insert(paths.begin(), {self, "--child-read"});
        return RunChild(paths);
    };

    std::printf("Files in %s; quarnel-cli and every baseline run as fresh processes, alternately.\n",
                dir.c_str());

    // 1. Start-up.
    quarnel::bench::WriteRandomFile(file("small-a"), 100, 11);
    // Made even with --tracking, which is why both names are among the expected files at the end
    // of section 6.
    quarnel::bench::WriteRandomFile(file("small-b"), 100, 12);
    if (!trackingOnly) {
        // Each run lasts only milliseconds, so many more runs are taken: at least 50, otherwise 40
        // times --runs (runs 5 gives 200).
        const int startRuns = std::max(runs * 40, 50);
        const auto [ours, cmp] = Alternating(
            startRuns,
            [&] {
                return companion({"--mode", "diff", "-A", file("small-a"), "-B", file("small-b")});
            },
            [&] {
                return RunChild({"/usr/bin/cmp", "-l", file("small-a"), file("small-b")});
            });
        std::printf("\n1. Two 100-byte files, difference search, whole process, median of %d\n", startRuns);
        std::printf("   quarnel-cli %.2f ms, cmp -l %.2f ms: %.2f x; goal <= 1.5 x: %s\n", ours * 1e3,
                    cmp * 1e3, ours / cmp, Verdict(ours / cmp <= 1.5));
    }

    // 2. Few differences in large files.
    std::printf("\nMaking %llu MiB files...\n", static_cast<unsigned long long>(options.sizeMiB));
    quarnel::bench::WriteRandomFile(file("a"), size, 1);
    quarnel::bench::WriteChangedCopy(file("a"), file("b"), 1000);
    // Files just made are still being written back to the disk: measured
    // now, every figure would pay for that.
    ::sync();
    // With --tracking, sections 2 and the first 8 are skipped, but a and b are still made because
    // the tracking searches use them.
    if (!trackingOnly) {
        const auto [ours, read] = Alternating(
            runs,
            [&] {
                // Output goes to /dev/null, so the companion is measured on reading and comparing,
                // against a loop that only reads.
                return companion({"--mode", "diff", "-A", file("a"), "-B", file("b"), "-o", "/dev/null"});
            },
            [&] {
                return readBaseline({file("a"), file("b")});
            });
        std::printf("\n2. Two %llu MiB files, 1,000 differences, -o /dev/null, page-cached, median of %d\n",
                    static_cast<unsigned long long>(options.sizeMiB), runs);
        std::printf("   quarnel-cli %.3f s, read() loop %.3f s: %.2f x; goal <= 1.25 x: %s\n", ours, read,
                    ours / read, Verdict(ours / read <= 1.25));
        // The companion is timed against itself here. No goal is checked; the ratio shows only
        // what --progress adds.
        const auto [withProgress, without] = Alternating(
            runs,
            [&] {
                return companion(
                    {"--mode", "diff", "-A", file("a"), "-B", file("b"), "-o", "/dev/null", "--progress"});
            },
            [&] {
                return companion({"--mode", "diff", "-A", file("a"), "-B", file("b"), "-o", "/dev/null"});
            });
        std::printf("   with --progress %.3f s, without %.3f s: %.3f x (what the progress display costs)\n",
                    withProgress, without, withProgress / without);

        // 8. The same pair as difference ranges.
        const auto [ranges, diff] = Alternating(
            runs,
            [&] {
                // The same pair through the ranges command, timed against --mode diff, must be no
                // slower than it.
                return companion({"ranges", "-o", "/dev/null", file("a"), file("b")});
            },
            [&] {
                return companion({"--mode", "diff", "-A", file("a"), "-B", file("b"), "-o", "/dev/null"});
            });
        std::printf("\n8. The same pair as difference ranges, -o /dev/null, median of %d\n", runs);
        std::printf(
            "   quarnel-cli ranges %.3f s, quarnel-cli --mode diff %.3f s: %.2f x; goal <= 1.0 x: %s\n",
            ranges, diff, ranges / diff, Verdict(ranges / diff <= 1.0));
    }

    // 7. Tracking a value across snapshots.
    {
        // c and d are b copied with no changes, so conditions of equality hold from b to c and
        // from c to d.
        quarnel::bench::WriteChangedCopy(file("b"), file("c"), 0);
        quarnel::bench::WriteChangedCopy(file("b"), file("d"), 0);
        ::sync();
        // The changes of b are +1 at every (size / 1000)th byte: a u8 or u32
        // that starts there is found again, one more, in b.
        const std::uint64_t step = size / 1000;
        // Taken at one of b's change points, halfway through the file. For 1024 MiB, step is
        // 1073741 and the offset is 536870500.
        const std::uint32_t wide = U32At(file("a"), step * 500);
        std::printf("\n7. Tracking a value, %llu MiB snapshots, few candidates, median of %d\n",
                    static_cast<unsigned long long>(options.sizeMiB), runs);
        struct Track {
            const char* name;
            std::vector<std::string> args;
            std::vector<std::string> files;
        };
        // The low byte of the little-endian u32 is the byte at that very offset, so the u8
        // searches start from the same place.
        const std::string u8Value = "=" + std::to_string(U32At(file("a"), step * 500) & 0xFF);
        const std::string u32Value = "=" + std::to_string(wide);
        // Each track lists the files its baseline reads, which are exactly the snapshots the
        // command reads. The ratio is then what the search costs beyond reading them.
        const std::vector<Track> tracks = {
            {"u8, 2 snapshots",
             {"--type", "u8", file("a"), u8Value, file("b"), "+1"},
             {file("a"), file("b")}},
            {"u32, 2 snapshots",
             {"--type", "u32", file("a"), u32Value, file("b"), ">"},
             {file("a"), file("b")}},
            {"u8, 4 snapshots",
             {"--type", "u8", file("a"), u8Value, file("b"), "+1", file("c"), "==", file("d"), "=="},
             {file("a"), file("b"), file("c"), file("d")}},
            {"u32, 4 snapshots",
             {"--type", "u32", file("a"), u32Value, file("b"), ">", file("c"), "==", file("d"), "*"},
             {file("a"), file("b"), file("c"), file("d")}},
            {"u32 aligned, 4 snapshots",
             {"--type", "u32", "--aligned", file("a"), u32Value, file("b"), ">", file("c"), "==", file("d"),
              "*"},
             {file("a"), file("b"), file("c"), file("d")}},
        };
        double worst = 0;
        for (const Track& track : tracks) {
            // Every track command writes its results to /dev/null, as the read baseline writes
            // nothing.
            std::vector<std::string> args = {"track", "-o", "/dev/null"};
            args.insert(args.end(), track.args.begin(), track.args.end());
            const auto [ours, read] = Alternating(
                runs, [&] { return companion(args); }, [&] { return readBaseline(track.files); });
            std::printf("   %-24s quarnel-cli track %.3f s, read() loop of the snapshots %.3f s: %.2f x\n",
                        track.name, ours, read, ours / read);
            worst = std::max(worst, ours / read);
        }
        std::printf("   goal: every tracking search <= 1.5 x: worst %.2f x, %s\n", worst,
                    Verdict(worst <= 1.5));

        // 8. References, every type at once, text and the narrowing counts.
        // A name in CP932 in all four snapshots, where the u32 is not.
        const std::string name = "\x83\x7c\x81\x5b\x83\x56\x83\x87\x83\x93";  // ポーション
        // Written in place, without O_TRUNC, after section 7 has been timed. The ten bytes are
        // then the same in all four snapshots, and each file keeps its size.
        for (const char* snapshot : {"a", "b", "c", "d"}) {
            const int fd = ::open(file(snapshot).c_str(), O_WRONLY | O_CLOEXEC);
            [[maybe_unused]] const ssize_t written =
                ::pwrite(fd, name.data(), name.size(), static_cast<off_t>(step * 250));
            ::close(fd);
        }
        // The read baseline for every search in this section is one pass over all four snapshots.
        const std::vector<std::string> four = {file("a"), file("b"), file("c"), file("d")};
        const auto track = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {"track", "-o", "/dev/null"});
            return companion(args);
        };
        // Times one track command against reading the four files, prints the pair and returns the
        // ratio, so that the caller can check a goal against it.
        const auto vsRead = [&](const char* what, const std::vector<std::string>& args) {
            const auto [ours, read] = Alternating(
                runs, [&] { return track(args); }, [&] { return readBaseline(four); });
            std::printf("   %-44s %.3f s, read() loop %.3f s: %.2f x\n", what, ours, read, ours / read);
            return ours / read;
        };
        std::printf(
            "\n8. Tracking, 4 snapshots of %llu MiB: references, every type, text, the counts; median of "
            "%d\n",
            static_cast<unsigned long long>(options.sizeMiB), runs);
        // The two condition lists differ only in what the last two snapshots are compared with: ==
        // == here, ==@2 and ==@1 below.
        const std::vector<std::string> previous = {"--type", "u32",     file("a"), u32Value,  file("b"),
                                                   ">",      file("c"), "==",      file("d"), "=="};
        const std::vector<std::string> referenced = {"--type", "u32",     file("a"), u32Value,  file("b"),
                                                     ">",      file("c"), "==@2",    file("d"), "==@1"};
        // The two forms are timed against each other, not against reading. The 1.05 limit allows
        // for run-to-run noise.
        const auto [withReferences, withPrevious] = Alternating(
            runs, [&] { return track(referenced); }, [&] { return track(previous); });
        std::printf(
            "   u32 =V > ==@2 ==@1 %.3f s, the same with == == %.3f s: %.3f x; goal: no slower "
            "(<= 1.05 x, the runs' noise): %s\n",
            withReferences, withPrevious, withReferences / withPrevious,
            Verdict(withReferences / withPrevious <= 1.05));

        const double everyValue =
            vsRead("every type, both orders, =V > == *",
                   {"--type", "any", file("a"), u32Value, file("b"), ">", file("c"), "==", file("d"), "*"});
        std::printf("   goal <= 2.5 x: %s\n", Verdict(everyValue <= 2.5));
        std::printf("   * then != == == (no number known), as the types grow:\n");
        // These three keep the same conditions and widen only the set of types. Their ratios are
        // printed with no goal, and the return values are dropped.
        vsRead("  one type (u32)",
               {"--type", "u32", file("a"), "*", file("b"), "!=", file("c"), "==", file("d"), "=="});
        vsRead("  every type, one order (12 types)", {"--type", "any", "--byte-order", "le", file("a"), "*",
                                                      file("b"), "!=", file("c"), "==", file("d"), "=="});
        vsRead("  every type, both orders (22 types)",
               {"--type", "any", file("a"), "*", file("b"), "!=", file("c"), "==", file("d"), "=="});
        const double text = vsRead("text in CP932, =\"ポーション\" == == *",
                                   {"--type", "text", file("a"), "=\"ポーション\"", file("b"),
                                    "==", file("c"), "==", file("d"), "*"});
        std::printf("   goal <= 1.5 x: %s\n", Verdict(text <= 1.5));

        // What counting costs: --stats checks the conditions in the
        // snapshots' order and counts after each.
        struct Counted {
            const char* name;
            std::vector<std::string> args;
        };
        // Each entry is timed with --stats put before its own arguments and without it. The ratio
        // is the cost of the counts alone.
        const std::vector<Counted> counted = {
            {"u32 =V > == ==", previous},
            {"u32 * != == ==",
             {"--type", "u32", file("a"), "*", file("b"), "!=", file("c"), "==", file("d"), "=="}},
            {"every type =V > == *",
             {"--type", "any", file("a"), u32Value, file("b"), ">", file("c"), "==", file("d"), "*"}},
            {"text =\"ポーション\" == == *",
             {"--type", "text", file("a"), "=\"ポーション\"", file("b"), "==", file("c"), "==", file("d"),
              "*"}},
        };
        double worstCount = 0;
        for (const Counted& c : counted) {
            std::vector<std::string> withStats = c.args;
            // The result is track -o /dev/null --stats followed by the conditions, because track()
            // prepends its words afterwards.
            withStats.insert(withStats.begin(), "--stats");
            const auto [stats, plain] = Alternating(
                runs, [&] { return track(withStats); }, [&] { return track(c.args); });
            std::printf("   %-32s --stats %.3f s, without %.3f s: %.3f x\n", c.name, stats, plain,
                        stats / plain);
            worstCount = std::max(worstCount, stats / plain);
        }
        std::printf("   goal: the counts add <= 5%%: worst %.3f x, %s\n", worstCount,
                    Verdict(worstCount <= 1.05));
        // c's name is reused in section 4 for an unrelated random file.
        std::filesystem::remove(file("c"));
        std::filesystem::remove(file("d"));
    }
    // A tracking-only run ends here and never makes the dense files.
    if (trackingOnly) {
        std::filesystem::remove_all(dir);
        return 0;
    }

    // 4. Every offset differs, under an address-space limit.
    quarnel::bench::WriteRandomFile(file("c"), size, 2);
    {
        // One untimed run with no baseline: the goal is only that the search finishes with exit 0
        // under the address-space limit.
        ChildOptions limited;
        limited.addressSpaceLimit = 2000000000;
        const ChildRun run =
            companion({"--mode", "diff", "-A", file("a"), "-B", file("c"), "-o", "/dev/null"}, limited);
        std::printf(
            "\n4. Every offset differs, two unrelated %llu MiB files, -o /dev/null, under prlimit "
            "--as=2000000000\n",
            static_cast<unsigned long long>(options.sizeMiB));
        // The signal number is added only when the child was ended by a signal.
        std::printf("   exit status %d%s in %.1f s, peak RSS %.1f MiB; goal: finishes, exit 0: %s\n",
                    run.exitStatus,
                    run.termSignal ? (" (signal " + std::to_string(run.termSignal) + ")").c_str() : "",
                    run.seconds, static_cast<double>(run.peakRss) / kMiB, Verdict(run.exitStatus == 0));
    }
    // Removed before the dense pair is made, so both sets never take up the folder at the same
    // time.
    std::filesystem::remove(file("a"));
    std::filesystem::remove(file("b"));
    std::filesystem::remove(file("c"));

    // 5, 3 and 6. Every offset differs: to a pipe, to a file on disk, and interrupted.
    quarnel::bench::WriteRandomFile(file("d1"), dense, 3);
    quarnel::bench::WriteRandomFile(file("d2"), dense, 4);
    ::sync();
    // No -o, so results go to standard output: piped in section 5, given a file in sections 3 and
    // 6.
    const std::vector<std::string> denseSearch = {"--mode", "diff", "-A", file("d1"), "-B", file("d2")};
    {
        ChildOptions piped;
        // Peak RSS is that of quarnel-cli itself. The goal also requires exit 0, so a run that
        // fails while small does not count as met.
        piped.stdoutCommand = "wc -l";
        const ChildRun run = companion(denseSearch, piped);
        std::printf("\n5. Every offset differs, two unrelated %llu MiB files, piped to wc -l\n",
                    static_cast<unsigned long long>(options.denseMiB));
        std::printf("   %.1f s, peak RSS of quarnel-cli %.1f MiB; goal <= 64 MiB: %s\n", run.seconds,
                    static_cast<double>(run.peakRss) / kMiB,
                    Verdict(run.exitStatus == 0 && run.peakRss <= 64 * kMiB));
    }
    {
        // Between 1 and 3 runs, because each run writes gigabytes: runs 5 gives 3, runs 0 gives 1.
        const int denseRuns = std::max(1, std::min(runs, 3));
        std::vector<std::string> toFile = denseSearch;
        toFile.insert(toFile.end(), {"-o", file("report.txt")});
        // An unmeasured run that gives the results file's size for the write baseline. Its exit
        // status counts in the verdict, because the timed runs' status is checked only against 0.
        ChildRun first = companion(toFile);
        const std::uint64_t bytes = FileSize(file("report.txt"));
        std::filesystem::remove(file("report.txt"));
        const std::string bytesText = std::to_string(bytes);
        // Removing the file after each run means every timed save creates a new file rather than
        // replacing one.
        auto ours = [&] {
            const ChildRun run = companion(toFile);
            std::filesystem::remove(file("report.txt"));
            return run;
        };
        auto write = [&](bool sync) {
            // Writes exactly as many bytes as the results file held, so the two differ only in how
            // the bytes are produced.
            const ChildRun run =
                RunChild({self, "--child-write", file("write.bin"), bytesText, sync ? "fsync" : ""});
            std::filesystem::remove(file("write.bin"));
            return run;
        };
        // The save syncs its data before the new file takes the old one's
        // name, so the like-for-like baseline is write() and fsync(); plain
        // write() is shown too, with what fsync adds.
        const auto [oursTime, syncedTime] = Alternating(denseRuns, ours, [&] { return write(true); });
        // Plain and synced writes are paired with each other, so what fsync adds is measured
        // within one alternation, not across two.
        const auto [plainTime, syncedAgain] = Alternating(
            denseRuns, [&] { return write(false); }, [&] { return write(true); });
        std::printf("\n3. Every offset differs, -o a file in %s, %.2f GB, median of %d\n", dir.c_str(),
                    static_cast<double>(bytes) / 1e9, denseRuns);
        std::printf(
            "   quarnel-cli %.2f s, write() and fsync() of as many bytes %.2f s: %.2f x; goal <= 1.2 x: %s\n",
            oursTime, syncedTime, oursTime / syncedTime,
            Verdict(first.exitStatus == 0 && oursTime / syncedTime <= 1.2));
        std::printf(
            "   write() alone %.2f s (quarnel-cli %.2f x that); fsync adds %.2f s to writing those bytes "
            "(%.2f s with it in the same pairs)\n",
            plainTime, oursTime / plainTime, syncedAgain - plainTime, syncedAgain);

        // 6. SIGTERM part-way through a save over an existing file.
        const std::string old = "the old report\r\n";
        // Creates report.txt empty, so the open below without O_CREAT succeeds.
        quarnel::bench::WriteRandomFile(file("report.txt"), 0, 0);
        {
            // The 16 bytes of the old text become the file that the interrupted save must leave as
            // it was.
            const int fd = ::open(file("report.txt").c_str(), O_WRONLY | O_TRUNC);
            [[maybe_unused]] const ssize_t written = ::write(fd, old.data(), old.size());
            ::close(fd);
        }
        ChildOptions interrupted;
        interrupted.signal = SIGTERM;
        // A third of the median save time, but at least half a second. A 6 s save is signalled at
        // 2 s, a 0.9 s save at 0.5 s.
        interrupted.signalAfter = std::max(0.5, oursTime / 3);
        const ChildRun run = companion(toFile, interrupted);
        // The run's own files are expected; anything else was left behind.
        const std::set<std::string> runFiles = {"small-a", "small-b", "a",  "b",         "c",
                                                "d",       "d1",      "d2", "report.txt"};
        // Every name in the folder that is not one of the run's own files is gathered here, with a
        // leading space, for the printout.
        std::string leftBehind;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (!runFiles.contains(name)) leftBehind += " " + name;
        }
        // Untouched is judged by size alone, against the 16 bytes written above.
        const bool untouched = FileSize(file("report.txt")) == old.size();
        std::printf("\n6. SIGTERM %.1f s into that save over an existing file\n", interrupted.signalAfter);
        // The goal requires exit status 128 + SIGTERM, 143 on Linux: the status reported for a
        // child that ended on SIGTERM.
        std::printf(
            "   exit status %d, old file %s, left beside it:%s; goal: 143, untouched, nothing left: %s\n",
            run.exitStatus, untouched ? "untouched" : "CHANGED",
            leftBehind.empty() ? " nothing" : leftBehind.c_str(),
            Verdict(run.exitStatus == 128 + SIGTERM && untouched && leftBehind.empty()));
    }

    // The whole run folder goes, including any files that section 6 found left behind.
    std::filesystem::remove_all(dir);
    return 0;
}
