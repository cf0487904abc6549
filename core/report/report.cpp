// The report's storage. Text lines are kept as strings. Match lines are kept
// as records in chunks (record_store.h): the offset as a delta from the
// previous line's (LEB128, one byte when matches are dense) and only the
// bytes the run does not fix. Every kBlockLines records an index entry holds
// the block's first offset and position, so reading line i decodes at most
// one block.
#include "core/report/report.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <new>
#include <stdexcept>
#include <tuple>

#include "core/base/search_error.h"
#include "core/report/line_format.h"
#include "core/report/range_format.h"
#include "core/values/track_format.h"

namespace quarnel {
namespace {

constexpr std::uint32_t kBlockLines = 256;
constexpr std::size_t kMaxDeltaBytes = 10;  // a 64-bit delta in LEB128
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
constexpr std::size_t kSliceBytes = std::size_t{4} << 20;

struct Block {
    std::uint32_t chunk;
    std::uint32_t position;
    std::uint64_t firstOffset;
};

}  // namespace

namespace detail {

// A run of match lines: a byte search's, or a tracking search's (values).
struct ReportRun {
    MatchRun shared;
    std::optional<ValueRun> values;
    bool storeA = false;
    bool storeB = false;
    // A run of values: the type's size (of every type: the widest searched,
    // after a byte naming the line's variant; a text's length).
    std::size_t valueSize = 0;
    std::size_t valueWidth = 0;   // of every type: the value columns' width
    std::size_t textColumn = 0;   // a text: its columns' width
    std::size_t recordBytes = 0;  // bytes stored per line after the delta
    // A deque, not a vector: the index of billions of lines grows a piece at
    // a time, never by copying itself whole when memory is short.
    std::deque<Block> blocks;
    std::uint64_t lastOffset = 0;

    [[nodiscard]] std::size_t BlockBytes() const { return kBlockLines * (kMaxDeltaBytes + recordBytes); }
};

}  // namespace detail

namespace {

using Run = detail::ReportRun;

struct Segment {
    std::uint64_t firstLine;
    bool isRun;
    std::size_t index;  // first text line, or the run
};

// Makes room for one more element, growing geometrically (reserve() alone
// would grow by one, copying the whole vector every time).
template <class T>
void ReserveOneMore(std::vector<T>& items)
{
    if (items.size() == items.capacity()) items.reserve(items.capacity() * 2 + 16);
}

std::error_code ReportFull()
{
    return SearchError::ReportFull;
}

std::uint64_t ReadDelta(const std::uint8_t*& in)
{
    std::uint64_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
        const std::uint8_t byte = *in++;
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return value;
    }
}

// The bytes a byte run's line shows, from its stored bytes.
void LineBytes(const Run& run, const std::uint8_t* stored, std::uint8_t& a, std::uint8_t& b)
{
    const MatchRun& shared = run.shared;
    a = run.storeA ? *stored++ : *shared.fixedA;
    if (run.storeB) {
        b = *stored;
    } else if (shared.bFromA) {
        b = static_cast<std::uint8_t>(a + *shared.bFromA);
    } else {
        b = shared.fixedB.value_or(0);
    }
}

// The variant a line of a run of every type reads: its first stored byte.
const ValueVariant& VariantOf(const Run& run, const std::uint8_t* stored)
{
    return run.values->variants[*stored];
}

std::vector<std::uint64_t> LineValues(const Run& run, const std::uint8_t* stored)
{
    const ValueRun& values = *run.values;
    ValueVariant variant{values.type, values.order};
    if (!values.variants.empty()) {
        variant = VariantOf(run, stored);
        ++stored;
    }
    std::vector<std::uint64_t> bits(values.snapshots);
    for (std::size_t j = 0; j < bits.size(); ++j) {
        bits[j] = ReadValueBits(stored + j * run.valueSize, variant.type, variant.order);
    }
    return bits;
}

// A text run's line: each snapshot's bytes.
std::vector<std::string_view> LineTexts(const Run& run, const std::uint8_t* stored)
{
    std::vector<std::string_view> texts;
    for (std::size_t j = 0; j < run.values->snapshots; ++j)
        texts.emplace_back(reinterpret_cast<const char*>(stored + j * run.valueSize), run.valueSize);
    return texts;
}

bool IsTextRun(const Run& run)
{
    return run.values && run.values->textBytes > 0;
}

std::string LineText(const Run& run, std::uint64_t offset, const std::uint8_t* stored);

// The length of a run's line at `offset`, without line end. A text's line
// depends on its text: without `stored`, the longest it can be.
std::size_t LineSize(const Run& run, std::uint64_t offset, const std::uint8_t* stored = nullptr)
{
    if (!run.values) return MatchLineSize(run.shared.layout, offset);
    const std::size_t count = run.values->snapshots;
    const std::size_t gaps = count ? count - 1 : 0;
    if (IsTextRun(run)) {
        if (stored) return LineText(run, offset, stored).size();
        return NumberColumnWidth(offset) + 1 + count * run.textColumn + gaps;
    }
    if (!run.values->variants.empty())
        return NumberColumnWidth(offset) + 1 + kVariantFieldWidth + 1 + count * run.valueWidth + gaps;
    return NumberColumnWidth(offset) + 1 + count * ValueColumnWidth(run.values->type) + gaps;
}

std::string LineText(const Run& run, std::uint64_t offset, const std::uint8_t* stored)
{
    if (run.values) {
        std::string text;
        if (IsTextRun(run)) {
            AppendTextCandidateLine(text, offset, run.values->encoding, run.textColumn,
                                    LineTexts(run, stored));
        } else if (!run.values->variants.empty()) {
            AppendVariantCandidateLine(text, offset, VariantOf(run, stored), run.valueWidth,
                                       LineValues(run, stored));
        } else {
            AppendCandidateLine(text, offset, run.values->type, LineValues(run, stored));
        }
        return text;
    }
    std::uint8_t a = 0, b = 0;
    LineBytes(run, stored, a, b);
    char text[kMaxMatchLine];
    return std::string(text, WriteMatchLine(text, run.shared.layout, offset, a, b));
}

// Decodes the records of a run in order, from any line of it.
class RunReader {
public:
    // `sequential`: the reader goes on through the run, so a chunk in the
    // file is read ahead whole instead of a block at a time.
    RunReader(const Run& run, const RecordStore& records, bool sequential)
        : m_run(run), m_records(records), m_sequential(sequential)
    {}

