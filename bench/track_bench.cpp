// quarnel-track-bench: the tracking kernels' speed in nanoseconds per offset,
// next to reading the same snapshots with read() and copying them with memcpy,
// all measured in this run on snapshots it makes itself.
//
//   quarnel-track-bench [--dir DIR] [--size-mib N] [--runs N]
//
// Snapshots: the first random, each later one a copy with one byte in 4096
// changed, and 64 offsets where a value of each type is followed through
// them. Columns, each a median of --runs:
//   plain, sse2, avx2  each kernel on one block of 1 MiB per snapshot, over
//                      and over, so the bytes come from the processor's
//                      caches: the kernel's own cost;
//   count              the fastest kernel the same way, counting the
//                      candidates after each snapshot (the conditions in the
//                      snapshots' order), as --stats and the window do;
//   memory             the fastest kernel over the whole snapshots in memory;
//   read+k             pread() each file's block (size - 1 bytes more, as a
//                      search's reader will) then the fastest kernel, in one
//                      thread, as a ratio to read() alone;
//   read|k             the same with the reading on a thread of its own, three
//                      blocks ahead, as a search's block reader does.
// read() alone is timed alternately with each of the last two.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench/bench_support.h"
#include "core/io/large_buffer.h"
#include "core/kernels/kernel_set.h"
#include "core/kernels/track_kernel.h"
#include "core/values/track_condition.h"

namespace {

using namespace quarnel;
using quarnel::bench::Median;
using quarnel::bench::Seconds;

constexpr std::size_t kBlock = std::size_t{1} << 20;
// A block and the size - 1 bytes after it, each snapshot's on a page of its own.
constexpr std::size_t kStride = kBlock + 4096;
constexpr std::size_t kSnapshots = 4;
constexpr std::size_t kTracks = 64;

// What one type's tracked values are in snapshots 1 to 4, and where the 64
// of them lie: `offset` into each 64th of the snapshots, every other one 3
// bytes further on, so half are aligned.
struct Tracked {
    ValueType type;
    const char* values[kSnapshots];
    std::size_t offset;
};

const Tracked kTracked[] = {
    {ValueType::U8, {"200", "150", "150", "151"}, 16},
    {ValueType::U32, {"1200", "1150", "1150", "1300"}, 100},
    {ValueType::F32, {"3.5", "2.25", "2.25", "4"}, 200},
};

std::uint64_t Next(std::uint64_t& state)
{
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
}

std::vector<std::vector<std::uint8_t>> MakeSnapshots(std::size_t size)
{
    std::vector<std::vector<std::uint8_t>> snapshots(kSnapshots, std::vector<std::uint8_t>(size));
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t value = Next(state);
        std::memcpy(snapshots[0].data() + i, &value, 8);
    }
    for (std::size_t j = 1; j < kSnapshots; ++j) {
        snapshots[j] = snapshots[j - 1];
        for (std::size_t at = Next(state) % 4096; at < size; at += 4096) ++snapshots[j][at];
    }
    for (const Tracked& track : kTracked) {
        for (std::size_t k = 0; k < kTracks; ++k) {
            const std::size_t at = k * (size / kTracks) + track.offset + (k % 2 == 0 ? 0 : 3);
            for (std::size_t j = 0; j < kSnapshots; ++j) {
                const std::string text = std::string("=") + track.values[j];
                const TrackCondition condition = ParseCondition(text, track.type, true).condition;
                StoreValueBits(snapshots[j].data() + at, track.type, ByteOrder::Little, condition.low);
            }
        }
    }
    return snapshots;
}

std::vector<std::string> WriteFiles(const std::string& folder,
                                    const std::vector<std::vector<std::uint8_t>>& snapshots)
{
    std::vector<std::string> paths;
    for (std::size_t j = 0; j < snapshots.size(); ++j) {
        const std::string path = folder + "/snapshot" + std::to_string(j + 1);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) throw std::runtime_error("cannot create " + path);
        const std::uint8_t* data = snapshots[j].data();
        std::size_t left = snapshots[j].size();
        while (left > 0) {
            const ssize_t written = ::write(fd, data, std::min(left, kBlock));
            if (written <= 0) throw std::runtime_error("cannot write " + path);
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        ::close(fd);
        paths.push_back(path);
    }
    return paths;
}

