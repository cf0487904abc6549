// The search frame that every search follows, and the scan: the files are
// read a block at a time, a kernel marks the block's matching offsets, and
// the block's matches go to the report sink in one call.
#include "core/search/searcher.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "core/base/message_sink.h"
#include "core/base/search_progress.h"
#include "core/base/texts.h"
#include "core/io/block_reader.h"
#include "core/io/system_clock.h"
#include "core/kernels/kernel_set.h"
#include "core/report/range_format.h"
#include "core/report/report_lines.h"
#include "core/report/report_sink.h"
#include "core/search/range_scan.h"
#include "core/search/search_description.h"
#include "core/search/search_files.h"
#include "core/values/track_format.h"

namespace quarnel {
namespace {

// The rule of a mode whose values must be bytes: a value outside 0..255
// matches nothing.
ScanRule ByteRule(ScanKind kind, int p, int q = 0)
{
    const bool inRange = p >= 0 && p <= 255 && q >= 0 && q <= 255;
    if (!inRange) return {ScanKind::Never, 0, 0};
    return {kind, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(q)};
}

ScanRule RuleOf(const SearchRequest& request)
{
    switch (request.mode) {
    case SearchMode::SingleValue: return ByteRule(ScanKind::Value, request.valueA);
    case SearchMode::ValuePair: return ByteRule(ScanKind::Pair, request.valueA, request.valueB);
    case SearchMode::Match: return {ScanKind::Match, 0, 0};
    case SearchMode::Change: return ChangeRule(ChangeAmount(request));
    case SearchMode::Difference: return {ScanKind::Difference, 0, 0};
    }
    return {ScanKind::Never, 0, 0};
}

// What every match line of the request's report shares.
MatchRun MatchRunOf(const SearchRequest& request)
{
    MatchRun run;
    run.layout = ColumnsOf(request.mode) > 1 ? MatchLayout::TwoColumns : MatchLayout::OneColumn;
    const auto byte = [](int value) { return static_cast<std::uint8_t>(value & 0xFF); };
    switch (request.mode) {
    case SearchMode::SingleValue: run.fixedA = byte(request.valueA); break;
    case SearchMode::ValuePair:
        run.fixedA = byte(request.valueA);
        run.fixedB = byte(request.valueB);
        break;
    case SearchMode::Match: run.bFromA = 0; break;
    case SearchMode::Change: run.bFromA = byte(ChangeAmount(request)); break;
    case SearchMode::Difference: break;
    }
    return run;
}

std::string_view CannotOpen(FileSlot slot)
{
    return slot == FileSlot::B ? texts::kCannotOpenB : texts::kCannotOpenA;
}

std::string_view CannotRead(FileSlot slot)
{
    return slot == FileSlot::B ? texts::kCannotReadB : texts::kCannotReadA;
}

// A file's place in the request's paths, as a failed input is named.
std::size_t InputOf(FileSlot slot)
{
    return static_cast<std::size_t>(slot);
}

// Closes every file of a search when the search ends, however it ends.
class FilesCloser {
public:
    explicit FilesCloser(std::array<SearchFile, 2>& files) : m_files(files) {}
    ~FilesCloser()
    {
        for (SearchFile& file : m_files) file.Close();
    }
    FilesCloser(const FilesCloser&) = delete;
    FilesCloser& operator=(const FilesCloser&) = delete;

private:
    std::array<SearchFile, 2>& m_files;
};

// A file's size, for reading; a size that cannot be had counts as -1:
// nothing is read.
std::uint64_t ReadableSize(const SearchFile& file)
{
    return static_cast<std::uint64_t>(std::max<std::int64_t>(file.Length(), 0));
}

// "ﾌｧｲﾙ<n>が…" for snapshot `index` (from 0), with the message's tail.
std::string SnapshotMessage(std::size_t index, std::string_view tail)
{
    return std::string(texts::kHalfWidthFile) + std::to_string(index + 1) + std::string(tail);
}

// How `sources` are read for values of `size` bytes: a file whose size says
// nothing is read to its end, the others to the shortest size, and every
// offset read holds a whole value.
BlockReader::Plan ReadPlan(const std::vector<SearchFile*>& sources, std::size_t size)
{
    BlockReader::Plan plan;
    plan.overlap = size - 1;
    std::uint64_t shortest = BlockReader::kToTheEnd;
    for (SearchFile* file : sources) {
        const bool toItsEnd = file->ReadsToItsEnd();
        plan.sources.push_back({file, toItsEnd});
        if (!toItsEnd) shortest = std::min(shortest, ReadableSize(*file));
    }
    plan.length = shortest == BlockReader::kToTheEnd ? shortest : shortest < size ? 0 : shortest - (size - 1);
    return plan;
}

}  // namespace

SearchResult OpenFiles(const SearchRequest& request, std::initializer_list<FileSlot> slots,
                       std::array<SearchFile, 2>& files, MessageSink* messages)
{
    for (const FileSlot slot : slots) {
        if (const std::error_code error = files[static_cast<int>(slot)].Open(request.Path(slot))) {
            if (messages) messages->ShowMessage(CannotOpen(slot));
            return {SearchStatus::NotOpened, InputOf(slot), error};
        }
    }
    return {};
}

struct Searcher::Memory {
    BlockReader::Memory reader;
};

// One search's way through its collaborators: the heading, the blocks, and
// how the search ends.
class Searcher::Scan {
public:
    // Hands one block's marked offsets to the report sink.
    using HandOver = std::function<std::error_code(const BlockReader::Block& block)>;
    // Tells that source `source` could not be read, and says how the search ended.
    using ReadFailure = std::function<SearchResult(std::size_t source, std::error_code error)>;
    // The lines a block's marks make; none: one per bit of every mask word.
    using LineCount = std::function<std::uint64_t(const BlockReader::Block& block)>;

