// The report's storage. Text lines are kept as strings. Match lines are kept
// as records in large chunks: the offset as a delta from the previous line's
// (LEB128, one byte when matches are dense) and only the bytes the run does
// not fix. Every kBlockLines records an index entry holds the block's first
// offset and position, so reading line i decodes at most one block.
#include "core/report.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

#include "core/line_format.h"

namespace quarnel {
namespace {

// Each index entry covers this many records, so Line() decodes at most 256 records: up to 255 that
// it skips and then the one it wants.
constexpr std::uint32_t kBlockLines = 256;
// A 64-bit delta in 7-bit LEB128 groups takes at most ten bytes (ceil(64/7) = 10), plus one stored
// byte each for a and b.
constexpr std::size_t kMaxRecordBytes = 10 + 2;  // a 64-bit delta and two bytes
// StartBlock opens a new chunk when fewer than 256 * 12 = 3072 bytes remain in the current one.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
constexpr std::size_t kSliceBytes = std::size_t{4} << 20;
// Clear keeps at most this many chunks, which is 32 MiB, to reuse in later searches.
constexpr std::size_t kSpareChunks = 32;

// Locates a block's first record as a chunk index plus a byte position. Reading starts from
// firstOffset and adds each record's delta to it.
struct Block {
    std::uint32_t chunk;
    std::uint32_t position;
    std::uint64_t firstOffset;
};

// storeA and storeB say whether each record carries that byte. lastOffset is only written by
// CloseMatchRun, so while the run is open the current value lives in Report::m_lastOffset.
struct Run {
    MatchRun shared;
    bool storeA;
    bool storeB;
    std::vector<Block> blocks;
    std::uint64_t lastOffset = 0;
};

// Segments are appended with the running line count, so firstLine rises from 0. A segment ends
// where the next one begins, and consecutive text lines share one segment.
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
    // Capacities go 0, 16, 48, 112, …, so push_back after this cannot reallocate or throw.
    if (items.size() == items.capacity()) items.reserve(items.capacity() * 2 + 16);
}

// Little-endian base-128: each byte adds its low 7 bits, and a set high bit means more bytes
// follow. For example, 0x96 0x01 gives 0x16 + (1 << 7) = 150. On return, in points past the last
// byte read.
std::uint64_t ReadDelta(const std::uint8_t*& in)
{
    std::uint64_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
        const std::uint8_t byte = *in++;
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return value;
    }
}

// Decodes the records of a run in order.
class RunReader {
public:
    // Keeps references, so the run and the chunk list must outlive the reader. Reading starts at
    // the first record of the given block.
    RunReader(const Run& run, const std::vector<std::unique_ptr<std::uint8_t[]>>& chunks, std::size_t block)
        : m_run(run), m_chunks(chunks)
    {
        Seek(block);
    }

    void Seek(std::size_t block)
    {
        const Block& entry = m_run.blocks[block];
        m_in = m_chunks[entry.chunk].get() + entry.position;
        m_offset = entry.firstOffset;
        m_left = kBlockLines;
        m_block = block;
    }

    // After 256 records the reader moves on to the next block's entry, because blocks need not be
    // contiguous across chunks. b is taken in this order: the stored byte, then a plus bFromA
    // modulo 256, then fixedB. For example, a = 0xFE with bFromA = 3 gives b = 0x01.
    void Next(std::uint64_t& offset, std::uint8_t& a, std::uint8_t& b)
    {
        if (m_left == 0) Seek(m_block + 1);
        m_offset += ReadDelta(m_in);
        const MatchRun& shared = m_run.shared;
        // storeA is false only when fixedA has a value, so this dereference has a value to read.
        a = m_run.storeA ? *m_in++ : *shared.fixedA;
        if (m_run.storeB) {
            b = *m_in++;
        } else if (shared.bFromA) {
            b = static_cast<std::uint8_t>(a + *shared.bFromA);
        } else {
            b = *shared.fixedB;
        }
        offset = m_offset;
        --m_left;
    }

private:
    const Run& m_run;
    const std::vector<std::unique_ptr<std::uint8_t[]>>& m_chunks;
    const std::uint8_t* m_in = nullptr;
    std::uint64_t m_offset = 0;
    std::uint32_t m_left = 0;
    std::size_t m_block = 0;
};

}  // namespace

struct Report::Store {
    std::vector<std::string> texts;
    std::size_t longestText = 0;
    std::vector<Run> runs;
    std::vector<Segment> segments;
    std::vector<std::unique_ptr<std::uint8_t[]>> chunks;
    // Starting "full" makes the first StartBlock allocate a chunk.
    std::size_t chunkUsed = kChunkBytes;  // no chunk yet

