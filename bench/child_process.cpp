// fork, exec, wait4: the child's own time and memory, nothing of the parent's.
#include "bench/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <stdexcept>
#include <thread>

namespace quarnel::bench {

std::string SelfPath()
{
    char path[PATH_MAX];
    // readlink returns a length and adds no terminating NUL, so the string is built from that
    // length.
    const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (size <= 0) throw std::runtime_error("cannot find this program's path");
    return std::string(path, static_cast<std::size_t>(size));
}

// Optionally starts a /bin/sh reader on a pipe, then forks the child with stdout sent to the pipe
// or to stdoutPath, and stderr to /dev/null. It may signal the child on a timer, then collects its
// status and usage with wait4.
ChildRun RunChild(const std::vector<std::string>& argv, const ChildOptions& options)
{
    std::vector<char*> args;
    // execv takes non-const char pointers; argv outlives the exec, so these pointers stay valid.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    pid_t reader = -1;
    if (!options.stdoutCommand.empty()) {
        if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
        reader = ::fork();
        if (reader == 0) {
            ::dup2(pipeFds[0], STDIN_FILENO);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::execl("/bin/sh", "sh", "-c", options.stdoutCommand.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeFds[0]);
    }

    // The clock starts before fork, so the time includes fork and exec as a user's launch would.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        int out = pipeFds[1];
        if (out < 0) out = ::open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // 126 means stdout could not be opened, 127 means execv failed.
        if (out < 0) ::_exit(126);
        ::dup2(out, STDOUT_FILENO);
        // The benchmark's own lines stay readable: a child's messages and
        // progress line go nowhere.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, STDERR_FILENO);
        if (options.addressSpaceLimit) {
            const rlimit limit{*options.addressSpaceLimit, *options.addressSpaceLimit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    // The parent must close the write end, or the reader never sees end of input and the waitpid
    // below hangs.
    if (pipeFds[1] >= 0) ::close(pipeFds[1]);

    if (options.signal != 0) {
        const auto due = start + std::chrono::duration<double>(options.signalAfter);
        for (;;) {
            siginfo_t info{};
            // WNOWAIT leaves an ended child waitable, so wait4 still gets its status and usage.
            // The loop polls every millisecond.
            if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == child)
                break;  // ended before its time
            if (std::chrono::steady_clock::now() >= due) {
                ::kill(child, options.signal);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ChildRun run;
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.termSignal = WTERMSIG(status);
    // On Linux, ru_maxrss is in kilobytes.
    run.peakRss = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
    if (reader > 0) ::waitpid(reader, nullptr, 0);
    return run;
}

}  // namespace quarnel::bench