    Scan(const SearchCollaborators& with, BlockReader::Memory& memory) : m_with(with), m_memory(memory) {}

    // Appends the description lines, the timestamp, the start marker and the
    // column header; `begin` then begins the match lines.
    SearchResult Heading(std::vector<std::string> lines, std::string columnHeader,
                         const std::function<std::error_code()>& begin)
    {
        static const SystemClock systemClock;
        const Clock& clock = m_with.clock ? *m_with.clock : systemClock;
        lines.push_back(TimestampLine(clock.LocalNow()));
        lines.emplace_back(texts::kStartMarker);
        lines.push_back(std::move(columnHeader));
        for (const std::string& line : lines) {
            if (const std::error_code error = m_with.report->AppendLine(line)) return Stop(error);
        }
        if (const std::error_code error = begin()) return Stop(error);
        return {};
    }

    // Reads the plan's blocks, hands each one's marked offsets over and
    // tells progress after each; then the end marker.
    SearchResult Blocks(const BlockReader::Plan& plan, const HandOver& handOver,
                        const ReadFailure& readFailed, const LineCount& lineCount = {})
    {
        const bool bounded = plan.length != BlockReader::kToTheEnd;
        SearchProgressInfo progress{0, bounded ? plan.length : 0, 0};
        const SearchResult cancelled{SearchStatus::Cancelled, {}, {}};
        if (m_with.progress && !m_with.progress->Continue(progress)) return cancelled;
        std::optional<BlockReader> reader;
        try {
            reader.emplace(plan, m_memory);
        } catch (const std::bad_alloc&) {
            return Stop(std::make_error_code(std::errc::not_enough_memory));
        }
        for (BlockReader::Block block; reader->Next(block); reader->Release()) {
            if (const std::error_code error = handOver(block)) return Stop(error);
            if (lineCount) {
                progress.lines += lineCount(block);
            } else {
                for (std::size_t group = 0; group * 64 < block.size; ++group) {
                    if (block.masks[group] != 0)
                        progress.lines += static_cast<std::uint64_t>(std::popcount(block.masks[group]));
                }
            }
            if (block.failed) return readFailed(*block.failed, block.error);
            progress.done = block.base + block.size;
            if (m_with.progress && !m_with.progress->Continue(progress)) return cancelled;
        }
        if (const std::error_code error = m_with.report->AppendLine(texts::kEndMarker)) return Stop(error);
        return {};
    }

    // Appends the closing empty line after a search that finished.
    SearchResult Closed(SearchResult result) const
    {
        if (result.Finished()) {
            if (const std::error_code error = m_with.report->AppendLine("")) result = Stop(error);
        }
        return result;
    }