    // Places the reader before line `line` of the run.
    void SeekLine(std::uint64_t line)
    {
        Seek(static_cast<std::size_t>(line / kBlockLines));
        for (std::uint64_t skip = line % kBlockLines; skip > 0; --skip) std::ignore = Next();
    }

    // The stored bytes of the next line; its offset in `Offset()`.
    const std::uint8_t* Next()
    {
        if (m_left == 0) Seek(m_block + 1);
        m_offset += ReadDelta(m_in);
        const std::uint8_t* stored = m_in;
        m_in += m_run.recordBytes;
        --m_left;
        return stored;
    }

    [[nodiscard]] std::uint64_t Offset() const { return m_offset; }

private:
    void Seek(std::size_t block)
    {
        const Block& entry = m_run.blocks[block];
        m_in = m_window.Bytes(m_records, entry.chunk, entry.position, m_run.BlockBytes(), m_sequential);
        m_offset = entry.firstOffset;
        m_left = kBlockLines;
        m_block = block;
    }

    const Run& m_run;
    const RecordStore& m_records;
    bool m_sequential;
    RecordStore::Window m_window;
    const std::uint8_t* m_in = nullptr;
    std::uint64_t m_offset = 0;
    std::uint32_t m_left = 0;
    std::size_t m_block = 0;
};

}  // namespace

struct Report::Store {
    explicit Store(std::uint64_t budget) : records(budget) {}

    std::vector<std::string> texts;
    std::size_t longestText = 0;
    std::vector<Run> runs;
    std::vector<Segment> segments;
    RecordStore records;
    std::uint64_t lineCount = 0;
    // The open run and where its next record goes.
    bool runOpen = false;
    std::uint8_t* chunk = nullptr;
    std::size_t chunkSize = 0;
    std::uint8_t* cursor = nullptr;
    std::uint64_t lastOffset = 0;
    std::uint32_t blockLeft = 0;

    [[nodiscard]] std::uint64_t SegmentEnd(std::size_t segment) const
    {
        return segment + 1 < segments.size() ? segments[segment + 1].firstLine : lineCount;
    }

    // The segment holding line `index` (< lineCount).
    [[nodiscard]] const Segment& SegmentOf(std::uint64_t index) const
    {
        const auto after = std::upper_bound(
            segments.begin(), segments.end(), index,
            [](std::uint64_t line, const Segment& segment) { return line < segment.firstLine; });
        return *(after - 1);
    }