TrackQuery QueryFor(ValueType type, const std::vector<std::string>& conditions, bool aligned)
{
    TrackQuery query;
    query.type = type;
    query.aligned = aligned;
    for (std::size_t j = 0; j < conditions.size(); ++j) {
        const ConditionParse parse = ParseCondition(conditions[j], type, j == 0);
        if (!parse.Ok()) throw std::runtime_error(parse.error);
        query.conditions.push_back(parse.condition);
    }
    return query;
}

// Runs `kernel` over the first N snapshots in blocks; returns the candidates.
std::uint64_t RunKernel(TrackKernel kernel, const TrackPlan& plan,
                        const std::vector<std::vector<std::uint8_t>>& snapshots)
{
    static std::vector<std::uint64_t> masks(kBlock / 64);
    const std::size_t n = plan.query.conditions.size();
    const std::size_t offsets = snapshots[0].size() - plan.size + 1;
    std::uint64_t candidates = 0;
    std::vector<const std::uint8_t*> pointers(n);
    for (std::size_t base = 0; base < offsets; base += kBlock) {
        const std::size_t count = std::min(kBlock, offsets - base);
        for (std::size_t j = 0; j < n; ++j) pointers[j] = snapshots[j].data() + base;
        kernel(plan, pointers.data(), base, count, masks.data());
        for (std::size_t w = 0; w < (count + 63) / 64; ++w)
            candidates += static_cast<std::uint64_t>(__builtin_popcountll(masks[w]));
    }
    return candidates;
}

// read() of the first `n` files, a block of each in turn.
void ReadFiles(const std::vector<std::string>& paths, std::size_t n)
{
    static const LargeBuffer buffer = AllocateLargeBuffer(kBlock * kSnapshots);
    std::vector<int> fds;
    for (std::size_t j = 0; j < n; ++j) fds.push_back(::open(paths[j].c_str(), O_RDONLY | O_CLOEXEC));
    for (bool more = true; more;) {
        for (std::size_t j = 0; j < n; ++j)
            more = ::read(fds[j], buffer.get() + j * kBlock, kBlock) > 0 && more;
    }
    for (int fd : fds) ::close(fd);
}

// The whole search in one thread: pread() each file's block (size - 1 bytes
// more, for the value at its last offset), then the kernel.
std::uint64_t ReadAndSearch(const std::vector<std::string>& paths, const TrackPlan& plan,
                            std::uint64_t fileSize)
{
    static const LargeBuffer buffer = AllocateLargeBuffer(kStride * kSnapshots);
    static std::vector<std::uint64_t> masks(kBlock / 64);
    const TrackKernel kernel = AvailableKernelSets().back().track;
    const std::size_t n = plan.query.conditions.size();
    std::vector<int> fds;
    std::vector<const std::uint8_t*> pointers;
    for (std::size_t j = 0; j < n; ++j) {
        fds.push_back(::open(paths[j].c_str(), O_RDONLY | O_CLOEXEC));
        pointers.push_back(buffer.get() + j * kStride);
    }
    const std::uint64_t offsets = fileSize - plan.size + 1;
    std::uint64_t candidates = 0;
    for (std::uint64_t base = 0; base < offsets; base += kBlock) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, offsets - base));
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t want = count + plan.size - 1;
            if (::pread(fds[j], buffer.get() + j * kStride, want, static_cast<off_t>(base)) !=
                static_cast<ssize_t>(want))
                throw std::runtime_error("short read");
        }
        kernel(plan, pointers.data(), base, count, masks.data());
        for (std::size_t w = 0; w < (count + 63) / 64; ++w)
            candidates += static_cast<std::uint64_t>(__builtin_popcountll(masks[w]));
    }
    for (int fd : fds) ::close(fd);
    return candidates;
}