    void Tell(std::string_view cp932) const
    {
        if (m_with.messages) m_with.messages->ShowMessage(cp932);
    }

    // Ends the search on a sink that took no more, or on memory that ran out.
    SearchResult Stop(std::error_code error) const
    {
        // A report that can hold no more, and a search without memory, are
        // told here; a sink's own failures (a write) are its owner's to tell.
        if (error == SearchError::ReportFull) Tell(texts::kReportFull);
        if (error == std::errc::not_enough_memory) Tell(texts::kOutOfMemory);
        return {SearchStatus::OutputFailed, std::nullopt, error};
    }

private:
    const SearchCollaborators& m_with;
    BlockReader::Memory& m_memory;
};

Searcher::Searcher(const SearchCollaborators& with) : m_with(with), m_memory(std::make_unique<Memory>())
{
    if (!m_with.kernels) m_with.kernels = &ChosenKernelSet();
}

Searcher::~Searcher() = default;

SearchResult Searcher::Run(const SearchRequest& request)
{
    return Scan(m_with, m_memory->reader).Closed(RunRoutine(request));
}

SearchResult Searcher::RunRoutine(const SearchRequest& request)
{
    Scan scan(m_with, m_memory->reader);
    // Memory that runs out anywhere in the search (a heading's text, a
    // buffer) ends it as a sink's failure would, with its message.
    try {
        std::array<SearchFile, 2> files;
        const FilesCloser closer(files);
        const bool oneFile = request.mode == SearchMode::SingleValue;
        // A single-value search of anything but file B searches file A, the
        // target selector's first item.
        const FileSlot first = oneFile && request.target == FileSlot::B ? FileSlot::B : FileSlot::A;
        const SearchResult opened =
            oneFile ? OpenFiles(request, {first}, files, m_with.messages)
                    : OpenFiles(request, {FileSlot::A, FileSlot::B}, files, m_with.messages);
        if (!opened.Finished()) return opened;

        // The files in byte order: the one file, or A then B.
        std::vector<SearchFile*> sources = {&files[static_cast<int>(first)]};
        if (!oneFile) sources.push_back(&files[static_cast<int>(FileSlot::B)]);
        BlockReader::Plan plan = ReadPlan(sources, 1);
        const ScanRule rule = RuleOf(request);
        // Where every file has a hole every byte is 0; when 0 against 0 cannot
        // match, the whole hole is passed over without reading it.
        plan.skipHoles = plan.length != BlockReader::kToTheEnd && !Matches(rule, 0, 0);
        const std::size_t second = sources.size() > 1 ? 1 : 0;
        plan.mark = [kernel = m_with.kernels->bytes, rule, second](
                        std::uint64_t, const std::uint8_t* const* data, std::size_t count,
                        std::uint64_t* masks) { kernel(rule, data[0], data[second], count, masks); };

        SearchRequest described = request;
        described.target = first;
        const MatchRun run = MatchRunOf(request);
        if (SearchResult heading =
                scan.Heading(DescriptionLines(described), ColumnHeader(ColumnsOf(request.mode)),
                             [&] { return m_with.report->BeginMatchRun(run); });
            !heading.Finished())
            return heading;

        const std::array<FileSlot, 2> slots = {first, FileSlot::B};
        return scan.Blocks(
            plan,
            [&](const BlockReader::Block& block) {
                return m_with.report->AppendMatches(
                    {block.base, block.size, block.masks, block.data[0], block.data[second]});
            },
            [&](std::size_t source, std::error_code error) {
                scan.Tell(CannotRead(slots[source]));
                return SearchResult{SearchStatus::ReadFailed, InputOf(slots[source]), error};
            });
    } catch (const std::bad_alloc&) {
        return scan.Stop(std::make_error_code(std::errc::not_enough_memory));
    }
}

namespace {

// The candidate lines' run of a tracking search.
ValueRun ValueRunOf(const TrackQuery& query, const TrackSearchPlan& plan)
{
    ValueRun run{query.type, query.order, static_cast<std::uint32_t>(plan.snapshots)};
    if (query.subject == TrackSubject::EveryType) run.variants = plan.described;
    if (query.subject == TrackSubject::Text) {
        run.textBytes = TextLength(query);
        run.encoding = query.encoding;
    }
    return run;
}

std::string ColumnHeaderOf(const TrackQuery& query, const TrackSearchPlan& plan)
{
    switch (query.subject) {
    case TrackSubject::OneType: break;
    case TrackSubject::EveryType:
        return VariantColumnHeader(VariantValueWidth(plan.described), plan.snapshots);
    case TrackSubject::Text:
        return TextColumnHeader(TextColumnWidth(TextLength(query), plan.snapshots), plan.snapshots);
    }
    return TrackColumnHeader(query.type, plan.snapshots);
}

// The narrowing counts of the blocks' parts, as the reading threads mark
// them, kept by the part's first offset until the search takes its block:
// a part marked again (a block cut short is marked anew from its start)
// replaces what it counted before, and the parts of blocks the search never
// takes (marked ahead of a stop) are never added.
class PartCounts {
public:
    void Put(std::uint64_t base, std::vector<std::uint64_t> counts)
    {
        const std::lock_guard lock(m_mutex);
        m_parts[base] = std::move(counts);
    }

