// The companion as a child process: started with fork and exec, awaited with
// a deadline, and watched through /proc while it runs.
#include "tests/cli/cli_child.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

namespace quarnel::testing {
namespace {

// How often a wait looks again.
constexpr std::chrono::milliseconds kPoll{1};

// Path of a per-process /proc entry, e.g. pid 1234 with "io" gives "/proc/1234/io".
std::string ProcFile(pid_t pid, const char* name)
{
    return "/proc/" + std::to_string(pid) + "/" + name;
}

}  // namespace

pid_t StartCli(const TempDir& dir, std::vector<std::string> args, const std::vector<std::string>& env,
               const std::function<void()>& beforeExec, const std::string& program)
{
    // Both files are truncated on each start, so a folder holds only the latest run's output.
    const std::string out = dir.File("stdout"), err = dir.File("stderr");
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The pointers go into the child's own copies of `args` and `program`, which live until
        // execv replaces the process. argv[0] is the program path, and the nullptr ends the list
        // as execv requires.
        std::vector<char*> argv;
        std::string name = program;
        argv.push_back(name.data());
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // Status 127 if the output files cannot be opened, before anything of the program runs.
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) _exit(127);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        // putenv keeps the pointer rather than a copy. The strings stay valid in the child until
        // exec, because nothing frees them in between.
        for (const std::string& variable : env) ::putenv(const_cast<char*>(variable.c_str()));
        // Runs after the redirection and the environment, so a hook's chdir, setuid or limits
        // apply to the program and not to the test.
        if (beforeExec) beforeExec();
        ::execv(name.c_str(), argv.data());
        // Told where the test reads the program's errors, as a shell tells it.
        const std::string failed = "cannot run " + name + ": " + std::strerror(errno) + "\n";
        // After fork only write and _exit are used, not the streams. Exit 127 mirrors a shell that
        // cannot run a command.
        [[maybe_unused]] const ssize_t told = ::write(STDERR_FILENO, failed.data(), failed.size());
        _exit(127);
    }
    return pid;
}

int WaitForExit(pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + kCliTimeLimit;
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child runs. The loop polls every millisecond so that it can
        // check the deadline.
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) return status;
        if (ended < 0 && errno != EINTR) {
            ADD_FAILURE() << "waiting for quarnel-cli (process " << pid << "): " << std::strerror(errno);
            return status;
        }
        // After SIGKILL a blocking waitpid reaps the child, so no zombie is left. Its status then
        // shows the signal, which WaitForCli turns into -1.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "quarnel-cli (process " << pid << ") did not end within "
                          << kCliTimeLimit.count() << " s, and was killed";
            return status;
        }
        std::this_thread::sleep_for(kPoll);
    }
}

CliResult WaitForCli(const TempDir& dir, pid_t pid)
{
    const int status = WaitForExit(pid);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir.File("stdout")),
            ReadFile(dir.File("stderr"))};
}

bool WaitUntil(pid_t pid, const std::function<bool()>& condition, std::string_view what)
{
    const auto deadline = std::chrono::steady_clock::now() + kCliTimeLimit;
    while (!condition()) {
        // WNOWAIT leaves an ended child for the caller's wait to collect.
        siginfo_t ended{};
        // The condition is tested before each look at the child, so a condition already true
        // returns at once without waiting.
        if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == pid) {
            ADD_FAILURE() << "quarnel-cli ended before " << what;
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "quarnel-cli showed no " << what << " within " << kCliTimeLimit.count() << " s";
            return false;
        }
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

std::uint64_t BytesWritten(pid_t pid)
{
    std::ifstream io(ProcFile(pid, "io"));
    std::string key;
    std::uint64_t value = 0;
    // The file holds "key: value" pairs, "wchar:" among them. A process that has gone or an
    // unreadable file yields 0.
    while (io >> key >> value) {
        if (key == "wchar:") return value;
    }
    return 0;
}

bool SleepsInOpen(pid_t pid)
{
    // "/proc/PID/stat": "PID (NAME) STATE ..."; the name may hold spaces.
    std::ifstream stat(ProcFile(pid, "stat"));
    const std::string line(std::istreambuf_iterator<char>(stat), {});
    const std::size_t nameEnd = line.rfind(')');
    // Reads the state after the last ')', so a name with spaces or ')' in it cannot shift it. Only
    // 'S', an interruptible sleep, counts.
    if (nameEnd == std::string::npos || line.compare(nameEnd, 3, ") S") != 0) return false;
    // "/proc/PID/syscall": the number of the call it sleeps in, or "running".
    std::ifstream syscall(ProcFile(pid, "syscall"));
    long number = -1;
    // When the process is running the file says "running". The number then fails to read and the
    // result is false.
    return static_cast<bool>(syscall >> number) && number == SYS_openat;
}

std::uint64_t SizeOf(const std::string& path)
{
    struct stat info {};
    // A missing file or a failed stat gives 0, the same as an empty file.
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

std::vector<std::string> AsATerminalShowsIt(std::string_view bytes)
{
    // Worked example: "ab\rX\x1b[K\n" gives "ab", then "Xb" after the overwrite, then "X" after
    // the erase, then a new empty line, so {"X", ""}. A trailing "\n" always leaves a last empty
    // line.
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    while (!bytes.empty()) {
        std::string& line = lines.back();
        if (bytes.starts_with("\x1b[K")) {
            line.resize(column);
            bytes.remove_prefix(3);
            continue;
        }
        const char byte = bytes.front();
        bytes.remove_prefix(1);
        if (byte == '\r') {
            column = 0;
        } else if (byte == '\n') {
            lines.emplace_back();
            column = 0;
        } else if (column < line.size()) {
            line[column++] = byte;
        } else {
            line += byte;
            ++column;
        }
    }
    return lines;
}

}  // namespace quarnel::testing