// Runs `kernel` over the first block of each snapshot `repeats` times.
void RunKernelHot(TrackKernel kernel, const TrackPlan& plan,
                  const std::vector<std::vector<std::uint8_t>>& snapshots, std::size_t repeats)
{
    static std::vector<std::uint64_t> masks(kBlock / 64);
    std::vector<std::uint64_t> counts(plan.query.conditions.size() + 1);
    std::vector<const std::uint8_t*> pointers;
    for (std::size_t j = 0; j < plan.query.conditions.size(); ++j) pointers.push_back(snapshots[j].data());
    for (std::size_t r = 0; r < repeats; ++r)
        kernel(plan, pointers.data(), 0, kBlock, masks.data(), counts.data());
}

// ReadAndSearch with the reading on a thread of its own, filling three slots
// ahead of the kernel.
std::uint64_t ReadWhileSearching(const std::vector<std::string>& paths, const TrackPlan& plan,
                                 std::uint64_t fileSize)
{
    constexpr std::size_t kSlots = 3;
    const std::size_t n = plan.query.conditions.size();
    static const LargeBuffer buffer = AllocateLargeBuffer(kStride * kSnapshots * kSlots);
    static std::vector<std::uint64_t> masks(kBlock / 64);
    const TrackKernel kernel = AvailableKernelSets().back().track;
    const std::uint64_t offsets = fileSize - plan.size + 1;
    const std::uint64_t blocks = (offsets + kBlock - 1) / kBlock;
    bool full[kSlots] = {};
    std::mutex mutex;
    std::condition_variable changed;

    std::thread reader([&] {
        std::vector<int> fds;
        for (std::size_t j = 0; j < n; ++j) fds.push_back(::open(paths[j].c_str(), O_RDONLY | O_CLOEXEC));
        for (std::uint64_t b = 0; b < blocks; ++b) {
            const std::size_t slot = b % kSlots;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !full[slot]; });
            }
            const std::uint64_t base = b * kBlock;
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, offsets - base)) + plan.size - 1;
            for (std::size_t j = 0; j < n; ++j) {
                if (::pread(fds[j], buffer.get() + (slot * kSnapshots + j) * kStride, want,
                            static_cast<off_t>(base)) != static_cast<ssize_t>(want))
                    std::abort();
            }
            {
                std::lock_guard lock(mutex);
                full[slot] = true;
            }
            changed.notify_all();
        }
        for (int fd : fds) ::close(fd);
    });

    std::uint64_t candidates = 0;
    std::vector<const std::uint8_t*> pointers(n);
    for (std::uint64_t b = 0; b < blocks; ++b) {
        const std::size_t slot = b % kSlots;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return full[slot]; });
        }
        const std::uint64_t base = b * kBlock;
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, offsets - base));
        for (std::size_t j = 0; j < n; ++j) pointers[j] = buffer.get() + (slot * kSnapshots + j) * kStride;
        kernel(plan, pointers.data(), base, count, masks.data());
        for (std::size_t w = 0; w < (count + 63) / 64; ++w)
            candidates += static_cast<std::uint64_t>(__builtin_popcountll(masks[w]));
        {
            std::lock_guard lock(mutex);
            full[slot] = false;
        }
        changed.notify_all();
    }
    reader.join();
    return candidates;
}

double MedianSeconds(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(Seconds(work));
    return Median(times);
}

// The medians of `work` and of `baseline`, timed alternately so that a drift
// in the machine's speed touches both alike.
std::pair<double, double> Alternating(int runs, const std::function<void()>& work,
                                      const std::function<void()>& baseline)
{
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        a.push_back(Seconds(work));
        b.push_back(Seconds(baseline));
    }
    return {Median(a), Median(b)};
}

}  // namespace