    // The last offset of run `index` so far.
    [[nodiscard]] std::uint64_t LastOffset(std::size_t index) const
    {
        return runOpen && index + 1 == runs.size() ? lastOffset : runs[index].lastOffset;
    }
};

Report::Report(std::uint64_t memoryBudget)
    : m_budget(memoryBudget), m_store(std::make_unique<Store>(memoryBudget))
{}

Report::~Report() = default;

void Report::Notify() const
{
    if (m_listener) m_listener();
}

std::error_code Report::AppendLine(std::string_view cp932)
{
    {
        const std::lock_guard lock(m_mutex);
        CloseMatchRun();
        Store& store = *m_store;
        try {
            // Room first, so that a failure leaves the report as it was.
            ReserveOneMore(store.segments);
            ReserveOneMore(store.texts);
            std::string text(cp932);
            if (store.segments.empty() || store.segments.back().isRun) {
                store.segments.push_back({store.lineCount, false, store.texts.size()});
            }
            store.texts.push_back(std::move(text));
        } catch (const std::bad_alloc&) {
            return ReportFull();
        }
        store.longestText = std::max(store.longestText, cp932.size());
        ++store.lineCount;
    }
    Notify();
    return {};
}

std::error_code Report::BeginRangeRun(const RangeRun&)
{
    return {};
}

std::error_code Report::AppendRanges(const RangeBlock& block)
{
    std::string line;
    for (const DiffRange& range : block.ranges) {
        line.clear();
        AppendRangeLine(line, range);
        if (const std::error_code error = AppendLine(line)) return error;
    }
    return {};
}

std::error_code Report::BeginMatchRun(const MatchRun& shared)
{
    Run run;
    run.shared = shared;
    if (shared.layout == MatchLayout::OneColumn) {
        // One column shows one byte: b is never read.
        run.shared.fixedB = shared.fixedA.value_or(0);
        run.shared.bFromA.reset();
    }
    run.storeA = !shared.fixedA;
    run.storeB = shared.layout == MatchLayout::TwoColumns && !shared.fixedB && !shared.bFromA;
    run.recordBytes = (run.storeA ? 1 : 0) + (run.storeB ? 1 : 0);
    return BeginRun(std::move(run));
}

std::error_code Report::BeginValueRun(const ValueRun& values)
{
    Run run;
    run.values = values;
    if (values.textBytes > 0) {
        run.valueSize = values.textBytes;
        run.textColumn = TextColumnWidth(values.textBytes, values.snapshots);
        run.recordBytes = run.valueSize * values.snapshots;
    } else if (!values.variants.empty()) {
        for (const ValueVariant& variant : values.variants)
            run.valueSize = std::max(run.valueSize, ValueSize(variant.type));
        run.valueWidth = VariantValueWidth(values.variants);
        run.recordBytes = 1 + run.valueSize * values.snapshots;
    } else {
        run.valueSize = ValueSize(values.type);
        run.recordBytes = run.valueSize * values.snapshots;
    }
    return BeginRun(std::move(run));
}

std::error_code Report::BeginRun(Run run)
{
    const std::lock_guard lock(m_mutex);
    CloseMatchRun();
    Store& store = *m_store;
    try {
        ReserveOneMore(store.segments);
        store.runs.push_back(std::move(run));
    } catch (const std::bad_alloc&) {
        return ReportFull();
    }
    store.segments.push_back({store.lineCount, true, store.runs.size() - 1});
    store.runOpen = true;
    store.blockLeft = 0;
    return {};
}

void Report::CloseMatchRun()
{
    Store& store = *m_store;
    if (!store.runOpen) return;
    store.runs.back().lastOffset = store.lastOffset;
    store.runOpen = false;
    store.blockLeft = 0;
}

void Report::StartBlock(std::uint64_t offset)
{
    Store& store = *m_store;
    if (!store.runOpen) throw std::logic_error("a match line needs an open match run");
    Run& run = store.runs.back();
    // Everything that can fail comes first, so that a failure changes nothing.
    run.blocks.push_back({0, 0, offset});
    std::size_t used = store.chunk ? static_cast<std::size_t>(store.cursor - store.chunk) : 0;
    // A block's records never straddle two chunks.
    if (!store.chunk || store.chunkSize - used < run.BlockBytes()) {
        const std::size_t size = std::max(kChunkBytes, run.BlockBytes());
        try {
            store.chunk = store.records.StartChunk(used, size);
        } catch (...) {
            run.blocks.pop_back();
            throw;
        }
        store.chunkSize = size;
        used = 0;
    }
    run.blocks.back() = {static_cast<std::uint32_t>(store.records.ChunkCount() - 1),
                         static_cast<std::uint32_t>(used), offset};
    store.cursor = store.chunk + used;
    store.lastOffset = offset;
    store.blockLeft = kBlockLines;
}