    // This is the exclusive end line of the segment. The last segment ends at the report's line
    // count.
    std::uint64_t SegmentEnd(std::size_t segment, std::uint64_t lineCount) const
    {
        return segment + 1 < segments.size() ? segments[segment + 1].firstLine : lineCount;
    }
};

Report::Report() : m_store(std::make_unique<Store>()) {}
Report::~Report() = default;

std::error_code Report::AppendLine(std::string_view cp932)
{
    // A run's records must end before a text line, so any open run is closed first and its
    // lastOffset is recorded.
    CloseMatchRun();
    Store& store = *m_store;
    try {
        // Room first, so that a failure leaves the report as it was.
        ReserveOneMore(store.segments);
        ReserveOneMore(store.texts);
        std::string text(cp932);
        // The text line joins the previous segment if that segment is a text segment. Otherwise it
        // starts a new text segment that indexes into texts.
        if (store.segments.empty() || store.segments.back().isRun) {
            store.segments.push_back({m_lineCount, false, store.texts.size()});
        }
        store.texts.push_back(std::move(text));
    } catch (const std::bad_alloc&) {
        return std::make_error_code(std::errc::not_enough_memory);
    }
    store.longestText = std::max(store.longestText, cp932.size());
    ++m_lineCount;
    if (m_listener) m_listener();
    return {};
}

std::error_code Report::BeginMatchRun(const MatchRun& shared)
{
    CloseMatchRun();
    Run run{};
    run.shared = shared;
    // In one-column layout, b is forced to a fixed value, so storeB comes out false and records
    // hold at most one byte.
    if (shared.layout == MatchLayout::OneColumn) {
        // One column shows one byte: b is never read.
        run.shared.fixedB = shared.fixedA.value_or(0);
        run.shared.bFromA.reset();
    }
    run.storeA = !shared.fixedA;
    run.storeB = shared.layout == MatchLayout::TwoColumns && !shared.fixedB && !shared.bFromA;
    try {
        ReserveOneMore(m_store->segments);
        m_store->runs.push_back(std::move(run));
    } catch (const std::bad_alloc&) {
        return std::make_error_code(std::errc::not_enough_memory);
    }
    // This cannot throw because segments was reserved above. If the runs push_back throws,
    // segments is left untouched.
    m_store->segments.push_back({m_lineCount, true, m_store->runs.size() - 1});
    m_storeA = m_store->runs.back().storeA;
    m_storeB = m_store->runs.back().storeB;
    m_runOpen = true;
    // A zero count means no block is open in the new run yet.
    m_blockLeft = 0;
    return {};
}

// Each 64-bit mask marks which of 64 positions matched. bits &= bits - 1 clears the lowest set
// bit, so the offsets come out in ascending order. For example, mask 0b1010 in group 1 yields i =
// 65 and then i = 67. If allocation fails partway, the matches already appended stay.
std::error_code Report::AppendMatches(const MatchBlock& block)
{
    try {
        for (std::size_t group = 0; group * 64 < block.size; ++group) {
            for (std::uint64_t bits = block.masks[group]; bits != 0; bits &= bits - 1) {
                const std::size_t i = group * 64 + static_cast<std::size_t>(std::countr_zero(bits));
                AppendMatch(block.base + i, block.a[i], block.b[i]);
            }
        }
    } catch (const std::bad_alloc&) {
        return std::make_error_code(std::errc::not_enough_memory);
    }
    return {};
}

void Report::CloseMatchRun()
{
    // Calling this again does nothing, so every mutator can call it unconditionally.
    if (!m_runOpen) return;
    m_store->runs.back().lastOffset = m_lastOffset;
    m_runOpen = false;
    m_blockLeft = 0;
}

void Report::StartBlock(std::uint64_t offset)
{
    if (!m_runOpen) throw std::logic_error("a match line needs an open match run");
    Store& store = *m_store;
    // With no cursor (initially, or after Clear), the fill level comes from chunkUsed.
    const std::size_t used =
        m_cursor ? static_cast<std::size_t>(m_cursor - store.chunks.back().get()) : store.chunkUsed;
    Run& run = store.runs.back();
    // Everything that can fail comes first, so that a failure changes nothing.
    ReserveOneMore(run.blocks);
    // A block's records never straddle two chunks.
    const bool newChunk = kChunkBytes - used < kBlockLines * kMaxRecordBytes;
    if (newChunk) {
        ReserveOneMore(store.chunks);
        std::unique_ptr<std::uint8_t[]> chunk;
        if (m_spareChunks.empty()) {
            chunk = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkBytes);
        } else {
            chunk = std::move(m_spareChunks.back());
            m_spareChunks.pop_back();
        }
        store.chunks.push_back(std::move(chunk));
    }
    // When the block stays in the current chunk, chunkUsed catches up to the cursor here, because
    // appended records advance only the cursor.
    store.chunkUsed = newChunk ? 0 : used;
    run.blocks.push_back({static_cast<std::uint32_t>(store.chunks.size() - 1),
                          static_cast<std::uint32_t>(store.chunkUsed), offset});
    m_cursor = store.chunks.back().get() + store.chunkUsed;
    m_lastOffset = offset;
    m_blockLeft = kBlockLines;
}

