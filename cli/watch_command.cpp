// watch: takes a snapshot of a file each time another program has rewritten
// it and left it alone for the settle time, until stopped; with --workspace
// each one is added to that workspace.
#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "cli/commands.h"
#include "cli/companion.h"
#include "cli/usage.h"
#include "core/base/texts.h"
#include "core/io/platform.h"
#include "core/workspace/file_watcher.h"
#include "core/workspace/workspace.h"
#include "core/workspace/workspace_paths.h"

namespace quarnel::cli {
namespace {

constexpr std::string_view kWatchSynopsis =
    "quarnel-cli watch [--settle MS] [--into DIR] [--workspace WORKSPACE] FILE\n";
constexpr std::string_view kWatchDetails =
    "watch takes a snapshot of FILE when it starts and each time FILE has been\n"
    "written and then left unchanged for the settle time, until Ctrl+C (status 0):\n"
    "a copy NNN-NAME in the folder (001 first, numbered on from the highest there),\n"
    "checked against FILE's size and time before and after so that a copy caught\n"
    "mid-write is taken again, and kept only when it differs from the last one.\n"
    "It prints a line per snapshot kept: its path, size and time (UTC), by tabs.\n"
    "  --settle MS  how long FILE must stay unchanged, in milliseconds (default 500)\n"
    "  --into DIR   the folder for the snapshots, made when missing (default:\n"
    "               NAME-snapshots beside the workspace NAME.quarnel; without one,\n"
    "               FILE-snapshots beside FILE)\n"
    "  --workspace WORKSPACE  add each snapshot to WORKSPACE (made when missing),\n"
    "               with the condition * and its time as its label\n";

// The upper bound for --settle: one hour in milliseconds.
constexpr int kMaxSettleMs = 3'600'000;

// These values start at 400 so they cannot be confused with a short option's character, such as
// 'h', or with the ':' and '?' that getopt_long returns.
enum WatchOption : int { kSettle = 400, kInto, kWorkspaceFile, kHelp };

// The all-zero last entry ends the table for getopt_long, and it also stops the ':' case's search
// by its null name.
constexpr option kWatchOptions[] = {
    {"settle", required_argument, nullptr, kSettle},
    {"into", required_argument, nullptr, kInto},
    {"workspace", required_argument, nullptr, kWorkspaceFile},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
};

// An empty folder or workspace means the option was not given; the folder gets its default later,
// once it is known whether there is a workspace.
struct WatchOptions {
    std::string file;
    std::string folder;
    std::string workspace;
    int settleMs = 500;
    bool help = false;
};

std::optional<int> ParseWatch(int argc, char** argv, WatchOptions& options)
{
    // opterr = 0 keeps getopt from printing its own messages, and optind = 2 skips the program
    // name and "watch". In the option string, '+' stops parsing at FILE, and the leading ':' makes
    // a missing value return ':' instead of '?'.
    opterr = 0;
    optind = 2;
    for (;;) {
        const int c = getopt_long(argc, argv, "+:h", kWatchOptions, nullptr);
        if (c == -1) break;
        // optarg is null for an option that takes no value, so value is then empty.
        const std::string_view value = optarg ? optarg : "";
        switch (c) {
        case kSettle: {
            int ms = 0;
            // The whole text must be a number from 1 to kMaxSettleMs. For example, "250ms" stops
            // at 'm', so end falls short and it is refused; "0" fails ms < 1; "3600001" is over
            // the bound.
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ms);
            if (value.empty() || error != std::errc{} || end != value.data() + value.size() || ms < 1 ||
                ms > kMaxSettleMs)
                return UsageError("--settle takes milliseconds 1.." + std::to_string(kMaxSettleMs) +
                                  ", not " + std::string(value));
            options.settleMs = ms;
            break;
        }
        case kInto:
            if (value.empty()) return UsageError("--into needs a folder");
            options.folder = value;
            break;
        case kWorkspaceFile:
            if (value.empty()) return UsageError("--workspace needs a file name");
            options.workspace = value;
            break;
        case 'h':
        case kHelp: options.help = true; return std::nullopt;
        // getopt_long sets optopt to the val of the option that lacked its value, so "--settle"
        // given with nothing after it is told as "--settle needs a value".
        case ':': {
            for (const option& entry : kWatchOptions) {
                if (entry.name && entry.val == optopt)
                    return UsageError("--" + std::string(entry.name) + " needs a value");
            }
            return UsageError("an option needs a value");
        }
        // getopt_long has already moved optind past the argument it rejected, so argv[optind - 1]
        // is the one named.
        default: return UsageError("unknown argument: " + std::string(argv[optind - 1]));
        }
    }
    // Exactly one FILE must remain after the options. With more than one, argv[optind + 1] is the
    // first extra argument.
    if (optind == argc) return UsageError("watch needs the FILE to watch");
    if (argc - optind > 1) return UsageError("unexpected argument: " + std::string(argv[optind + 1]));
    options.file = argv[optind];
    if (options.file.empty()) return UsageError("watch needs the FILE to watch");
    return std::nullopt;
}

// The line is flushed at once, so a program reading the output through a pipe sees each snapshot
// as it is kept.
void TellSnapshot(const WorkspaceSnapshot& snapshot)
{
    std::cout << platform::PathForTerminal(snapshot.path) << '\t' << snapshot.size << '\t' << snapshot.time
              << '\n'
              << std::flush;
}

int RunWatchCommand(int argc, char** argv)
{
    WatchOptions options;
    if (const std::optional<int> status = ParseWatch(argc, argv, options)) return *status;
    if (options.help) {
        std::cout << Usage();
        return 0;
    }
    platform::FileStatus status;
    // A false LinkStatus means the status was read. Only a directory is refused here; a missing
    // FILE is left to the watcher, which reports it and keeps trying.
    if (!platform::LinkStatus(options.file, status) && status.kind == platform::FileKind::Directory) {
        TellReason(options.file, std::make_error_code(std::errc::is_a_directory));
        return 1;
    }

    // The workspace is read before anything is taken, so that a broken one
    // is told at once and never overwritten.
    std::optional<Workspace> workspace;
    if (!options.workspace.empty()) {
        platform::FileStatus existing;
        // A workspace whose status cannot be read is started empty. One that exists is loaded, and
        // a read error ends the command before anything is taken or saved.
        if (platform::LinkStatus(options.workspace, existing)) {
            workspace.emplace();
        } else {
            std::variant<Workspace, WorkspaceReadError> read = LoadWorkspace(options.workspace);
            if (const auto* error = std::get_if<WorkspaceReadError>(&read)) {
                std::cerr << "quarnel-cli: " << platform::PathForTerminal(options.workspace) << ": "
                          << DescribeWorkspaceError(*error) << '\n';
                return 1;
            }
            workspace = std::move(std::get<Workspace>(read));
        }
    }
    if (options.folder.empty()) {
        options.folder = workspace ? DefaultSnapshotFolder(options.workspace) : options.file + "-snapshots";
    }
    // The digest of the workspace's last snapshot goes to the watcher, so that watching can resume
    // after it; without a workspace it is empty.
    const std::string lastDigest =
        workspace && !workspace->snapshots.empty() ? workspace->snapshots.back().sha256 : std::string();
    if (workspace) {
        // The watch settings are stored in the workspace and saved with it the next time a
        // snapshot is added.
        workspace->watch =
            WorkspaceWatch{AbsolutePath(options.file), AbsolutePath(options.folder), options.settleMs};
    }

    CatchSignals(nullptr);
    const auto settle = std::chrono::milliseconds(options.settleMs);
    // A look ten times per settle time, at most every 100 ms and at least every 5.
    const auto look = std::clamp(settle / 10, std::chrono::milliseconds(5), std::chrono::milliseconds(100));
    FileWatcher watcher({options.file, options.folder, settle}, lastDigest);
    std::string lastError;
    while (CaughtSignal() == 0) {
        const WatchStep step = watcher.Poll(std::chrono::steady_clock::now());
        if (step.error) {
            // Told once until it changes: the watcher tries again every settle time.
            const std::string text = step.errorPath + ": " + platform::ErrorText(step.error);
            // lastError is compared as full text, so a different path or a different error is told
            // again.
            if (text != lastError) TellReason(step.errorPath, step.error);
            lastError = text;
        }
        if (step.taken) {
            // After a success the error is forgotten, so the same error coming back later is told
            // once more.
            lastError.clear();
            if (workspace) {
                workspace->snapshots.push_back(*step.taken);
                // The stored narrowing counts are dropped, since the snapshot list they were
                // counted over has changed.
                workspace->narrowing.reset();
                if (const std::error_code error = SaveWorkspace(*workspace, options.workspace)) {
                    std::cerr << ForTerminal(texts::kCannotSave) << '\n';
                    TellReason(options.workspace, error);
                    // On a failed save the snapshot is taken back out, so the workspace held in
                    // memory matches what is on disk; the next save does not carry it, though its
                    // copy is still kept and printed.
                    workspace->snapshots.pop_back();
                }
            }
            TellSnapshot(*step.taken);
        }
        std::this_thread::sleep_for(look);
    }
    // Ctrl+C is how watching is meant to end.
    return CaughtSignal() == 2 ? 0 : Interrupted();
}

}  // namespace

const Command& WatchCommand()
{
    // The name "watch" is the word on the command line that chooses this command.
    static const Command command{"watch", kWatchSynopsis, kWatchDetails, RunWatchCommand};
    return command;
}

}  // namespace quarnel::cli