// Appends one record of the open run: the delta and `stored` (the run's
// record bytes).
inline void Report::AppendMatchLocked(std::uint64_t offset, const std::uint8_t* stored)
{
    Store& store = *m_store;
    if (store.blockLeft == 0) StartBlock(offset);
    std::uint64_t delta = offset - store.lastOffset;
    store.lastOffset = offset;
    std::uint8_t* out = store.cursor;
    while (delta >= 0x80) {
        *out++ = static_cast<std::uint8_t>(delta | 0x80);
        delta >>= 7;
    }
    *out++ = static_cast<std::uint8_t>(delta);
    const std::size_t bytes = store.runs.back().recordBytes;
    for (std::size_t i = 0; i < bytes; ++i) out[i] = stored[i];
    store.cursor = out + bytes;
    --store.blockLeft;
    ++store.lineCount;
}

void Report::AppendMatch(std::uint64_t offset, std::uint8_t a, std::uint8_t b)
{
    Store& store = *m_store;
    if (!store.runOpen) throw std::logic_error("a match line needs an open match run");
    const Run& run = store.runs.back();
    std::uint8_t stored[2];
    std::size_t n = 0;
    if (run.storeA) stored[n++] = a;
    if (run.storeB) stored[n++] = b;
    AppendMatchLocked(offset, stored);
}

std::error_code Report::AppendMatches(const MatchBlock& block)
{
    const std::lock_guard lock(m_mutex);
    Store& store = *m_store;
    if (!store.runOpen || store.runs.back().values) return std::make_error_code(std::errc::invalid_argument);
    const Run& run = store.runs.back();
    try {
        for (std::size_t group = 0; group * 64 < block.size; ++group) {
            for (std::uint64_t bits = block.masks[group]; bits != 0; bits &= bits - 1) {
                const std::size_t i = group * 64 + static_cast<std::size_t>(std::countr_zero(bits));
                std::uint8_t stored[2];
                std::size_t n = 0;
                if (run.storeA) stored[n++] = block.a[i];
                if (run.storeB) stored[n++] = block.b[i];
                AppendMatchLocked(block.base + i, stored);
            }
        }
    } catch (const std::bad_alloc&) {
        return ReportFull();
    }
    return {};
}

std::error_code Report::AppendValues(const ValueBlock& block)
{
    const std::lock_guard lock(m_mutex);
    Store& store = *m_store;
    if (!store.runOpen || !store.runs.back().values) return std::make_error_code(std::errc::invalid_argument);
    const Run& run = store.runs.back();
    const ValueRun& values = *run.values;
    try {
        // Of every type, a line stores its variant, then each value in the
        // widest's room (the rest zero).
        std::vector<std::uint8_t> stored(run.recordBytes);
        std::ignore = ForEachCandidate(values, block, [&](std::size_t i, std::size_t v) {
            std::uint8_t* out = stored.data();
            std::size_t size = run.valueSize;
            if (!values.variants.empty()) {
                *out++ = static_cast<std::uint8_t>(v);
                size = ValueSize(values.variants[v].type);
                std::fill(out, stored.data() + stored.size(), std::uint8_t{0});
            }
            for (std::size_t j = 0; j < values.snapshots; ++j)
                std::memcpy(out + j * run.valueSize, block.snapshots[j] + i, size);
            AppendMatchLocked(block.base + i, stored.data());
            return std::error_code{};
        });
    } catch (const std::bad_alloc&) {
        return ReportFull();
    }
    return {};
}

void Report::Clear()
{
    {
        const std::lock_guard lock(m_mutex);
        m_store = std::make_unique<Store>(m_budget);
    }
    Notify();
}

std::uint64_t Report::LineCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_store->lineCount;
}

