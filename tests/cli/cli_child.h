// Running quarnel-cli as a child process under a time limit, and watching it
// from outside while it runs: what it has written, where it waits, what its
// standard error shows on a terminal.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_support.h"

namespace quarnel::testing {

// How long one run of the companion may take: past it the run is a hang,
// killed and failed by name, so that it never stalls the suite.
inline constexpr std::chrono::seconds kCliTimeLimit{60};

struct CliResult {
    int status = -1;  // the exit status; -1 when a signal ended the program
    std::string out, err;
};

// Starts `program` (quarnel-cli unless told) with `args` in the background,
// its output and errors sent to the files "stdout" and "stderr" of `dir`, in
// the C.UTF-8 locale and the variables `env` ("NAME=VALUE"). `beforeExec`
// runs in the child just before the program.
pid_t StartCli(const TempDir& dir, std::vector<std::string> args, const std::vector<std::string>& env = {},
               const std::function<void()>& beforeExec = {}, const std::string& program = QUARNEL_CLI);

// The wait status of the child `pid` once it has ended. Past kCliTimeLimit it
// is killed (the status then says so) and the test fails, naming it.
int WaitForExit(pid_t pid);

// Waits for a quarnel-cli StartCli started, and reads what it wrote.
CliResult WaitForCli(const TempDir& dir, pid_t pid);

// Waits while the child `pid` runs until `condition` holds. False, and the
// test fails naming `what`, when the child ended first or kCliTimeLimit
// passed; the child is then left running for the caller to end.
bool WaitUntil(pid_t pid, const std::function<bool()>& condition, std::string_view what);

// The bytes the process `pid` has handed to write() so far, as the kernel
// counts them (/proc/PID/io).
[[nodiscard]] std::uint64_t BytesWritten(pid_t pid);

// Whether the process `pid` sleeps in open(), as the open of a FIFO waits
// there for its other end.
[[nodiscard]] bool SleepsInOpen(pid_t pid);

// The size of the file at `path`; 0 when there is none.
[[nodiscard]] std::uint64_t SizeOf(const std::string& path);

// What a terminal shows for `bytes`, line by line: "\r" goes back to the
// line's start, "\x1b[K" erases from there to its end, "\n" starts the next
// line, and any other byte overwrites the one under it.
[[nodiscard]] std::vector<std::string> AsATerminalShowsIt(std::string_view bytes);

}  // namespace quarnel::testing
