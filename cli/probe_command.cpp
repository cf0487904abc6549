// probe: one copy of a file with a different value at each candidate offset,
// so that the value the user's program shows names the candidate; the table
// of which value went where is printed and saved beside the copy.
#include <getopt.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/companion.h"
#include "cli/edit_command.h"
#include "cli/usage.h"
#include "core/base/progress_tracker.h"
#include "core/edit/candidate_csv.h"
#include "core/edit/copy_names.h"
#include "core/edit/patch_plan.h"
#include "core/edit/patch_source.h"
#include "core/edit/probe.h"
#include "core/values/track_condition.h"

namespace quarnel::cli {
namespace {

// Two forms: OFFSETs on the command line, or --candidates CSV. ParseProbe refuses both together
// and neither.
constexpr std::string_view kProbeSynopsis =
    "quarnel-cli probe --type T [--big-endian] [--values V1,V2,...] [-o OUT]\n"
    "                   [--progress | --no-progress] FILE OFFSET [OFFSET]...\n"
    "       quarnel-cli probe --type T [--big-endian] [--values V1,V2,...] [-o OUT]\n"
    "                   [--progress | --no-progress] --candidates CSV FILE\n";
// Of the statuses listed, Refuse gives 2, and OpenSource and CannotRead give 1. TellEditEnd gives
// 128 + the signal, or 1, for a save that did not finish.
constexpr std::string_view kProbeDetails =
    "probe writes a different value at each candidate OFFSET of one copy of FILE,\n"
    "so that the value the program reading FILE then shows names the candidate.\n"
    "  --type T     u8 s8 u16 s16 u24 s24 u32 s32 u64 s64 f32 f64\n"
    "  --values V1,V2,...  the values, one per candidate in the order given\n"
    "               (default: the first candidate's value plus 1, 2, 3..., none\n"
    "               that a candidate holds now, all within T)\n"
    "  --candidates CSV  the candidates of a track --csv file instead of OFFSETs\n"
    "  -o OUT       the copy (default: beside FILE, save.dat giving save-probe.dat);\n"
    "               candidates whose bytes overlap are split over OUT.1, OUT.2...\n"
    "Prints the table copy,value,offset and saves it as OUT.probe.csv (CR LF).\n"
    "patch and probe exit 0 once every file is written, 1 when a file could not be\n"
    "read or written, 2 for a usage error or a refused write, 128 + the signal when\n"
    "interrupted; but for a success, every file they write is left as it was.\n";

// As in patch, long-only values start above any char, here at 500. There is no --encoding or
// --checksum for probe.
enum ProbeOption : int {
    kOutput = 'o',
    kHelp = 'h',
    kType = 500,
    kBigEndian,
    kValues,
    kCandidates,
    kProgress,
    kNoProgress,
};

// Each entry returns its ProbeOption value. The all-null entry ends the table, and -o is short
// only.
constexpr option kProbeOptions[] = {
    {"type", required_argument, nullptr, kType},     {"big-endian", no_argument, nullptr, kBigEndian},
    {"values", required_argument, nullptr, kValues}, {"candidates", required_argument, nullptr, kCandidates},
    {"progress", no_argument, nullptr, kProgress},   {"no-progress", no_argument, nullptr, kNoProgress},
    {"help", no_argument, nullptr, kHelp},           {nullptr, 0, nullptr, 0},
};

struct ProbeOptions {
    NumberFormat format;
    // Holds each value's raw bits for the type, as ParseValues produced them. They are checked
    // against the candidates' current values only once FILE has been read.
    std::optional<std::vector<std::uint64_t>> values;  // --values, as the type's bits
    std::optional<std::string> candidates;             // --candidates
    std::optional<std::string> output;                 // -o
    std::optional<bool> progress;
    std::string file;
    // Holds the command-line order or the CSV's, and pairs by position with the probe values.
    std::vector<std::uint64_t> offsets;  // as given; from the CSV once it is read
    bool help = false;
};

// The values of --values, each read as a condition's =V is.
std::optional<int> ParseValues(const std::string& list, ValueType type, std::vector<std::uint64_t>& values)
{
    // whole is the option as it could have been written, and it is handed with each item to
    // ParseTypedNumber.
    const std::string whole = "--values=" + list;
    std::size_t start = 0;
    for (;;) {
        // On the last item comma is npos, and substr clamps the oversized count to the end of the
        // list. "1,,3" hands over an empty middle item, and an empty list hands over one empty
        // item.
        const std::size_t comma = list.find(',', start);
        const std::string_view text = std::string_view(list).substr(start, comma - start);
        std::string error;
        const std::optional<std::uint64_t> bits = ParseTypedNumber(whole, text, type, error);
        if (!bits) return UsageError(error);
        values.push_back(*bits);
        // Returns after the item with no comma after it, so "5,6,7" yields three values.
        if (comma == std::string::npos) return std::nullopt;
        start = comma + 1;
    }
}

std::optional<int> ParseProbe(int argc, char** argv, ProbeOptions& options)
{
    opterr = 0;
    optind = 2;
    // The --values text is kept unparsed until the loop ends, because its range depends on --type,
    // which may come later on the line.
    std::optional<std::string> type, values;
    bool bigEndian = false;
    for (;;) {
        // The leading ':' makes a missing value return ':', apart from an unknown option's '?'.
        const int c = getopt_long(argc, argv, ":o:h", kProbeOptions, nullptr);
        if (c == -1) break;
        const std::string value = optarg ? optarg : "";
        switch (c) {
        case kType: type = value; break;
        case kBigEndian: bigEndian = true; break;
        case kValues: values = value; break;
        case kCandidates:
            if (value.empty()) return UsageError("--candidates needs a file name");
            options.candidates = value;
            break;
        case kOutput:
            if (value.empty()) return UsageError("-o needs a file name");
            options.output = value;
            break;
        case kProgress: options.progress = true; break;
        case kNoProgress: options.progress = false; break;
        // Returns before anything else is checked, so help is shown even for a line that would be
        // refused.
        case kHelp: options.help = true; return std::nullopt;
        case ':':
            return UsageError((optopt == kOutput ? std::string("-o") : std::string(argv[optind - 1])) +
                              " needs a value");
        default:
            // An unknown letter may stand inside a group ("-1=1"), where optind
            // has not yet passed its argument.
            if (optopt != 0)
                return UsageError(std::string("unknown argument: -") + static_cast<char>(optopt));
            return UsageError("unknown argument: " + std::string(argv[optind - 1]));
        }
    }
    if (!type) return UsageError("probe needs --type");
    const std::optional<ValueType> known = ParseValueType(*type);
    // --type text gets its own message because probe writes numbers only.
    if (!known) {
        return UsageError(*type == "text" ? "probe writes numbers: --type takes u8 to f64"
                                          : "unknown type: " + *type);
    }
    // Values are little-endian unless --big-endian is given.
    options.format = {*known, bigEndian ? ByteOrder::Big : ByteOrder::Little};
    if (values) {
        options.values.emplace();
        if (const std::optional<int> status = ParseValues(*values, *known, *options.values)) return status;
    }
    // optind now points at the first operand, which is FILE.
    if (optind >= argc) return UsageError("probe needs FILE and at least one OFFSET, or --candidates CSV");
    options.file = argv[optind];
    // With --candidates nothing may follow FILE. Without it, at least one OFFSET must.
    if (options.candidates && optind + 1 < argc)
        return UsageError("probe takes OFFSETs or --candidates CSV, not both");
    if (!options.candidates && optind + 1 == argc)
        return UsageError("probe needs FILE and at least one OFFSET, or --candidates CSV");
    // Offsets are only parsed here. Repeats and FILE's bounds are checked in RunProbeCommand.
    for (int i = optind + 1; i < argc; ++i) {
        const std::optional<std::uint64_t> offset = ParseOffset(argv[i]);
        if (!offset)
            return UsageError(
                std::string("'").append(argv[i]).append("' is not an offset (decimal or 0x hexadecimal)"));
        options.offsets.push_back(*offset);
    }
    return std::nullopt;
}

// The offsets of --candidates: 1 when the file cannot be read, 2 when it is
// no tracking CSV.
std::optional<int> ReadCandidates(ProbeOptions& options)
{
    // The CSV is opened through PatchSource like FILE, and read whole from offset 0 in one call.
    PatchSource csv;
    if (const std::optional<int> status = OpenSource(csv, *options.candidates)) return status;
    std::string text;
    if (const std::error_code error = csv.Read(0, static_cast<std::size_t>(csv.Size()), text))
        return CannotRead(*options.candidates, error);
    CandidateOffsets read = ReadCandidateCsv(text);
    // A CSV that cannot be read gives 1, while one that reads but is refused or holds no rows
    // gives 2, because probe needs at least one candidate.
    if (!read.Ok()) return Refuse(Shown(*options.candidates) + ": " + read.error);
    if (read.offsets.empty()) return Refuse(Shown(*options.candidates) + ": no candidates");
    options.offsets = std::move(read.offsets);
    return std::nullopt;
}

// An offset given twice would get two values in one place.
std::optional<std::uint64_t> RepeatedOffset(std::vector<std::uint64_t> offsets)
{
    // The vector is taken by value, so sorting leaves the caller's order, which pairs offsets with
    // values, as it was. adjacent_find returns the first of an equal pair: {32, 16, 32} sorts to
    // {16, 32, 32} and gives 32.
    std::sort(offsets.begin(), offsets.end());
    const auto repeated = std::adjacent_find(offsets.begin(), offsets.end());
    if (repeated == offsets.end()) return std::nullopt;
    return *repeated;
}

int RunProbeCommand(int argc, char** argv)
{
    ProbeOptions options;
    if (const std::optional<int> status = ParseProbe(argc, argv, options)) return *status;
    if (options.help) {
        std::cout << Usage();
        return 0;
    }
    // Signals are caught before the CSV or FILE is opened, as RunEdit requires of its tracker.
    ProgressTracker tracker;
    tracker.Start();
    CatchSignals(&tracker);
    if (options.candidates) {
        if (const std::optional<int> status = ReadCandidates(options)) return *status;
    }
    // Checked after the CSV is read, so a repeat in the CSV is refused as well.
    if (const std::optional<std::uint64_t> repeated = RepeatedOffset(options.offsets))
        return Refuse("offset " + std::to_string(*repeated) + " is given twice");

    PatchSource source;
    if (const std::optional<int> status = OpenSource(source, options.file)) return *status;
    // The byte width of one value of the type, used both for the bounds check and for the reads.
    const std::size_t size = ValueSize(options.format.type);
    for (const std::uint64_t offset : options.offsets) {
        // Two tests keep the subtraction from wrapping: Size - offset is only reached when offset
        // is at most Size. With a 100-byte file and u32, offset 96 passes and 97 is refused.
        if (offset > source.Size() || source.Size() - offset < size) {
            return Refuse("offset " + std::to_string(offset) + " runs past the end of " +
                          Shown(options.file) + " (" + std::to_string(source.Size()) + " bytes)");
        }
    }
    // What the candidates hold now, which no probe value may be.
    std::vector<std::uint64_t> held;
    // held[i] is the value now at offsets[i], read with the chosen type and order, so probe values
    // can be compared with it as bits.
    for (const std::uint64_t offset : options.offsets) {
        std::string bytes;
        if (const std::error_code error = source.Read(offset, size, bytes))
            return CannotRead(options.file, error);
        held.push_back(ReadValueBits(reinterpret_cast<const std::uint8_t*>(bytes.data()), options.format.type,
                                     options.format.order));
    }
    std::vector<std::uint64_t> values;
    if (options.values) {
        // An empty string means the given values pass. Otherwise the string is the refusal's
        // message.
        const std::string problem = CheckProbeValues(options.format.type, *options.values, held);
        if (!problem.empty()) return Refuse(problem);
        values = *options.values;
    } else {
        // Without --values, ChooseProbeValues picks the values from the type and held, and its
        // error refuses the command.
        ProbeValues chosen = ChooseProbeValues(options.format.type, held);
        if (!chosen.Ok()) return Refuse(chosen.error);
        values = std::move(chosen.values);
    }

    // out is both the copy's name given to PlanProbe and the base of the table's name.
    const std::string out = options.output.value_or(NameBeside(options.file, "-probe"));
    // The plan may spread the candidates over several copies, each with its own path, so every
    // copy is checked below.
    const ProbePlan plan = PlanProbe(out, options.format, options.offsets, values);
    const std::string tablePath = ProbeTableName(out);
    for (const ProbePlan::Copy& copy : plan.copies) {
        // SameFile also matches another name or a link for FILE. Writing any copy or the table
        // there would replace the bytes source is reading.
        if (SameFile(options.file, copy.path))
            return Refuse(Shown(copy.path) + " is FILE itself; name another with -o");
    }
    if (SameFile(options.file, tablePath))
        return Refuse(Shown(tablePath) + " is FILE itself; name another with -o");
    // A signal caught during the reads and checks is honoured here, before any file is written.
    if (CaughtSignal() != 0) return Interrupted();

    // The lambda captures source, plan, tablePath and options by reference. All of them outlive
    // RunEdit, which runs it with the progress line.
    const EditOutcome outcome = RunEdit(tracker, options.progress, out, [&](SearchProgress& progress) {
        return SaveProbe(source, plan, tablePath, ProbeTableCsv(plan.rows, options.format.type), &progress);
    });
    // When the save did not succeed, nothing is printed.
    if (!outcome.Ok()) return TellEditEnd(outcome);
    // The table as saved, its lines ending in LF and the copies' names in the
    // terminal's encoding.
    std::vector<ProbeRow> shown = plan.rows;
    // Only the printed copy of the rows is converted; plan.rows stays as it was saved.
    for (ProbeRow& row : shown) row.copy = Shown(row.copy);
    std::cout << ProbeTableCsv(shown, options.format.type, "\n") << std::flush;
    return 0;
}

}  // namespace

const Command& ProbeCommand()
{
    // A function-local static, built on the first call and kept for the rest of the run.
    static const Command command{"probe", kProbeSynopsis, kProbeDetails, RunProbeCommand};
    return command;
}

}  // namespace quarnel::cli