    // Adds the counts of the parts of the block from `base` of `size`
    // offsets to `totals`.
    void Take(std::uint64_t base, std::size_t size, std::vector<std::uint64_t>& totals)
    {
        const std::lock_guard lock(m_mutex);
        const auto end = m_parts.lower_bound(base + size);
        for (auto part = m_parts.lower_bound(base); part != end; part = m_parts.erase(part)) {
            for (std::size_t k = 0; k < totals.size(); ++k) totals[k] += part->second[k];
        }
    }

private:
    std::mutex m_mutex;
    std::map<std::uint64_t, std::vector<std::uint64_t>> m_parts;
};

}  // namespace

SearchResult Searcher::Run(const TrackRequest& request)
{
    Scan scan(m_with, m_memory->reader);
    try {
        const TrackQuery& query = request.query;
        if (!TrackQueryError(query).empty() || SnapshotCount(query) != request.paths.size()) {
            return {SearchStatus::NotOpened, std::nullopt, std::make_error_code(std::errc::invalid_argument)};
        }
        const std::size_t count = request.paths.size();
        std::vector<SearchFile> files(count);
        std::vector<SearchFile*> sources;
        for (std::size_t i = 0; i < count; ++i) {
            if (const std::error_code error = files[i].Open(request.paths[i])) {
                scan.Tell(SnapshotMessage(i, texts::kCannotOpenTail));
                return {SearchStatus::NotOpened, i, error};
            }
            sources.push_back(&files[i]);
        }
        const TrackSearchPlan searchPlan = MakeTrackSearchPlan(query, request.countNarrowing);
        const std::size_t variants = searchPlan.variants.size();
        // A value is whole at every offset read: blocks overlap by the widest
        // value's size less one. Values of several sizes are searched as far
        // as the narrowest is whole, the widest's room past the end reading
        // as zeros, and no value that runs past the end is a candidate.
        BlockReader::Plan plan = ReadPlan(sources, searchPlan.narrowest);
        plan.overlap = searchPlan.widest - 1;
        const bool bounded = plan.length != BlockReader::kToTheEnd;
        const std::uint64_t end = bounded ? plan.length + searchPlan.narrowest - 1 : ~std::uint64_t{0};
        if (bounded) {
            plan.tail = searchPlan.widest - searchPlan.narrowest;
        } else {
            // A file read to its end: as far as the widest value is whole.
            plan = ReadPlan(sources, searchPlan.widest);
        }
        // Several variants: a word of which hold something, then one each.
        const std::size_t sets = variants > 1 ? variants + 1 : 1;
        plan.maskSets = sets;
        const std::size_t countSize = request.countNarrowing ? variants * (count + 1) : 0;
        PartCounts parts;
        plan.mark = [&searchPlan, &parts, kernel = m_with.kernels->trackSearch, end, countSize](
                        std::uint64_t base, const std::uint8_t* const* data, std::size_t offsets,
                        std::uint64_t* masks) {
            std::vector<std::uint64_t> counts(countSize);
            kernel(searchPlan, data, base, offsets, end, masks, countSize ? counts.data() : nullptr);
            if (countSize) parts.Put(base, std::move(counts));
        };

        const ValueRun run = ValueRunOf(query, searchPlan);
        if (SearchResult heading =
                scan.Heading(TrackDescriptionLines(request), ColumnHeaderOf(query, searchPlan),
                             [&] { return m_with.report->BeginValueRun(run); });
            !heading.Finished())
            return heading;

        std::vector<std::uint64_t> counts(countSize), candidates(variants > 1 ? variants : 0);
        // The candidates of each variant in a block, and of them all.
        const auto tally = [&](const BlockReader::Block& block, bool keep) {
            std::uint64_t lines = 0;
            for (std::size_t group = 0; group * 64 < block.size; ++group) {
                const std::uint64_t* words = block.masks + group * sets;
                if (words[0] == 0) continue;
                if (sets == 1) {
                    lines += static_cast<std::uint64_t>(std::popcount(words[0]));
                    continue;
                }
                for (std::size_t v = 0; v < variants; ++v) {
                    const auto n = static_cast<std::uint64_t>(std::popcount(words[1 + v]));
                    lines += n;
                    if (keep) candidates[v] += n;
                }
            }
            return lines;
        };
        SearchResult result = scan.Closed(scan.Blocks(
            plan,
            [&](const BlockReader::Block& block) {
                if (countSize) parts.Take(block.base, block.size, counts);
                if (!candidates.empty()) std::ignore = tally(block, true);
                return m_with.report->AppendValues({block.base, block.size, block.masks, block.data});
            },
            [&](std::size_t source, std::error_code error) {
                scan.Tell(SnapshotMessage(source, texts::kCannotReadTail));
                return SearchResult{SearchStatus::ReadFailed, source, error};
            },
            [&](const BlockReader::Block& block) { return tally(block, false); }));
        if (countSize) {
            // Each variant's counts, then the offsets it looked at.
            result.narrowing.assign(count, 0);
            for (std::size_t k = 0; k < countSize; ++k) {
                if (k % (count + 1) == count)
                    result.searched += counts[k];
                else
                    result.narrowing[k % (count + 1)] += counts[k];
            }
        }
        result.variantCandidates = std::move(candidates);
        return result;
    } catch (const std::bad_alloc&) {
        return scan.Stop(std::make_error_code(std::errc::not_enough_memory));
    }
}

SearchResult Searcher::Run(const RangesRequest& request)
{
    Scan scan(m_with, m_memory->reader);
    try {
        std::array<SearchFile, 2> files;
        const FilesCloser closer(files);
        SearchRequest opening;
        opening.paths = request.paths;
        if (const SearchResult opened =
                OpenFiles(opening, {FileSlot::A, FileSlot::B}, files, m_with.messages);
            !opened.Finished())
            return opened;
        if (SearchResult heading =
                scan.Heading(RangesDescriptionLines(request), RangeColumnHeader(),
                             [&] { return m_with.report->BeginRangeRun({request.mergeGap}); });
            !heading.Finished())
            return heading;

        const auto size = [](const SearchFile& file) -> std::optional<std::uint64_t> {
            if (file.ReadsToItsEnd()) return std::nullopt;
            return ReadableSize(file);
        };
        const RangeScanEnd end =
            ScanRanges({&files[0], &files[1], size(files[0]), size(files[1])}, request.mergeGap,
                       *m_with.report, m_with.progress, *m_with.kernels, m_memory->reader);
        switch (end.result.status) {
        case SearchStatus::Finished: break;
        case SearchStatus::ReadFailed:
            scan.Tell(CannotRead(end.result.input == 1 ? FileSlot::B : FileSlot::A));
            return end.result;
        case SearchStatus::OutputFailed: return scan.Stop(end.result.error);
        case SearchStatus::NotOpened:
        case SearchStatus::Cancelled: return end.result;
        }
        for (const std::string& line :
             {std::string(texts::kEndMarker), RangesClosingLine(end.ranges, end.differing)}) {
            if (const std::error_code error = m_with.report->AppendLine(line)) return scan.Stop(error);
        }
        return {};
    } catch (const std::bad_alloc&) {
        return scan.Stop(std::make_error_code(std::errc::not_enough_memory));
    }
}

}  // namespace quarnel