std::string Report::Line(std::uint64_t index) const
{
    const std::lock_guard lock(m_mutex);
    const Store& store = *m_store;
    if (index >= store.lineCount) throw std::out_of_range("report line index");
    const Segment& segment = store.SegmentOf(index);
    const std::uint64_t inSegment = index - segment.firstLine;
    if (!segment.isRun) return store.texts[segment.index + inSegment];
    const Run& run = store.runs[segment.index];
    RunReader reader(run, store.records, false);
    reader.SeekLine(inSegment);
    const std::uint8_t* stored = reader.Next();
    return LineText(run, reader.Offset(), stored);
}

namespace {

MatchRecord RecordOf(const Run& run, std::uint64_t offset, const std::uint8_t* stored)
{
    MatchRecord record;
    record.offset = offset;
    if (IsTextRun(run)) {
        for (const std::string_view text : LineTexts(run, stored)) record.texts.emplace_back(text);
    } else if (run.values) {
        record.values = LineValues(run, stored);
        if (!run.values->variants.empty()) record.variant = VariantOf(run, stored);
    } else {
        std::uint8_t a = 0, b = 0;
        LineBytes(run, stored, a, b);
        record.values = {a};
        if (run.shared.layout == MatchLayout::TwoColumns) record.values.push_back(b);
    }
    return record;
}

}  // namespace

bool Report::ForEachRecord(const std::function<bool(const MatchRecord&)>& visit) const
{
    const std::lock_guard lock(m_mutex);
    const Store& store = *m_store;
    for (std::size_t s = 0; s < store.segments.size(); ++s) {
        const Segment& segment = store.segments[s];
        if (!segment.isRun) continue;
        const Run& run = store.runs[segment.index];
        const std::uint64_t count = store.SegmentEnd(s) - segment.firstLine;
        if (count == 0) continue;
        RunReader reader(run, store.records, true);
        reader.SeekLine(0);
        for (std::uint64_t line = 0; line < count; ++line) {
            const std::uint8_t* stored = reader.Next();
            if (!visit(RecordOf(run, reader.Offset(), stored))) return false;
        }
    }
    return true;
}

std::optional<MatchRecord> Report::Record(std::uint64_t index) const
{
    const std::lock_guard lock(m_mutex);
    const Store& store = *m_store;
    if (index >= store.lineCount) throw std::out_of_range("report line index");
    const Segment& segment = store.SegmentOf(index);
    if (!segment.isRun) return std::nullopt;
    const Run& run = store.runs[segment.index];
    RunReader reader(run, store.records, false);
    reader.SeekLine(index - segment.firstLine);
    const std::uint8_t* stored = reader.Next();
    return RecordOf(run, reader.Offset(), stored);
}

std::optional<ValueRun> Report::CandidateRun() const
{
    const std::lock_guard lock(m_mutex);
    for (auto run = m_store->runs.rbegin(); run != m_store->runs.rend(); ++run) {
        if (run->values) return run->values;
    }
    return std::nullopt;
}

std::size_t Report::LongestLine() const
{
    const std::lock_guard lock(m_mutex);
    const Store& store = *m_store;
    std::size_t longest = store.longestText;
    for (std::size_t i = 0; i < store.runs.size(); ++i) {
        // Lines only widen as offsets grow, so the last one is the widest.
        if (!store.runs[i].blocks.empty())
            longest = std::max(longest, LineSize(store.runs[i], store.LastOffset(i)));
    }
    return longest;
}

struct Report::TextReader::State {
    const Report& report;
    std::string lineEnd;
    std::size_t segment = 0;
    std::uint64_t line = 0;     // within the segment
    std::string pending;        // a line's text and line end that did not fit whole
    std::size_t pendingAt = 0;  // how much of it was given
};

Report::TextReader::TextReader(const Report& report, std::string_view lineEnd)
    : m_state(new State{report, std::string(lineEnd)})
{}

Report::TextReader::~TextReader() = default;