// The moved-from entries in the old store become null before the store is replaced. The cursor is
// reset because its chunk may now sit among the spares.
void Report::Clear()
{
    // Keep some chunks for the next search: memory the process already has
    // costs nothing to fill, fresh memory a page fault per page.
    for (auto& chunk : m_store->chunks) {
        if (m_spareChunks.size() >= kSpareChunks) break;
        m_spareChunks.push_back(std::move(chunk));
    }
    m_store = std::make_unique<Store>();
    m_lineCount = 0;
    m_cursor = nullptr;
    m_lastOffset = 0;
    m_blockLeft = 0;
    m_runOpen = false;
    if (m_listener) m_listener();
}

std::uint64_t Report::LineCount() const
{
    return m_lineCount;
}

std::string Report::Line(std::uint64_t index) const
{
    if (index >= m_lineCount) throw std::out_of_range("report line index");
    const Store& store = *m_store;
    // upper_bound finds the first segment starting after index, so the one before it holds the
    // line. Because index < m_lineCount, segments is not empty and its first entry starts at 0.
    const auto after =
        std::upper_bound(store.segments.begin(), store.segments.end(), index,
                         [](std::uint64_t line, const Segment& segment) { return line < segment.firstLine; });
    const Segment& segment = *(after - 1);
    const std::uint64_t inSegment = index - segment.firstLine;
    if (!segment.isRun) return store.texts[segment.index + inSegment];

    const Run& run = store.runs[segment.index];
    RunReader reader(run, store.chunks, inSegment / kBlockLines);
    std::uint64_t offset = 0;
    std::uint8_t a = 0, b = 0;
    for (std::uint64_t skip = inSegment % kBlockLines; skip-- > 0;) reader.Next(offset, a, b);
    reader.Next(offset, a, b);
    char text[kMaxMatchLine];
    return std::string(text, WriteMatchLine(text, run.shared.layout, offset, a, b));
}

std::size_t Report::LongestLine() const
{
    const Store& store = *m_store;
    std::size_t longest = store.longestText;
    char text[kMaxMatchLine];
    for (std::size_t i = 0; i < store.runs.size(); ++i) {
        const Run& run = store.runs[i];
        if (run.blocks.empty()) continue;
        // Lines only widen as offsets grow, so the last one is the widest.
        const bool open = m_runOpen && i + 1 == store.runs.size();
        const std::uint64_t last = open ? m_lastOffset : run.lastOffset;
        // Byte columns have a fixed width of 13, so zeros for a and b give the true width.
        longest = std::max(longest, WriteMatchLine(text, run.shared.layout, last, 0, 0));
    }
    return longest;
}

// These fields are the reader's position across Read calls: the segment, the line within it, and
// the progress through a text line that was cut off.
struct Report::TextReader::State {
    const Report& report;
    std::string lineEnd;
    std::size_t segment = 0;
    std::uint64_t line = 0;      // within the segment
    std::size_t textOffset = 0;  // within a text line that did not fit
    std::optional<RunReader> runReader;
    std::optional<MatchLineWriter> lineWriter;
};

Report::TextReader::TextReader(const Report& report, std::string_view lineEnd)
    : m_state(new State{report, std::string(lineEnd), 0, 0, 0, std::nullopt, std::nullopt})
{}

Report::TextReader::~TextReader() = default;

