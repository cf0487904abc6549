// The search frame that every mode follows, and the scan: the files are read
// a block at a time, a kernel marks the block's matching offsets, and the
// block's matches go to the report sink in one call.
#include "core/searcher.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "core/report_lines.h"
#include "core/texts.h"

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

}  // namespace

SearchResult OpenFiles(const SearchRequest& request, std::initializer_list<FileSlot> slots,
                       std::array<SearchFile, 2>& files, MessageSink* messages)
{
    for (const FileSlot slot : slots) {
        if (const std::error_code error = files[static_cast<int>(slot)].Open(request.Path(slot))) {
            if (messages) messages->ShowMessage(CannotOpen(slot));
            return {SearchStatus::NotOpened, slot, error};
        }
    }
    return {};
}

Searcher::Searcher(const SearchCollaborators& with) : m_with(with)
{
    if (!m_with.kernel) m_with.kernel = ChosenKernel().kernel;
}

void Searcher::Tell(std::string_view cp932) const
{
    if (m_with.messages) m_with.messages->ShowMessage(cp932);
}

SearchResult Searcher::Stop(std::error_code error) const
{
    // A report that can hold no more, and a search without memory, are told
    // here; a sink's own failures (a write) are its owner's to tell.
    if (error == SearchError::ReportFull) Tell(texts::kReportFull);
    if (error == std::errc::not_enough_memory) Tell(texts::kOutOfMemory);
    return {SearchStatus::OutputFailed, std::nullopt, error};
}

SearchResult Searcher::Run(const SearchRequest& request)
{
    SearchResult result = RunRoutine(request);
    if (result.Finished()) {
        if (const std::error_code error = m_with.report->AppendLine("")) result = Stop(error);
    }
    return result;
}

SearchResult Searcher::RunRoutine(const SearchRequest& request)
{
    // Memory that runs out anywhere in the search (a heading's text, a
    // buffer) ends it as a sink's failure would, with its message.
    try {
        return Routine(request);
    } catch (const std::bad_alloc&) {
        return Stop(std::make_error_code(std::errc::not_enough_memory));
    }
}

SearchResult Searcher::Routine(const SearchRequest& request)
{
    std::array<SearchFile, 2> files;
    const FilesCloser closer(files);
    const bool oneFile = request.mode == SearchMode::SingleValue;
    // A single-value search of anything but file B searches file A, the
    // target selector's first item.
    const FileSlot first = oneFile && request.target == FileSlot::B ? FileSlot::B : FileSlot::A;
    const SearchResult opened = oneFile
                                    ? OpenFiles(request, {first}, files, m_with.messages)
                                    : OpenFiles(request, {FileSlot::A, FileSlot::B}, files, m_with.messages);
    if (!opened.Finished()) return opened;

    // The files in byte order: the one file, or A then B. A file whose size
    // says nothing is read to its end; the others to the shortest size (a
    // size that cannot be had counts as -1: nothing is read).
    BlockReader::Plan plan;
    plan.sources.push_back({&files[static_cast<int>(first)]});
    if (!oneFile) plan.sources.push_back({&files[static_cast<int>(FileSlot::B)]});
    plan.length = BlockReader::kToTheEnd;
    for (BlockReader::Source& source : plan.sources) {
        source.toItsEnd = source.file->ReadsToItsEnd();
        if (!source.toItsEnd) {
            plan.length = std::min(
                plan.length, static_cast<std::uint64_t>(std::max<std::int64_t>(source.file->Length(), 0)));
        }
    }
    const ScanRule rule = RuleOf(request);
    // Where every file has a hole every byte is 0; when 0 against 0 cannot
    // match, the whole hole is passed over without reading it.
    plan.skipHoles = plan.length != BlockReader::kToTheEnd && !Matches(rule, 0, 0);

    SearchRequest described = request;
    described.target = first;
    static const SystemClock systemClock;
    const Clock& clock = m_with.clock ? *m_with.clock : systemClock;
    std::vector<std::string> lines = DescriptionLines(described);
    lines.push_back(TimestampLine(clock.LocalNow()));
    lines.emplace_back(texts::kStartMarker);
    lines.push_back(ColumnHeader(ColumnsOf(request.mode)));
    ReportSink& report = *m_with.report;
    for (const std::string& line : lines) {
        if (const std::error_code error = report.AppendLine(line)) return Stop(error);
    }
    if (const std::error_code error = report.BeginMatchRun(MatchRunOf(request))) return Stop(error);

    const SearchResult scanned = Scan(plan, {first, FileSlot::B}, rule);
    if (!scanned.Finished()) return scanned;
    if (const std::error_code error = report.AppendLine(texts::kEndMarker)) return Stop(error);
    return {};
}

SearchResult Searcher::Scan(const BlockReader::Plan& plan, const std::array<FileSlot, 2>& slots,
                            const ScanRule& rule)
{
    const bool bounded = plan.length != BlockReader::kToTheEnd;
    SearchProgressInfo progress{0, bounded ? plan.length : 0, 0};
    const SearchResult cancelled{SearchStatus::Cancelled, {}, {}};
    if (m_with.progress && !m_with.progress->Continue(progress)) return cancelled;
    std::optional<BlockReader> reader;
    std::vector<std::uint64_t> masks;
    try {
        reader.emplace(plan, m_readerMemory);
        masks.resize((std::min<std::uint64_t>(plan.length, BlockReader::kBlockSize) + 63) / 64);
    } catch (const std::bad_alloc&) {
        return Stop(std::make_error_code(std::errc::not_enough_memory));
    }
    for (BlockReader::Block block; reader->Next(block); reader->Release()) {
        const std::uint8_t* a = block.data[0];
        const std::uint8_t* b = plan.sources.size() > 1 ? block.data[1] : a;
        m_with.kernel(rule, a, b, block.size, masks.data());
        if (const std::error_code error =
                m_with.report->AppendMatches({block.base, block.size, masks.data(), a, b}))
            return Stop(error);
        for (std::size_t group = 0; group * 64 < block.size; ++group) {
            progress.lines += static_cast<std::uint64_t>(std::popcount(masks[group]));
        }
        if (block.failed) {
            const FileSlot failed = slots[*block.failed];
            Tell(CannotRead(failed));
            return {SearchStatus::ReadFailed, failed, block.error};
        }
        progress.done = block.base + block.size;
        if (m_with.progress && !m_with.progress->Continue(progress)) return cancelled;
    }
    return {};
}

}  // namespace quarnel
