// Running a program as a user does, for the benchmarks: a fresh process each
// time, its time from start to exit, its exit status and its peak memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarnel::bench {

struct ChildOptions {
    std::string stdoutPath = "/dev/null";  // where standard output goes
    // Instead: a command (run by /bin/sh) that reads standard output.
    std::string stdoutCommand;
    std::optional<std::uint64_t> addressSpaceLimit;  // RLIMIT_AS, bytes
    // Sends this signal that many seconds after the start (e.g. SIGTERM
    // part-way through a long save), unless the child ended before.
    int signal = 0;
    double signalAfter = 0;
};

struct ChildRun {
    double seconds = 0;
    int exitStatus = -1;        // when it exited
    int termSignal = 0;         // when a signal ended it
    std::uint64_t peakRss = 0;  // bytes
};

// Runs `argv` (argv[0] is the program's path) and waits for it.
[[nodiscard]] ChildRun RunChild(const std::vector<std::string>& argv, const ChildOptions& options = {});

// This program's own path, to run it again for a baseline in a fresh process.
[[nodiscard]] std::string SelfPath();

}  // namespace quarnel::bench