// Fills the buffer and returns the byte count, or 0 once everything has been read. Text lines may
// be split across calls. Match lines never are, because a match line is only written while the
// buffer still has room for a full line and a 16-byte line end.
std::size_t Report::TextReader::Read(char* buffer, std::size_t capacity)
{
    State& state = *m_state;
    const Store& store = *state.report.m_store;
    const std::string_view lineEnd = state.lineEnd;
    if (capacity < kMinTextBuffer || lineEnd.size() > 16)
        throw std::invalid_argument("text buffer too small");
    std::size_t used = 0;
    while (state.segment < store.segments.size()) {
        const Segment& segment = store.segments[state.segment];
        const std::uint64_t count =
            store.SegmentEnd(state.segment, state.report.m_lineCount) - segment.firstLine;
        if (!segment.isRun) {
            for (; state.line < count; ++state.line) {
                const std::string& text = store.texts[segment.index + state.line];
                // The line and its line end, from where the last call stopped.
                std::size_t pieceStart = 0;
                for (const std::string_view piece : {std::string_view(text), lineEnd}) {
                    const std::size_t pieceEnd = pieceStart + piece.size();
                    if (state.textOffset < pieceEnd) {
                        const std::size_t from = state.textOffset - pieceStart;
                        const std::size_t take = std::min(piece.size() - from, capacity - used);
                        std::memcpy(buffer + used, piece.data() + from, take);
                        used += take;
                        state.textOffset += take;
                        if (state.textOffset < pieceEnd) return used;  // the buffer is full
                    }
                    pieceStart = pieceEnd;
                }
                state.textOffset = 0;
            }
        } else {
            const Run& run = store.runs[segment.index];
            // The reader is created once per run and survives across calls. An empty run never
            // gets one, since a run with no blocks has nothing to seek to.
            if (!state.runReader && count > 0) {
                state.runReader.emplace(run, store.chunks, 0);
                state.lineWriter.emplace(run.shared.layout, lineEnd);
            }
            // MatchLineWriter::Write copies its whole fixed-size text and line-end arrays, so this
            // margin must cover them. kMinTextBuffer keeps the subtraction from going below zero.
            const std::size_t limit = capacity - kMaxMatchLine - 16;
            std::uint64_t offset = 0;
            std::uint8_t a = 0, b = 0;
            for (; state.line < count && used <= limit; ++state.line) {
                state.runReader->Next(offset, a, b);
                used += state.lineWriter->Write(buffer + used, offset, a, b);
            }
            // The buffer is nearly full. The next call resumes from the kept reader and writer.
            if (state.line < count) return used;
            state.runReader.reset();
            state.lineWriter.reset();
        }
        ++state.segment;
        state.line = 0;
    }
    return used;
}

// Returns the number of bytes a TextReader with this line end would produce, without formatting
// any line.
std::uint64_t Report::TextSize(std::string_view lineEnd) const
{
    const Store& store = *m_store;
    std::uint64_t size = 0;
    for (const std::string& text : store.texts) size += text.size() + lineEnd.size();
    for (std::size_t s = 0; s < store.segments.size(); ++s) {
        const Segment& segment = store.segments[s];
        if (!segment.isRun) continue;
        const Run& run = store.runs[segment.index];
        const std::uint64_t count = store.SegmentEnd(s, m_lineCount) - segment.firstLine;
        const MatchLayout layout = run.shared.layout;
        const bool open = m_runOpen && segment.index + 1 == store.runs.size();
        for (std::size_t k = 0; k < run.blocks.size(); ++k) {
            // Only the last block can be partial, so this is count minus the lines of the earlier
            // blocks.
            const std::uint64_t lines = std::min<std::uint64_t>(kBlockLines, count - k * kBlockLines);
            // Offsets grow, so a block whose first offset and an upper bound
            // of its last have the same width has that width throughout.
            const std::uint64_t last = k + 1 < run.blocks.size() ? run.blocks[k + 1].firstOffset - 1
                                       : open                    ? m_lastOffset
                                                                 : run.lastOffset;
            const std::size_t width = MatchLineSize(layout, run.blocks[k].firstOffset) + lineEnd.size();
            // For example, a block from 99990 to at most 100299 has decimal widths 5 and 6, so the
            // sizes are 14 and 15 before the line end. Such a block is decoded line by line.
            if (width == MatchLineSize(layout, last) + lineEnd.size()) {
                size += lines * width;
                continue;
            }
            RunReader reader(run, store.chunks, k);
            std::uint64_t offset = 0;
            std::uint8_t a = 0, b = 0;
            for (std::uint64_t i = 0; i < lines; ++i) {
                reader.Next(offset, a, b);
                size += MatchLineSize(layout, offset) + lineEnd.size();
            }
        }
    }
    return size;
}

// Returns false as soon as visit does, without reading further.
bool Report::ForEachText(std::string_view lineEnd, const std::function<bool(std::string_view)>& visit) const
{
    TextReader reader(*this, lineEnd);
    std::vector<char> buffer(kSliceBytes);
    for (std::size_t size; (size = reader.Read(buffer.data(), buffer.size())) != 0;) {
        if (!visit(std::string_view(buffer.data(), size))) return false;
    }
    return true;
}

void Report::SetChangeListener(std::function<void()> listener)
{
    m_listener = std::move(listener);
}

void Report::NotifyChanged() const
{
    if (m_listener) m_listener();
}

std::uint64_t Report::MatchStorageBytes() const
{
    // Counts every chunk in the store at its full size, even a partly filled last one. Spare
    // chunks are not counted.
    std::uint64_t bytes = m_store->chunks.size() * std::uint64_t{kChunkBytes};
    for (const Run& run : m_store->runs) bytes += run.blocks.capacity() * sizeof(Block);
    return bytes;
}

}  // namespace quarnel
