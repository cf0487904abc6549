// The benchmarks' shared options, timing, files and memory figures.
#include "bench/bench_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace quarnel::bench {

// Reads argv as flag and value pairs, two at a time, over the defaults passed in `options`. A flag
// with no value after it, or any unknown flag, prints the usage and exits with status 2. For
// example, "--runs 3 --dir" fails on "--dir". A non-numeric --size-mib or --dense-mib makes
// std::stoull throw. A --runs of 0 or a non-number reads as 0 through atoi and becomes 1.
Options ParseOptions(int argc, char** argv, const char* program, Options options)
{
    for (int i = 1; i < argc; i += 2) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value && arg == "--dir")
            options.dir = value;
        else if (value && arg == "--report-dir")
            options.reportDir = value;
        else if (value && arg == "--size-mib")
            options.sizeMiB = std::stoull(value);
        else if (value && arg == "--dense-mib")
            options.denseMiB = std::stoull(value);
        else if (value && arg == "--runs")
            options.runs = std::max(1, std::atoi(value));
        else {
            std::fprintf(
                stderr,
                "usage: %s [--dir DIR] [--report-dir DIR] [--size-mib N] [--dense-mib N] [--runs N]\n",
                program);
            std::exit(2);
        }
    }
    return options;
}

std::filesystem::path MakeRunFolder(const std::string& parent, const char* prefix)
{
    // mkdtemp replaces the six X's in place and creates the folder with mode 0700, so the returned
    // path is the rewritten pattern.
    std::string pattern = parent + "/" + prefix + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder in " + parent);
    return pattern;
}

double Seconds(const std::function<void()>& work)
{
    // steady_clock cannot jump with changes to the wall clock, so the interval covers exactly the
    // call to work.
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> times)
{
    // Takes its own copy, so the caller's order is kept. For an even count it picks the upper
    // middle value: {1,2,3,4} gives index 2, which is 3. An empty set gives 0.
    std::sort(times.begin(), times.end());
    return times.empty() ? 0.0 : times[times.size() / 2];
}
namespace {

// One MiB: the buffer for both generating and copying, so no call holds more than this at once.
constexpr std::size_t kBlock = std::size_t{1} << 20;

void WriteAll(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset)
{
    // pwrite may write less than asked, so the loop advances data, size and offset until all is
    // written. A return of 0 or an error throws. pwrite leaves the file offset alone, so positions
    // are always explicit.
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (written <= 0) throw std::runtime_error("cannot write a benchmark file");
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
}

int Create(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    return fd;
}

// xorshift64*: plenty random for data nothing should compress or predict.
void FillRandom(std::vector<std::uint8_t>& block, std::uint64_t& state)
{
    // Fills whole 8-byte groups only; kBlock is a multiple of 8, so every byte of the block is
    // rewritten each call.
    for (std::size_t i = 0; i + 8 <= block.size(); i += 8) {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        const std::uint64_t value = state * 0x2545F4914F6CDD1Dull;
        for (int k = 0; k < 8; ++k)
            block[i + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
    }
}

void WriteRandomRange(int fd, std::uint64_t from, std::uint64_t size, std::uint64_t seed)
{
    std::vector<std::uint8_t> block(kBlock);
    // The +1 turns seed 0 into state 1 rather than 0, a state the xorshift steps would never
    // leave.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    // The state carries over from block to block, so the bytes depend only on the seed and their
    // position. The last block is cut to what remains: 2.5 MiB is written as 1, 1 and 0.5 MiB. A
    // size of 0 writes nothing.
    for (std::uint64_t done = 0; done < size; done += kBlock) {
        FillRandom(block, state);
        WriteAll(fd, block.data(), static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, size - done)),
                 from + done);
    }
}

std::uint64_t StatusField(const char* name)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    // Reads /proc/self/status word by word. `name` must include the colon, as the keys there do.
    // The figure after the key is in kB and is returned in bytes; an absent key gives 0.
    while (status >> key) {
        if (key == name) {
            std::uint64_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
        // Skips the rest of a line that does not match, value and unit included.
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

}  // namespace

void WriteRandomFile(const std::string& path, std::uint64_t size, std::uint64_t seed)
{
    const int fd = Create(path);
    WriteRandomRange(fd, 0, size, seed);
    ::close(fd);
}

void WriteChangedCopy(const std::string& from, const std::string& to, std::uint64_t changes)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw std::runtime_error("cannot open " + from);
    const int out = Create(to);
    const off_t size = ::lseek(in, 0, SEEK_END);
    // Marks every multiple of step below the size. Size 8 MiB with 4 changes gives step 2 MiB, so
    // bytes 0, 2, 4 and 6 MiB change. With 0 changes, or more changes than bytes, step is 0 and
    // this is a plain copy.
    const std::uint64_t step = changes ? static_cast<std::uint64_t>(size) / changes : 0;
    std::vector<std::uint8_t> block(kBlock);
    for (std::uint64_t offset = 0; offset < static_cast<std::uint64_t>(size); offset += kBlock) {
        const ssize_t got = ::pread(in, block.data(), kBlock, static_cast<off_t>(offset));
        if (got <= 0) throw std::runtime_error("cannot read " + from);
        if (step) {
            // The first multiple of step at or after this block's start, by rounding up: with step
            // 3 MiB and offset 1 MiB it is 3 MiB.
            for (std::uint64_t at = (offset + step - 1) / step * step;
                 at < offset + static_cast<std::uint64_t>(got); at += step) {
                ++block[static_cast<std::size_t>(at - offset)];
            }
        }
        WriteAll(out, block.data(), static_cast<std::size_t>(got), offset);
    }
    ::close(in);
    ::close(out);
}

bool DropFromPageCache(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Dirty pages are not dropped by POSIX_FADV_DONTNEED, so they are flushed first. A length of 0
    // covers the file up to its end.
    const bool dropped = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return dropped;
}

void WriteSparseTail(const std::string& path, std::uint64_t size, std::uint64_t dataSize, std::uint64_t seed)
{
    const int fd = Create(path);
    // ftruncate leaves the file a hole of `size` bytes; only the last dataSize bytes get data.
    // dataSize must not exceed size. With 0, as compare_bench passes, the file is all hole.
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) throw std::runtime_error("cannot size " + path);
    WriteRandomRange(fd, size - dataSize, dataSize, seed);
    ::close(fd);
}

std::uint64_t PeakRss()
{
    return StatusField("VmHWM:");
}

void ResetPeakRss()
{
    // Writing 5 to clear_refs is Linux's way to reset VmHWM to the current resident size.
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace quarnel::bench
