// checksum: find which field of a file is a checksum of what, from snapshots
// of it (find); tell whether a file holds given checksums (verify); and write
// them (fix), as patch --checksum does without values.
#include <getopt.h>

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/companion.h"
#include "cli/edit_command.h"
#include "cli/progress_line.h"
#include "cli/usage.h"
#include "core/base/progress_tracker.h"
#include "core/base/texts.h"
#include "core/checksum/checksum_finder.h"
#include "core/checksum/checksum_report.h"
#include "core/checksum/checksum_state.h"
#include "core/checksum/snapshot_bytes.h"
#include "core/edit/checksum_writes.h"
#include "core/io/platform.h"

namespace quarnel::cli {
namespace {

// Runs the checksum subcommand. ParseChecksum takes the action from argv[2], reads the options
// after it with getopt_long and rejects options or argument counts that do not suit that action;
// RunChecksumCommand then hands the parsed options to RunFind, RunVerify or RunFix. Find loads
// every snapshot under a progress tracker that caught signals can stop, searches them with
// FindChecksums and prints a report or CSV. Verify parses every SPEC, refuses at the first one
// that does not fit the file's size, then compares each field's stored value with the checksum
// worked out over the file. Fix parses the specs and passes them to WriteChecksummedPatch, and
// ChecksumCommand exposes all of this as one static Command.
constexpr std::string_view kChecksumSynopsis =
    "quarnel-cli checksum find [--algorithms LIST] [--csv] [--progress | --no-progress]\n"
    "                   SNAPSHOT SNAPSHOT [SNAPSHOT]...\n"
    "       quarnel-cli checksum verify FILE SPEC [SPEC]...\n"
    "       quarnel-cli checksum fix (-o OUT | --in-place) [--progress | --no-progress]\n"
    "                   FILE SPEC [SPEC]...\n";
constexpr std::string_view kChecksumDetails =
    "checksum find reports every field (1, 2 or 4 bytes, either order) that holds a\n"
    "checksum of a range of the same file in every SNAPSHOT (in the order taken)\n"
    "and changes between two of them; the range ends right before the field or at\n"
    "the end of the file, or starts at 0 or right after the field, or is the whole\n"
    "file less the field. Each finding is printed with its SPEC.\n"
    "  --algorithms LIST  the algorithms to try, by name, separated by commas\n"
    "               (default: all): crc32 crc32c crc16-ccitt-false crc16-xmodem\n"
    "               crc16-kermit crc16-arc crc16-modbus adler32 fletcher16\n"
    "               fletcher32 sum8 sum16 sum32 sum16-w16le sum16-w16be\n"
    "               sum32-w16le sum32-w16be sum32-w32le sum32-w32be, each sum also\n"
    "               as neg... (two's complement) and not... (one's complement),\n"
    "               xor8 xor16le xor16be xor32le xor32be\n"
    "  --csv        offset,width,order,algorithm,first,last,changed,spec rows; CR LF\n"
    "checksum verify tells for each SPEC whether FILE holds it (0: all hold, 1: not).\n"
    "checksum fix writes each SPEC's checksum, in the order given, into a copy of\n"
    "FILE (-o OUT) or into FILE itself (--in-place, keeping FILE.bak), as patch.\n"
    "  SPEC         ALGORITHM:le|be@OFFSET=FIRST..LAST (inclusive), =FIRST..end or\n"
    "               =all (the whole file less the field): crc32:be@29=12..28\n";

// -o and -h use their own letters, so getopt_long returns 'o' and 'h' for them; --help maps to the
// same 'h'. The long-only options start at 600, above any single-byte letter, so they cannot
// collide with a short option.
enum ChecksumOption : int {
    kOutput = 'o',
    kHelp = 'h',
    kAlgorithms = 600,
    kCsv,
    kInPlace,
    kProgress,
    kNoProgress,
};

constexpr option kChecksumOptions[] = {
    {"algorithms", required_argument, nullptr, kAlgorithms},
    {"csv", no_argument, nullptr, kCsv},
    {"in-place", no_argument, nullptr, kInPlace},
    {"progress", no_argument, nullptr, kProgress},
    {"no-progress", no_argument, nullptr, kNoProgress},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
};

struct ChecksumOptions {
    std::string action;  // find, verify or fix
    std::optional<std::string> algorithms;
    bool csv = false;
    std::optional<std::string> output;
    bool inPlace = false;
    std::optional<bool> progress;
    std::vector<std::string> arguments;
    bool help = false;
};

// Returns the exit status of a usage error, or nullopt to go on. A help request returns at once
// with options.help set, before the checks at the end.
std::optional<int> ParseChecksum(int argc, char** argv, ChecksumOptions& options)
{
    if (argc < 3) return UsageError("checksum needs find, verify or fix");
    options.action = argv[2];
    if (options.action == "--help" || options.action == "-h") {
        options.help = true;
        return std::nullopt;
    }
    if (options.action != "find" && options.action != "verify" && options.action != "fix")
        return UsageError("checksum needs find, verify or fix, not '" + options.action + "'");
    // opterr = 0 silences getopt's own messages, and the leading ':' in the option string makes a
    // missing value come back as ':' instead of '?'. optind = 3 skips the program name, "checksum"
    // and the action.
    opterr = 0;
    optind = 3;
    for (;;) {
        const int c = getopt_long(argc, argv, ":o:h", kChecksumOptions, nullptr);
        if (c == -1) break;
        // optarg is null for options without a value; those cases never read the empty string.
        const std::string value = optarg ? optarg : "";
        switch (c) {
        case kAlgorithms: options.algorithms = value; break;
        case kCsv: options.csv = true; break;
        case kOutput:
            if (value.empty()) return UsageError("-o needs a file name");
            options.output = value;
            break;
        case kInPlace: options.inPlace = true; break;
        case kProgress: options.progress = true; break;
        case kNoProgress: options.progress = false; break;
        case kHelp: options.help = true; return std::nullopt;
        case ':':
            // For -o, optopt names the option; for a long option without its value, the word just
            // consumed is named instead.
            return UsageError((optopt == kOutput ? std::string("-o") : std::string(argv[optind - 1])) +
                              " needs a value");
        default:
            // '?' lands here: optopt holds an unknown short letter, or is zero for an unknown long
            // option, in which case the word itself is quoted.
            if (optopt != 0)
                return UsageError(std::string("unknown argument: -") + static_cast<char>(optopt));
            return UsageError("unknown argument: " + std::string(argv[optind - 1]));
        }
    }
    for (int i = optind; i < argc; ++i) options.arguments.emplace_back(argv[i]);
    const bool find = options.action == "find";
    const bool fix = options.action == "fix";
    if (!find && (options.algorithms || options.csv))
        return UsageError("--algorithms and --csv are for checksum find");
    if (!fix && (options.output || options.inPlace))
        return UsageError("-o and --in-place are for checksum fix");
    // progress is an optional, so --no-progress is refused for verify too, not only --progress.
    if (options.action == "verify" && options.progress) return UsageError("--progress is for find and fix");
    // One snapshot is not enough: a field only counts if it changes between two of them.
    if (find && options.arguments.size() < 2)
        return UsageError(
            "checksum find needs at least two snapshots of the file: a field must be seen to change");
    if (!find && options.arguments.size() < 2)
        return UsageError("checksum " + options.action + " needs FILE and at least one SPEC");
    // After these two checks, fix has exactly one of -o and --in-place.
    if (fix && !options.output && !options.inPlace)
        return UsageError("checksum fix needs -o OUT or --in-place");
    if (fix && options.output && options.inPlace)
        return UsageError("checksum fix takes -o OUT or --in-place, not both");
    return std::nullopt;
}

int RunFind(const ChecksumOptions& options)
{
    // With no --algorithms every algorithm is tried; a bad list returns ParseChecksumList's
    // message as a usage error.
    ChecksumSet chosen = ChecksumSet::All();
    if (options.algorithms) {
        std::string error;
        const std::optional<ChecksumSet> listed = ParseChecksumList(*options.algorithms, error);
        if (!listed) return UsageError(error);
        chosen = *listed;
    }
    ProgressTracker tracker;
    // The tracker is started and wired to signals before reading, so an interrupt can stop the
    // snapshot reading as well as the search.
    tracker.Start();
    CatchSignals(&tracker);
    std::optional<ProgressLine> line;
    // No progress line unless --progress was given: the unset optional counts as false.
    if (options.progress.value_or(false)) line.emplace(tracker, platform::kStandardError, std::cerr, false);
    const SnapshotBytes snapshots = ReadSnapshots(options.arguments, &tracker);
    if (snapshots.stopped) {
        // The progress line is ended before any other output in each path below.
        line.reset();
        return Interrupted();
    }
    if (!snapshots.Ok()) {
        line.reset();
        // Running out of memory has its own message; otherwise failed indexes the snapshot that
        // failed, and opened chooses between the cannot-read and cannot-open wording.
        if (snapshots.error == std::errc::not_enough_memory) {
            std::cerr << "quarnel-cli: the snapshots do not fit in memory together\n";
            return 1;
        }
        const std::string& path = options.arguments[snapshots.failed];
        std::cerr << ForTerminal(
                         std::string(texts::kHalfWidthFile) +
                         std::string(snapshots.opened ? texts::kCannotReadTail : texts::kCannotOpenTail))
                  << '\n';
        TellReason(path, snapshots.error);
        return 1;
    }
    // Started again so the search phase is tracked apart from the reading.
    tracker.Start();
    const FindResult result = FindChecksums(snapshots.Spans(), chosen, &tracker);
    line.reset();
    // A stopped search ends with the interrupt status if a signal caused it, else with 1.
    if (result.end == FindEnd::Stopped) return CaughtSignal() != 0 ? Interrupted() : 1;
    std::string text;
    if (options.csv) {
        // CSV rows end in CR LF; when nothing is found the reason goes to standard error, keeping
        // standard output for the CSV text.
        text = FindingsCsv(result.findings, "\r\n");
        if (result.findings.empty()) std::cerr << "quarnel-cli: " << NothingFoundText(result) << '\n';
    } else {
        // The report is given the number of snapshots.
        text = FindingsReport(result, options.arguments.size());
    }
    platform::WriteToStream(platform::kStandardOutput, text);
    return 0;
}

// The rules after FILE, read; a usage error's status for one that does not.
std::optional<int> ReadRules(const std::vector<std::string>& texts, std::vector<ChecksumRule>& rules)
{
    for (const std::string& text : texts) {
        std::string error;
        const std::optional<ChecksumRule> rule = ParseRule(text, error);
        if (!rule) return UsageError(error);
        rules.push_back(*rule);
    }
    return std::nullopt;
}

// Writes value as 2 * bytes lowercase hex digits after "0x", starting with the top nibble of the
// field width: Hex(0x1234, 2) gives "0x1234", and Hex(0x1f2, 1) gives "0xf2", dropping bits above
// the width.
std::string Hex(std::uint32_t value, unsigned bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text = "0x";
    for (int shift = static_cast<int>(8 * bytes) - 4; shift >= 0; shift -= 4)
        text += digits[(value >> shift) & 0xF];
    return text;
}

int RunVerify(const ChecksumOptions& options)
{
    std::vector<ChecksumRule> rules;
    // arguments[0] is FILE; each argument after it is a SPEC.
    const std::vector<std::string> texts(options.arguments.begin() + 1, options.arguments.end());
    if (const std::optional<int> status = ReadRules(texts, rules)) return *status;
    ProgressTracker tracker;
    tracker.Start();
    CatchSignals(&tracker);
    PatchSource source;
    if (const std::optional<int> status = OpenSource(source, options.arguments[0])) return *status;
    // Every rule is checked against the file's size before any checksum is worked out, so a spec
    // that does not fit refuses the command without reading the file.
    for (const ChecksumRule& rule : rules) {
        const std::string misfit = RuleMisfit(rule, source.Size());
        if (!misfit.empty()) {
            std::string why(1, '\'');
            why += FormatRule(rule) + "': " + misfit + " of " + Shown(options.arguments[0]);
            return Refuse(why + " (" + std::to_string(source.Size()) + " bytes)");
        }
    }
    bool allHold = true;
    std::string printed;
    for (const ChecksumRule& rule : rules) {
        std::uint32_t worked = 0;
        if (const std::error_code error = WorkOutChecksum(source, {}, rule, worked, &tracker)) {
            // A failure during a caught signal is reported as an interruption, not as a read
            // error.
            if (CaughtSignal() != 0) return Interrupted();
            return CannotRead(options.arguments[0], error);
        }
        std::string field;
        // The stored field is read on its own and decoded in the rule's byte order for comparison.
        if (const std::error_code error = source.Read(rule.offset, rule.FieldBytes(), field))
            return CannotRead(options.arguments[0], error);
        const std::uint32_t held =
            ReadField(reinterpret_cast<const std::uint8_t*>(field.data()), rule.FieldBytes(), rule.bigEndian);
        const unsigned bytes = rule.FieldBytes();
        if (held == worked) {
            printed += FormatRule(rule) + "  holds (" + Hex(held, bytes) + ")\n";
        } else {
            allHold = false;
            printed += FormatRule(rule) + "  does not hold: the field has " + Hex(held, bytes) +
                       ", the checksum is " + Hex(worked, bytes) + "\n";
        }
    }
    // The lines are collected and written only after every rule is checked, so an error partway
    // prints none of them.
    std::cout << printed << std::flush;
    // Exit status 0 only when every SPEC holds; one mismatch gives 1.
    return allHold ? 0 : 1;
}

int RunFix(const ChecksumOptions& options)
{
    std::vector<ChecksumRule> rules;
    const std::vector<std::string> texts(options.arguments.begin() + 1, options.arguments.end());
    if (const std::optional<int> status = ReadRules(texts, rules)) return *status;
    PatchPlan plan;
    // ParseChecksum guarantees exactly one of -o and --in-place for fix, so an empty output here
    // means writing FILE in place.
    return WriteChecksummedPatch(options.arguments[0], options.output, options.progress, plan, {}, rules,
                                 nullptr);
}

int RunChecksumCommand(int argc, char** argv)
{
    ChecksumOptions options;
    if (const std::optional<int> status = ParseChecksum(argc, argv, options)) return *status;
    // Help wins over every other option and exits with 0.
    if (options.help) {
        std::cout << Usage();
        return 0;
    }
    if (options.action == "find") return RunFind(options);
    if (options.action == "verify") return RunVerify(options);
    // Only fix remains, since ParseChecksum accepts no other action.
    return RunFix(options);
}

}  // namespace

const Command& ChecksumCommand()
{
    // Built once on the first call and shared by every caller after it.
    static const Command command{"checksum", kChecksumSynopsis, kChecksumDetails, RunChecksumCommand};
    return command;
}

}  // namespace quarnel::cli
