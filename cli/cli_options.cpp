// Parsing the companion's options: long options in either form ("--mode
// diff" or "--mode=diff"), each value checked where it is read.
#include "cli/cli_options.h"
#include "cli/usage.h"
#include "cli/workspace_track.h"

#include <getopt.h>

#include <iostream>

#include "core/values/track_condition.h"
#include "core/values/track_query.h"
#include "core/values/value_fields.h"

namespace quarnel::cli {

namespace {

// Short options return their own letter from getopt_long. The long-only options start at 256,
// above any char, so the two kinds never share a value. The long ones then count up: kValueA is
// 257 and so on, up to kNoProgress at 264.
enum Option : int {
    kFileA = 'A',
    kFileB = 'B',
    kOutput = 'o',
    kHelp = 'h',
    kMode = 256,
    kValueA,
    kValueB,
    kTarget,
    kSign,
    kUtf8,
    kVersion,
    kProgress,
    kNoProgress,
};

// Each entry's last field is the value getopt_long returns for it. The all-null entry ends the
// table, and OptionName skips it because its name is null.
constexpr option kLongOptions[] = {
    {"mode", required_argument, nullptr, kMode},
    {"value-a", required_argument, nullptr, kValueA},
    {"value-b", required_argument, nullptr, kValueB},
    {"target", required_argument, nullptr, kTarget},
    {"sign", required_argument, nullptr, kSign},
    {"utf8", no_argument, nullptr, kUtf8},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"progress", no_argument, nullptr, kProgress},
    {"no-progress", no_argument, nullptr, kNoProgress},
    {nullptr, 0, nullptr, 0},
};

// What parsing one option came to: whether it was one of the options every
// form of the command takes, and a usage error's status if its value was refused.
struct CommonOption {
    // The default `{}` (not taken) tells the caller to handle the option itself. A set status
    // tells it to stop parsing and return that status.
    bool taken = false;
    std::optional<int> status;
};

// -o, --utf8 and --progress/--no-progress, which the five searches and track share.
CommonOption ParseCommonOption(int c, std::string_view value, CliOptions& options)
{
    // Both getopt loops call this before their own switch, so -o, --utf8 and the progress pair
    // mean the same thing in the searches and in track.
    switch (c) {
    case kOutput:
        // An empty name is a slip (an unset variable), not a request for
        // standard output, which is what no -o means.
        if (value.empty()) return {true, UsageError("-o needs a file name")};
        options.output = value;
        return {true, std::nullopt};
    case kUtf8: options.utf8 = true; return {true, std::nullopt};
    case kProgress: options.progress = true; return {true, std::nullopt};
    case kNoProgress: options.progress = false; return {true, std::nullopt};
    // Any other option comes back untaken with no status, and falls through to the caller's
    // switch.
    default: return {};
    }
}

// The option's name as the user wrote it, for messages.
std::string OptionName(int value)
{
    // Only kLongOptions is searched, matched by the value getopt returned. Its callers are all in
    // the searches' parser, which uses the same table.
    for (const option& entry : kLongOptions) {
        if (entry.name && entry.val == value) return std::string("--") + entry.name;
    }
    // A value with no long entry is a short option. For example, 'A' gives "-A" and 'o' gives
    // "-o", while 'h' has the long entry "help" and gives "--help".
    return std::string("-") + static_cast<char>(value);
}

std::optional<SearchMode> ParseMode(std::string_view text)
{
    // Each mode by its name or by its number, 0 to 4 in the windows' order.
    struct NamedMode {
        std::string_view name;
        SearchMode mode;
    };
    constexpr NamedMode kModes[] = {{"value", SearchMode::SingleValue},
                                    {"pair", SearchMode::ValuePair},
                                    {"match", SearchMode::Match},
                                    {"change", SearchMode::Change},
                                    {"diff", SearchMode::Difference}};
    // The index doubles as the mode's digit: "3" matches i = 3, which is "change". Only one digit
    // is accepted, so "03" or "5" matches nothing and becomes "unknown mode".
    for (std::size_t i = 0; i < std::size(kModes); ++i) {
        if (text == kModes[i].name || text == std::string(1, static_cast<char>('0' + i)))
            return kModes[i].mode;
    }
    return std::nullopt;
}

std::optional<int> ParseByte(std::string_view text)
{
    const std::optional<std::int32_t> value = ParseDecimal(text);
    // Negative values and values above 255 are refused along with unparsable text. For example,
    // "256" makes --value-a fail with "takes a byte 0..255, not 256".
    if (!value || *value < 0 || *value > 255) return std::nullopt;
    return *value;
}

// Track values start at 300, above the searches' 256 to 264. This lets kTrackOptions reuse kUtf8,
// kProgress, kNoProgress and kHelp without a clash.
enum TrackOption : int {
    kType = 300,
    kBigEndian,
    kAligned,
    kCsv,
    kByteOrder,
    kEncoding,
    kStats,
    kWorkspace,
};

// It shares the common options with kLongOptions, so ParseCommonOption serves both tables. --mode,
// --version, -A and -B are absent, so after "track" they are unknown arguments.
constexpr option kTrackOptions[] = {
    {"type", required_argument, nullptr, kType},
    {"big-endian", no_argument, nullptr, kBigEndian},
    {"byte-order", required_argument, nullptr, kByteOrder},
    {"encoding", required_argument, nullptr, kEncoding},
    {"aligned", no_argument, nullptr, kAligned},
    {"csv", no_argument, nullptr, kCsv},
    {"stats", no_argument, nullptr, kStats},
    {"workspace", required_argument, nullptr, kWorkspace},
    {"utf8", no_argument, nullptr, kUtf8},
    {"progress", no_argument, nullptr, kProgress},
    {"no-progress", no_argument, nullptr, kNoProgress},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
};

// What --type names: one type, every type ("any") or a text ("text").
struct TypeChoice {
    TrackSubject subject = TrackSubject::OneType;
    // This is read only when the subject is OneType; for "any" and "text" it stays U8.
    ValueType type = ValueType::U8;
};

std::optional<TypeChoice> ParseTypeChoice(std::string_view name)
{
    // "any" and "text" are checked before ParseValueType, so these two words always mean a
    // subject, never a value type.
    if (name == "any") return TypeChoice{TrackSubject::EveryType};
    if (name == "text") return TypeChoice{TrackSubject::Text};
    if (const std::optional<ValueType> type = ParseValueType(name))
        return TypeChoice{TrackSubject::OneType, *type};
    return std::nullopt;
}

std::optional<ByteOrders> ParseByteOrders(std::string_view name)
{
    if (name == "le") return ByteOrders::Little;
    if (name == "be") return ByteOrders::Big;
    if (name == "both") return ByteOrders::Both;
    return std::nullopt;
}

// The byte orders, the encoding and --big-endian together, for the subject;
// a usage error's status when they do not go together.
std::optional<int> SettleOrders(TrackQuery& query, std::optional<ByteOrders> orders, bool bigEndian,
                                std::optional<TextEncoding> encoding)
{
    // The checks run in a fixed order. --encoding is tested alone first, then a text subject
    // refuses any byte-order option, then --big-endian is weighed against --byte-order, and only
    // then does the subject pick its field.
    if (encoding && query.subject != TrackSubject::Text) return UsageError("--encoding needs --type text");
    if (query.subject == TrackSubject::Text) {
        if (orders || bigEndian) return UsageError("--type text takes its byte order from --encoding");
        // A text search without --encoding defaults to CP932.
        query.encoding = encoding.value_or(TextEncoding::Cp932);
        return std::nullopt;
    }
    // Giving both --big-endian and --byte-order be is allowed, since they agree. With le or both,
    // the message names whichever one was given.
    if (bigEndian && orders && *orders != ByteOrders::Big)
        return UsageError("--big-endian and --byte-order " +
                          std::string(*orders == ByteOrders::Little ? "le" : "both") +
                          " contradict each other");
    // From here on --big-endian is folded into `orders`.
    if (bigEndian) orders = ByteOrders::Big;
    if (query.subject == TrackSubject::EveryType) {
        // Every type with no order given searches both orders.
        query.orders = orders.value_or(ByteOrders::Both);
        return std::nullopt;
    }
    if (orders == ByteOrders::Both) return UsageError("--byte-order both needs --type any");
    // One type takes a single order, and an unset `orders` is not Big. So "--type u16" alone is
    // little-endian, and adding --big-endian makes it Big.
    query.order = orders == ByteOrders::Big ? ByteOrder::Big : ByteOrder::Little;
    return std::nullopt;
}

// track --workspace: the workspace's snapshots, conditions and search, each
// option given overriding the workspace's.
std::optional<int> TrackWorkspace(const std::string& path, std::optional<TypeChoice> type,
                                  std::optional<ByteOrders> orders, bool bigEndian,
                                  std::optional<TextEncoding> encoding, TrackRequest& track,
                                  CliOptions& options)
{
    std::variant<Workspace, int> loaded = LoadCheckedWorkspace(path);
    // A workspace that fails to load returns the status LoadCheckedWorkspace gave, unchanged.
    if (const int* status = std::get_if<int>(&loaded)) return *status;
    const Workspace& workspace = std::get<Workspace>(loaded);
    const WorkspaceSearch& saved = workspace.search;
    // A --type on the command line replaces both the saved subject and the saved type.
    if (!type) type = TypeChoice{saved.subject, saved.type};
    track.query.subject = type->subject;
    track.query.type = type->type;
    // The saved order or encoding is used only when none of the three options was given; any one
    // of them replaces all of it. A saved Both is kept only for every type, because SettleOrders
    // refuses Both for one type, which then falls back to Little.
    if (!orders && !bigEndian && !encoding) {
        if (type->subject == TrackSubject::Text) {
            encoding = saved.encoding;
        } else if (type->subject == TrackSubject::EveryType || saved.orders != ByteOrders::Both) {
            orders = saved.orders;
        }
    }
    if (const std::optional<int> status = SettleOrders(track.query, orders, bigEndian, encoding))
        return status;
    // --aligned can only switch alignment on; a workspace saved as aligned stays aligned.
    track.query.aligned = track.query.aligned || saved.aligned;
    std::vector<std::string> conditions;
    // Each snapshot supplies a path and a condition in order, the same pairing as FILE COND on the
    // command line.
    for (const WorkspaceSnapshot& snapshot : workspace.snapshots) {
        track.paths.push_back(snapshot.path);
        conditions.push_back(snapshot.condition);
    }
    const ConditionsRead read = ReadConditions(track.query, conditions);
    if (!read.Ok()) {
        // A bad condition here belongs to the workspace file, so it is reported with the file's
        // path and status 1, not as a usage error (status 2).
        std::cerr << "quarnel-cli: " << path << ": " << read.error << '\n';
        return 1;
    }
    track.countNarrowing = options.stats;
    options.track = std::move(track);
    return std::nullopt;
}

// "track": its options come before the first snapshot ("+" stops getopt
// there), so that a condition such as -5 is never read as an option.
std::optional<int> ParseTrack(int argc, char** argv, CliOptions& options)
{
    TrackRequest track;
    std::optional<TypeChoice> type;
    std::optional<ByteOrders> orders;
    std::optional<TextEncoding> encoding;
    bool bigEndian = false;
    std::string workspacePath;
    for (;;) {
        // The leading '+' ends the scan at the first FILE. The ':' after it makes a missing value
        // come back as ':'. The scan begins at optind 2, which ParseCliOptions set so that "track"
        // itself is skipped.
        const int c = getopt_long(argc, argv, "+:o:h", kTrackOptions, nullptr);
        if (c == -1) break;
        // optarg is null for options that take no value; those get an empty view.
        const std::string_view value = optarg ? optarg : "";
        if (const CommonOption common = ParseCommonOption(c, value, options); common.taken) {
            if (common.status) return common.status;
            continue;
        }
        switch (c) {
        case kType:
            type = ParseTypeChoice(value);
            if (!type) return UsageError("unknown type: " + std::string(value));
            break;
        case kBigEndian: bigEndian = true; break;
        case kByteOrder:
            orders = ParseByteOrders(value);
            if (!orders) return UsageError("unknown byte order: " + std::string(value) + " (le, be or both)");
            break;
        case kEncoding:
            encoding = ParseTextEncoding(value);
            if (!encoding)
                return UsageError("unknown encoding: " + std::string(value) +
                                  " (cp932, utf-8, utf-16le or utf-16be)");
            break;
        case kAligned: track.query.aligned = true; break;
        case kCsv: options.csv = true; break;
        case kStats: options.stats = true; break;
        case kWorkspace:
            // An empty workspacePath stands for "no --workspace", so an empty value has to be
            // refused here.
            if (value.empty()) return UsageError("--workspace needs a file name");
            workspacePath = value;
            break;
        // --help returns at once, and any options after it are left unread.
        case kHelp: options.help = true; return std::nullopt;
        // optopt holds the value of the option that lacked its value. In this optstring -o is the
        // only short option that takes one, so it is the fallback.
        case ':': {
            for (const option& entry : kTrackOptions) {
                if (entry.name && entry.val == optopt)
                    return UsageError("--" + std::string(entry.name) + " needs a value");
            }
            return UsageError("-o needs a value");
        }
        // optind - 1 indexes the argument getopt has just stepped past, which holds the unknown
        // option.
        default: return UsageError("unknown argument: " + std::string(argv[optind - 1]));
        }
    }
    // A workspace supplies its own snapshots, so any argument left after the options is refused.
    if (!workspacePath.empty()) {
        if (optind < argc)
            return UsageError("track --workspace takes no FILE COND: " + std::string(argv[optind]));
        return TrackWorkspace(workspacePath, type, orders, bigEndian, encoding, track, options);
    }
    // Without a workspace there is nothing to default the subject from.
    if (!type) return UsageError("track needs --type");
    track.query.subject = type->subject;
    track.query.type = type->type;
    if (const std::optional<int> status = SettleOrders(track.query, orders, bigEndian, encoding))
        return status;
    // The remaining arguments are FILE COND pairs. For example, "a.bin 5 b.bin -5" leaves rest = 4
    // and gives two paths; rest = 3 is refused, naming the last argument.
    const int rest = argc - optind;
    if (rest == 0) return UsageError("track needs at least one FILE and its COND");
    if (rest % 2 != 0) return UsageError("the last file has no condition: " + std::string(argv[argc - 1]));
    std::vector<std::string> conditions;
    for (int i = optind; i < argc; i += 2) {
        track.paths.emplace_back(argv[i]);
        conditions.emplace_back(argv[i + 1]);
    }
    const ConditionsRead read = ReadConditions(track.query, conditions);
    // These conditions came from the command line, so a bad one is a usage error (status 2).
    if (!read.Ok()) return UsageError(read.error);
    track.countNarrowing = options.stats;
    options.track = std::move(track);
    return std::nullopt;
}

}  // namespace

