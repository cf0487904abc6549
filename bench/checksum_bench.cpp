// quarnel-checksum-bench: `quarnel-cli checksum find` with every algorithm as
// users run it, the companion started fresh as a child process, against a
// baseline run the same way in the same run: a plain read() of the same
// snapshots, 1 MiB at a time. The snapshots are pseudo-random bytes with a
// few bytes changed from one to the next and a CRC-32 of the rest at the end,
// which the run checks is found. Prints the medians, their ratio and the
// goal (four 1 MiB snapshots in at most 5 s); then how the time grows with
// the snapshots' size and with the number of changed bytes.
//
//   quarnel-checksum-bench [--dir DIR] [--size-mib N] [--runs N]
//
// --size-mib is the size of the main case (default 1); the growth lines run
// 1, 4 and 16 MiB and 1, 16 and 256 changed bytes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "bench/bench_support.h"
#include "bench/child_process.h"
#include "core/checksum/checksum_algorithm.h"
#include "core/checksum/checksum_state.h"

namespace {

using quarnel::bench::ChildRun;
using quarnel::bench::Median;
using quarnel::bench::RunChild;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr int kSnapshots = 4;
constexpr double kGoalSeconds = 5.0;

// The baseline: reads every file given, 1 MiB at a time, and nothing more.
// Run as `quarnel-checksum-bench --child-read FILE...`.
int ChildRead(int count, char** paths)
{
    std::vector<char> buffer(kMiB);
    for (int i = 0; i < count; ++i) {
        const int in = ::open(paths[i], O_RDONLY | O_CLOEXEC);
        if (in < 0) return 1;
        for (;;) {
            const ssize_t got = ::read(in, buffer.data(), buffer.size());
            if (got < 0) return 1;
            if (got == 0) break;
        }
        ::close(in);
    }
    return 0;
}

// Writes kSnapshots snapshots of `size` bytes into `dir`: random bytes, each
// with `changes` bytes changed from the one before (at random offsets), and a
// little-endian CRC-32 of all before it in the last four bytes. Returns their
// paths.
std::vector<std::string> MakeSnapshots(const std::filesystem::path& dir, std::uint64_t size,
                                       std::uint64_t changes)
{
    std::mt19937_64 random(size * 1000 + changes);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    std::vector<std::string> paths;
    for (int s = 0; s < kSnapshots; ++s) {
        if (s > 0) {
            for (std::uint64_t c = 0; c < changes; ++c) bytes[random() % (size - 4)] += 1;
        }
        const std::uint32_t crc =
            quarnel::ChecksumOf(quarnel::ChecksumAlgorithm::Crc32, std::span(bytes.data(), size - 4));
        for (int k = 0; k < 4; ++k) bytes[size - 4 + k] = static_cast<std::uint8_t>(crc >> (8 * k));
        paths.push_back((dir / ("snapshot" + std::to_string(s + 1) + ".bin")).string());
        std::ofstream(paths.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
    }
    return paths;
}

struct Medians {
    double find = 0;
    double read = 0;
};

// Runs the finder and the baseline in turn `runs` times, after one unmeasured
// run of each, so that a drift of the machine touches both alike. The
// finder's output goes to `output`, which must name the trailer's CRC-32.
Medians Measure(const std::string& cli, const std::string& self, const std::vector<std::string>& paths,
                std::uint64_t size, int runs, const std::string& output)
{
    std::vector<std::string> find = {cli, "checksum", "find", "--no-progress"};
    find.insert(find.end(), paths.begin(), paths.end());
    std::vector<std::string> read = {self, "--child-read"};
    read.insert(read.end(), paths.begin(), paths.end());
    const quarnel::bench::ChildOptions toOutput{.stdoutPath = output};

    const ChildRun first = RunChild(find, toOutput);
    std::ifstream in(output);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string rule = "crc32:le@" + std::to_string(size - 4) + "=0.." + std::to_string(size - 5);
    if (first.exitStatus != 0 || text.find(rule) == std::string::npos) {
        std::fprintf(stderr, "quarnel-cli exited with %d (signal %d) or did not find %s\n", first.exitStatus,
                     first.termSignal, rule.c_str());
        std::exit(1);
    }
    std::ignore = RunChild(read);
    std::vector<double> finds, reads;
    for (int i = 0; i < runs; ++i) {
        const ChildRun run = RunChild(find, toOutput);
        if (run.exitStatus != 0) {
            std::fprintf(stderr, "quarnel-cli exited with %d (signal %d)\n", run.exitStatus, run.termSignal);
            std::exit(1);
        }
        finds.push_back(run.seconds);
        reads.push_back(RunChild(read).seconds);
    }
    return {Median(finds), Median(reads)};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child-read") == 0) return ChildRead(argc - 2, argv + 2);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const quarnel::bench::Options options =
        quarnel::bench::ParseOptions(argc, argv, "quarnel-checksum-bench", {.sizeMiB = 1, .runs = 5});
    const std::string cli = QUARNEL_CLI;
    const std::string self = quarnel::bench::SelfPath();
    const std::filesystem::path dir = quarnel::bench::MakeRunFolder(options.dir, "quarnel-checksum-bench");
    const std::string output = (dir / "found.txt").string();
    const auto measure = [&](std::uint64_t sizeMiB, std::uint64_t changes, int runs) {
        const std::filesystem::path folder = dir / (std::to_string(sizeMiB) + "-" + std::to_string(changes));
        std::filesystem::create_directory(folder);
        const std::vector<std::string> paths = MakeSnapshots(folder, sizeMiB * kMiB, changes);
        const Medians medians = Measure(cli, self, paths, sizeMiB * kMiB, runs, output);
        std::filesystem::remove_all(folder);
        return medians;
    };

    std::printf("checksum find, every algorithm, %d snapshots, %d runs each (medians), in %s\n", kSnapshots,
                options.runs, dir.c_str());
    const Medians main = measure(options.sizeMiB, 16, options.runs);
    std::printf(
        "%llu MiB, 16 changed bytes per step: quarnel-cli %.3f s; plain read %.4f s: %.0f x; "
        "goal <= %.0f s: %s\n",
        static_cast<unsigned long long>(options.sizeMiB), main.find, main.read, main.find / main.read,
        kGoalSeconds, main.find <= kGoalSeconds ? "met" : "NOT MET");

    // Growth, against the first of each line.
    const int growthRuns = std::max(1, options.runs / 2);
    std::printf("growth with the size (16 changed bytes per step):");
    double base = 0;
    for (const std::uint64_t sizeMiB : {1, 4, 16}) {
        const Medians m = measure(sizeMiB, 16, growthRuns);
        if (base == 0) base = m.find;
        std::printf("  %llu MiB %.3f s (%.1f x)", static_cast<unsigned long long>(sizeMiB), m.find,
                    m.find / base);
    }
    std::printf("\ngrowth with the changed bytes per step (1 MiB):");
    base = 0;
    for (const std::uint64_t changes : {1, 16, 256}) {
        const Medians m = measure(1, changes, growthRuns);
        if (base == 0) base = m.find;
        std::printf("  %llu %.3f s (%.1f x)", static_cast<unsigned long long>(changes), m.find,
                    m.find / base);
    }
    std::printf("\n");
    std::filesystem::remove_all(dir);
    return 0;
}
