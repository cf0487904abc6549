// patch: typed values written at offsets into a copy of a file, or into the
// file itself after its old bytes are kept as FILE.bak; each write printed
// with the bytes and the value it replaced.
#include <getopt.h>

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/companion.h"
#include "cli/edit_command.h"
#include "cli/usage.h"
#include "core/checksum/checksum_rule.h"
#include "core/edit/patch_plan.h"
#include "core/edit/write_format.h"
#include "core/values/number_column.h"

namespace quarnel::cli {
namespace {

// Handed with kPatchDetails to the Command built at the end of the file. It shows -o and
// --in-place as alternatives, and ParsePatch enforces that only after the loop over options.
constexpr std::string_view kPatchSynopsis =
    "quarnel-cli patch --type T [--big-endian | --encoding E] (-o OUT | --in-place)\n"
    "                   [--checksum SPEC]... [--progress | --no-progress]\n"
    "                   FILE OFFSET=VALUE [OFFSET=VALUE]...\n";
constexpr std::string_view kPatchDetails =
    "patch writes each VALUE, stored as type T, at its OFFSET of a copy of FILE, and\n"
    "prints each write: the offset, the old and new bytes, the old and new value.\n"
    "  --type T     u8 s8 u16 s16 u24 s24 u32 s32 u64 s64 f32 f64 (as track), or text\n"
    "  --encoding E the encoding of a text: cp932 utf-8 utf-16le utf-16be (required\n"
    "               with --type text; written as its bytes, without a terminator)\n"
    "  -o OUT       write the patched copy to OUT, replaced only once it is whole\n"
    "  --in-place   patch FILE itself, keeping its old bytes as FILE.bak first\n"
    "               (FILE.bak.1, FILE.bak.2... where that name is taken)\n"
    "  OFFSET=VALUE OFFSET decimal or 0x hexadecimal; VALUE a number as track's =V\n"
    "               reads it, which must fit T (0xFF is 255, too large for s8),\n"
    "               or a text (UTF-8). A write past the end of FILE, two writes\n"
    "               over one byte, or a value that does not fit is refused (2)\n"
    "               before anything is written.\n"
    "  --checksum SPEC  then work out the checksum SPEC names (as checksum find\n"
    "               prints it) over the patched bytes and write it; several are\n"
    "               written in the order given, so a checksum whose range holds\n"
    "               another's field comes after it.\n";

// A short option keeps its letter as the value getopt_long returns, so "-h" from ":o:h" and
// "--help" land on one case. Long-only options start at 400, above any char value, so no letter
// can match them. The values after kType follow on: 401, 402 and so on.
enum PatchOption : int {
    kOutput = 'o',
    kHelp = 'h',
    kType = 400,
    kBigEndian,
    kEncoding,
    kInPlace,
    kProgress,
    kNoProgress,
    kChecksum,
};

// getopt_long returns each entry's last field, so ParsePatch switches on PatchOption directly. The
// all-null entry ends the table. -o has no long name here.
constexpr option kPatchOptions[] = {
    {"type", required_argument, nullptr, kType},
    {"big-endian", no_argument, nullptr, kBigEndian},
    {"encoding", required_argument, nullptr, kEncoding},
    {"in-place", no_argument, nullptr, kInPlace},
    {"progress", no_argument, nullptr, kProgress},
    {"no-progress", no_argument, nullptr, kNoProgress},
    {"checksum", required_argument, nullptr, kChecksum},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
};

// ParsePatch fills this. format is set only after every option is read, because --type, --encoding
// and --big-endian are checked against one another. When help is true, the other fields may be
// left partly filled.
struct PatchOptions {
    WriteFormat format;
    std::optional<std::string> output;  // -o
    bool inPlace = false;
    std::optional<bool> progress;
    std::string file;
    std::vector<std::string> assignments;  // OFFSET=VALUE, as given
    std::vector<ChecksumRule> checksums;   // --checksum, in order
    bool help = false;
};

// Reads the command line; a usage error's status when it is refused.
std::optional<int> ParsePatch(int argc, char** argv, PatchOptions& options)
{
    // opterr = 0 stops getopt_long from printing its own messages, so every refusal goes through
    // UsageError. optind = 2 skips argv[0] and the command name.
    opterr = 0;
    optind = 2;
    std::optional<std::string> type, encoding;
    bool bigEndian = false;
    for (;;) {
        // With the leading ':' in the option string, a missing value returns ':' rather than '?',
        // so it gets its own message apart from an unknown option.
        const int c = getopt_long(argc, argv, ":o:h", kPatchOptions, nullptr);
        if (c == -1) break;
        // optarg is null for options that take no value, so each case reads an empty string then.
        const std::string value = optarg ? optarg : "";
        switch (c) {
        case kType: type = value; break;
        case kBigEndian: bigEndian = true; break;
        case kEncoding: encoding = value; break;
        case kOutput:
            // An empty -o, as from an unset shell variable, is refused instead of being kept as an
            // output with no name.
            if (value.empty()) return UsageError("-o needs a file name");
            options.output = value;
            break;
        case kInPlace: options.inPlace = true; break;
        case kProgress: options.progress = true; break;
        case kNoProgress: options.progress = false; break;
        // Each spec is parsed as it appears and appended, so the vector keeps the command-line
        // order, and that is the order the checksums are worked out in. A bad spec ends parsing
        // with ParseRule's own message.
        case kChecksum: {
            std::string error;
            const std::optional<ChecksumRule> rule = ParseRule(value, error);
            if (!rule) return UsageError(error);
            options.checksums.push_back(*rule);
            break;
        }
        // Returns at once, leaving the rest unread, so help is shown even when later arguments
        // would be refused.
        case kHelp: options.help = true; return std::nullopt;
        case ':':
            // For -o, optopt is 'o'. For a long option, the argument just passed, argv[optind -
            // 1], is named, giving for example "--type needs a value".
            return UsageError((optopt == kOutput ? std::string("-o") : std::string(argv[optind - 1])) +
                              " needs a value");
        default:
            // An unknown letter may stand inside a group ("-1=1"), where optind
            // has not yet passed its argument.
            if (optopt != 0)
                return UsageError(std::string("unknown argument: -") + static_cast<char>(optopt));
            // optopt is 0 for an unknown long option, so the whole argument that optind has
            // already passed is named.
            return UsageError("unknown argument: " + std::string(argv[optind - 1]));
        }
    }
    // Checked after the loop because options may come in any order, for example --big-endian
    // before --type text.
    if (!type) return UsageError("patch needs --type");
    // A text's byte order comes from its encoding, so --big-endian is refused with it, and
    // --encoding is refused with any number type. format ends up holding either a TextFormat or a
    // NumberFormat.
    if (*type == "text") {
        if (!encoding) return UsageError("--type text needs --encoding (cp932, utf-8, utf-16le or utf-16be)");
        const std::optional<TextEncoding> known = ParseTextEncoding(*encoding);
        if (!known) return UsageError("unknown encoding: " + *encoding);
        if (bigEndian) return UsageError("--big-endian is for numbers; a text's order is its --encoding's");
        options.format = TextFormat{*known};
    } else {
        const std::optional<ValueType> known = ParseValueType(*type);
        if (!known) return UsageError("unknown type: " + *type);
        if (encoding) return UsageError("--encoding is for --type text");
        options.format = NumberFormat{*known, bigEndian ? ByteOrder::Big : ByteOrder::Little};
    }
    // Exactly one destination is allowed: a copy or FILE itself.
    if (!options.output && !options.inPlace) return UsageError("patch needs -o OUT or --in-place");
    if (options.output && options.inPlace) return UsageError("patch takes -o OUT or --in-place, not both");
    // The first operand is FILE. Every later one is kept unchanged as an OFFSET=VALUE string, both
    // for planning and for naming writes in messages.
    if (argc - optind < 2) return UsageError("patch needs FILE and at least one OFFSET=VALUE");
    options.file = argv[optind];
    for (int i = optind + 1; i < argc; ++i) options.assignments.emplace_back(argv[i]);
    return std::nullopt;
}

// The plan of every OFFSET=VALUE, in the order given; a usage error's
// status for one that does not read, or for two that overlap.
std::optional<int> PlanWrites(const PatchOptions& options, PatchPlan& plan)
{
    // Writes are appended in the order given, so plan.writes[i] belongs to options.assignments[i].
    // Both the overlap message and the write lines rely on this index match.
    for (const std::string& assignment : options.assignments) {
        // Only the first '=' splits, so a text value may itself hold '=': "0x10=a=b" gives offset
        // 0x10 and the value "a=b".
        const std::size_t equals = assignment.find('=');
        if (equals == std::string::npos) return UsageError("'" + assignment + "': expected OFFSET=VALUE");
        const std::string offsetText = assignment.substr(0, equals);
        const std::optional<std::uint64_t> offset = ParseOffset(offsetText);
        if (!offset) {
            return UsageError("'" + assignment + "': '" + offsetText +
                              "' is not an offset (decimal or 0x hexadecimal)");
        }
        EncodedValue value =
            EncodeValue(assignment, std::string_view(assignment).substr(equals + 1), options.format);
        // A value that does not fit the type or encoding refuses the whole command before any file
        // is opened.
        if (!value.Ok()) return UsageError(value.error);
        plan.writes.push_back({*offset, std::move(value.bytes)});
    }
    // Overlaps are known without the file: checked against the largest size.
    const PlanCheck check = CheckPlan(plan, ~std::uint64_t{0});
    // Only Overlap is acted on. Against the largest size no write can run past the end, and
    // WriteChecksummedPatch checks the plan against the real file. check.first and check.second
    // index the two writes, and so their assignments.
    if (check.fault == PlanFault::Overlap) {
        return UsageError("'" + options.assignments[check.first] + "' and '" +
                          options.assignments[check.second] + "' write the same bytes");
    }
    return std::nullopt;
}

// "   16(0x0010)  4b 04 00 00 -> b0 04 00 00  1099 -> 1200"
std::string WriteLine(const ByteWrite& write, const std::string& old, const WriteFormat& format)
{
    std::string line;
    // The offset column, in the decimal(0xhex) form shown in the example above.
    AppendNumberColumn(line, write.offset);
    line += "  " + ShowBytes(old) + " -> " + ShowBytes(write.bytes);
    // A text's value is UTF-8, for the terminal's encoding.
    line += "  " + Utf8ForTerminal(ShowValue(old, format) + " -> " + ShowValue(write.bytes, format));
    return line;
}

// Parsing and planning come first, so every command-line refusal and every overlap is found before
// WriteChecksummedPatch opens FILE.
int RunPatchCommand(int argc, char** argv)
{
    PatchOptions options;
    if (const std::optional<int> status = ParsePatch(argc, argv, options)) return *status;
    if (options.help) {
        std::cout << Usage();
        return 0;
    }
    PatchPlan plan;
    if (const std::optional<int> status = PlanWrites(options, plan)) return *status;

    return WriteChecksummedPatch(options.file, options.output, options.progress, plan, options.assignments,
                                 options.checksums, [&](std::size_t write, const std::string& old) {
                                     return WriteLine(plan.writes[write], old, options.format);
                                 });
}

}  // namespace

const Command& PatchCommand()
{
    // A function-local static, built on the first call and returned as the same object afterwards.
    static const Command command{"patch", kPatchSynopsis, kPatchDetails, RunPatchCommand};
    return command;
}

}  // namespace quarnel::cli