std::optional<int> ParseCliOptions(int argc, char** argv, CliOptions& options)
{
    bool haveMode = false;
    // A leading ':' makes a missing value its own answer; opterr 0 keeps
    // getopt's own words off standard error, so every message is ours.
    opterr = 0;
    // optind is a global; setting it to 1 starts the scan at the first argument, whatever an
    // earlier scan left behind.
    optind = 1;
    // "track" is recognised only as the very first argument.
    if (argc > 1 && std::string_view(argv[1]) == "track") {
        optind = 2;
        return ParseTrack(argc, argv, options);
    }
    for (;;) {
        // Without '+' the scan is not told to stop at the first non-option. Any word still at
        // optind after the loop is refused below.
        const int c = getopt_long(argc, argv, ":A:B:o:h", kLongOptions, nullptr);
        if (c == -1) break;
        const std::string_view value = optarg ? optarg : "";
        if (const CommonOption common = ParseCommonOption(c, value, options); common.taken) {
            if (common.status) return common.status;
            continue;
        }
        switch (c) {
        case kMode: {
            const std::optional<SearchMode> mode = ParseMode(value);
            if (!mode) return UsageError("unknown mode: " + std::string(value));
            options.request.mode = *mode;
            haveMode = true;
            break;
        }
        // paths[0] is file A and paths[1] is file B; the value is stored here without any check.
        case kFileA: options.request.paths[0] = value; break;
        case kFileB: options.request.paths[1] = value; break;
        case kValueA:
        case kValueB: {
            const std::optional<int> byte = ParseByte(value);
            if (!byte) return UsageError(OptionName(c) + " takes a byte 0..255, not " + std::string(value));
            (c == kValueA ? options.request.valueA : options.request.valueB) = *byte;
            break;
        }
        case kTarget:
            if (value != "A" && value != "B") return UsageError("--target takes A or B");
            // Only "A" and "B" exactly are accepted, so "b" is refused.
            options.request.target = value == "B" ? FileSlot::B : FileSlot::A;
            break;
        case kSign:
            if (value != "+" && value != "-") return UsageError("--sign takes + or -");
            options.request.direction = value == "-" ? ChangeDirection::Decrease : ChangeDirection::Increase;
            break;
        case kHelp: options.help = true; return std::nullopt;
        // --version returns at once, like --help, so neither one needs --mode.
        case kVersion: options.version = true; return std::nullopt;
        case ':': return UsageError(OptionName(optopt) + " needs a value");
        default: return UsageError("unknown argument: " + std::string(argv[optind - 1]));
        }
    }
    if (optind < argc) return UsageError("unexpected argument: " + std::string(argv[optind]));
    // This check is reached only after a full scan, never after --help or --version.
    if (!haveMode) return UsageError("--mode is required");
    return std::nullopt;
}

}  // namespace quarnel::cli