int main(int argc, char** argv)
{
    bench::Options defaults;
    defaults.sizeMiB = 64;
    const bench::Options options = bench::ParseOptions(argc, argv, "quarnel-track-bench", defaults);
    const std::size_t size = static_cast<std::size_t>(options.sizeMiB) << 20;
    const std::filesystem::path folder = bench::MakeRunFolder(options.dir, "quarnel-track-bench");
    const auto snapshots = MakeSnapshots(size);
    const std::vector<std::string> paths = WriteFiles(folder.string(), snapshots);
    const double offsets = static_cast<double>(size);
    const auto ns = [&](double seconds) { return seconds * 1e9 / offsets; };

    std::printf("%zu snapshots of %llu MiB, median of %d runs, ns per offset\n\n", kSnapshots,
                static_cast<unsigned long long>(options.sizeMiB), options.runs);
    for (std::size_t n : {2, 4}) {
        ReadFiles(paths, n);  // into the page cache
        const double read = MedianSeconds(options.runs, [&] { ReadFiles(paths, n); });
        const double copy = MedianSeconds(options.runs, [&] {
            static std::vector<std::uint8_t> block(kBlock);
            for (std::size_t base = 0; base < size; base += kBlock) {
                for (std::size_t j = 0; j < n; ++j)
                    std::memcpy(block.data(), snapshots[j].data() + base, std::min(kBlock, size - base));
            }
        });
        std::printf("N = %zu: read() %.3f, memcpy %.3f\n", n, ns(read), ns(copy));
        std::printf("  %-4s %-3s %-28s %6s %6s %6s %6s %7s %6s %6s %10s  %s\n", "type", "al.", "conditions",
                    "plain", "sse2", "avx2", "count", "memory", "read+k", "read|k", "candidates", "filters");

        struct Case {
            ValueType type;
            std::vector<std::string> conditions;
        };
        std::vector<Case> cases;
        // Selective: the first two snapshots' numbers, then unchanged and increased.
        for (const Tracked& track : kTracked) {
            Case c{track.type, {std::string("=") + track.values[0], std::string("=") + track.values[1]}};
            if (n == 4) c.conditions.insert(c.conditions.end(), {"==", ">"});
            cases.push_back(c);
        }
        // No number known: changed, or increased by one; then a wide range,
        // which leaves only weak filters.
        for (const char* first : {"*", "*", "1000..1100"}) {
            const char* second = cases.size() == 3 ? "!=" : cases.size() == 4 ? "+1" : "==";
            Case c{ValueType::U32, {first, second}};
            if (n == 4) c.conditions.insert(c.conditions.end(), {"==", "=="});
            cases.push_back(c);
        }

        for (const Case& c : cases) {
            for (bool aligned : {false, true}) {
                const TrackPlan plan = MakeTrackPlan(QueryFor(c.type, c.conditions, aligned));
                std::string conditions;
                for (const TrackCondition& condition : plan.query.conditions)
                    conditions += ConditionText(condition, c.type) + " ";
                std::string hot;
                for (const KernelSet& kernel : AvailableKernelSets()) {
                    const double seconds = MedianSeconds(
                        options.runs, [&] { RunKernelHot(kernel.track, plan, snapshots, size / kBlock); });
                    char text[16];
                    std::snprintf(text, sizeof text, "%6.3f ", ns(seconds));
                    hot += text;
                }
                {
                    const TrackPlan counting = MakeTrackPlan(plan.query, true);
                    const double seconds = MedianSeconds(options.runs, [&] {
                        RunKernelHot(AvailableKernelSets().back().track, counting, snapshots, size / kBlock);
                    });
                    char text[16];
                    std::snprintf(text, sizeof text, "%6.3f ", ns(seconds));
                    hot += text;
                }
                std::uint64_t candidates = 0;
                const double memory = MedianSeconds(options.runs, [&] {
                    candidates = RunKernel(AvailableKernelSets().back().track, plan, snapshots);
                });
                const auto [whole, read1] = Alternating(
                    options.runs, [&] { std::ignore = ReadAndSearch(paths, plan, size); },
                    [&] { ReadFiles(paths, n); });
                const auto [overlapped, read2] = Alternating(
                    options.runs, [&] { std::ignore = ReadWhileSearching(paths, plan, size); },
                    [&] { ReadFiles(paths, n); });
                std::printf("  %-4s %-3s %-28s %s%7.3f %5.2fx %5.2fx %10llu  %s\n",
                            std::string(ValueTypeName(c.type)).c_str(), aligned ? "yes" : "no",
                            conditions.c_str(), hot.c_str(), ns(memory), whole / read1, overlapped / read2,
                            static_cast<unsigned long long>(candidates), DescribeFilters(plan).c_str());
            }
        }
        std::printf("\n");
    }
    std::filesystem::remove_all(folder);
    return 0;
}