std::size_t Report::TextReader::Read(char* buffer, std::size_t capacity)
{
    State& state = *m_state;
    const std::string_view lineEnd = state.lineEnd;
    if (capacity < kMinTextBuffer || lineEnd.size() > 16)
        throw std::invalid_argument("text buffer too small");
    const std::lock_guard lock(state.report.m_mutex);
    const Store& store = *state.report.m_store;
    std::size_t used = 0;
    // Gives `piece` from where the last call stopped; false when the buffer is full.
    const auto give = [&](std::string_view piece) {
        const std::size_t take = std::min(piece.size() - state.pendingAt, capacity - used);
        std::memcpy(buffer + used, piece.data() + state.pendingAt, take);
        used += take;
        state.pendingAt += take;
        if (state.pendingAt < piece.size()) return false;
        state.pendingAt = 0;
        return true;
    };
    if (!state.pending.empty()) {
        if (!give(state.pending)) return used;
        state.pending.clear();
        ++state.line;
    }
    while (state.segment < store.segments.size()) {
        const Segment& segment = store.segments[state.segment];
        const std::uint64_t count = store.SegmentEnd(state.segment) - segment.firstLine;
        if (!segment.isRun) {
            for (; state.line < count; ++state.line) {
                state.pending = store.texts[segment.index + state.line];
                state.pending += lineEnd;
                if (!give(state.pending)) return used;
                state.pending.clear();
            }
        } else if (state.line < count) {
            const Run& run = store.runs[segment.index];
            RunReader reader(run, store.records, true);
            reader.SeekLine(state.line);
            if (!run.values) {
                // The common case, fast: a few fixed-size copies per line.
                MatchLineWriter writer(run.shared.layout, lineEnd);
                const std::size_t limit = capacity - kMaxMatchLine - 16;
                for (; state.line < count && used <= limit; ++state.line) {
                    const std::uint8_t* stored = reader.Next();
                    std::uint8_t a = 0, b = 0;
                    LineBytes(run, stored, a, b);
                    used += writer.Write(buffer + used, reader.Offset(), a, b);
                }
                if (state.line < count) return used;
            } else {
                for (; state.line < count; ++state.line) {
                    const std::uint8_t* stored = reader.Next();
                    state.pending = LineText(run, reader.Offset(), stored);
                    state.pending += lineEnd;
                    if (!give(state.pending)) return used;
                    state.pending.clear();
                }
            }
        }
        if (state.line < count) return used;  // lines still to come in an open run
        if (state.segment + 1 >= store.segments.size()) return used;
        ++state.segment;
        state.line = 0;
    }
    return used;
}

std::uint64_t Report::TextSize(std::string_view lineEnd) const
{
    const std::lock_guard lock(m_mutex);
    const Store& store = *m_store;
    std::uint64_t size = 0;
    for (const std::string& text : store.texts) size += text.size() + lineEnd.size();
    for (std::size_t s = 0; s < store.segments.size(); ++s) {
        const Segment& segment = store.segments[s];
        if (!segment.isRun) continue;
        const Run& run = store.runs[segment.index];
        const std::uint64_t count = store.SegmentEnd(s) - segment.firstLine;
        for (std::size_t k = 0; k < run.blocks.size(); ++k) {
            const std::uint64_t lines = std::min<std::uint64_t>(kBlockLines, count - k * kBlockLines);
            // Offsets grow, so a block whose first offset and an upper bound
            // of its last have the same width has that width throughout.
            const std::uint64_t last = k + 1 < run.blocks.size() ? run.blocks[k + 1].firstOffset - 1
                                                                 : store.LastOffset(segment.index);
            // A text's line depends on its text, as it shows in CP932.
            const std::size_t width = LineSize(run, run.blocks[k].firstOffset);
            if (!IsTextRun(run) && width == LineSize(run, last)) {
                size += lines * (width + lineEnd.size());
                continue;
            }
            RunReader reader(run, store.records, true);
            reader.SeekLine(k * kBlockLines);
            for (std::uint64_t i = 0; i < lines; ++i) {
                const std::uint8_t* stored = reader.Next();
                size += LineSize(run, reader.Offset(), stored) + lineEnd.size();
            }
        }
    }
    return size;
}

bool Report::ForEachText(std::string_view lineEnd, const std::function<bool(std::string_view)>& visit) const
{
    TextReader reader(*this, lineEnd);
    const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kSliceBytes);
    for (std::size_t size; (size = reader.Read(buffer.get(), kSliceBytes)) != 0;) {
        if (!visit(std::string_view(buffer.get(), size))) return false;
    }
    return true;
}

void Report::SetChangeListener(std::function<void()> listener)
{
    m_listener = std::move(listener);
}

void Report::NotifyChanged() const
{
    Notify();
}

std::uint64_t Report::MatchStorageBytes() const
{
    const std::lock_guard lock(m_mutex);
    std::uint64_t bytes = m_store->records.MemoryBytes();
    for (const Run& run : m_store->runs) bytes += run.blocks.size() * sizeof(Block);
    return bytes;
}

std::uint64_t Report::MatchFileBytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_store->records.FileBytes();
}

}  // namespace quarnel
