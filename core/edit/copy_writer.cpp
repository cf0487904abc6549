// Copying a file into one or more patched copies in a single pass.
#include "core/edit/copy_writer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "core/io/block_reader.h"

namespace quarnel {
namespace {

// A job's writes in offset order, walked once as the blocks go by.
class WriteCursor {
public:
    explicit WriteCursor(const PatchPlan* plan)
    {
        if (!plan) return;
        for (const ByteWrite& write : plan->writes) {
            if (!write.bytes.empty()) m_writes.push_back(&write);
        }
        std::sort(m_writes.begin(), m_writes.end(),
                  [](const ByteWrite* a, const ByteWrite* b) { return a->offset < b->offset; });
    }

    // Whether a write touches offsets base .. base + size - 1; passes over
    // the writes that end before `base`, which no later block touches.
    bool Touches(std::uint64_t base, std::size_t size)
    {
        while (m_next < m_writes.size() && End(*m_writes[m_next]) <= base) ++m_next;
        return m_next < m_writes.size() && m_writes[m_next]->offset < base + size;
    }

    // Puts every write's bytes that fall in the block over `block`, which
    // holds offsets base .. base + size - 1.
    void Apply(std::uint64_t base, std::uint8_t* block, std::size_t size) const
    {
        for (std::size_t i = m_next; i < m_writes.size() && m_writes[i]->offset < base + size; ++i) {
            const ByteWrite& write = *m_writes[i];
            const std::uint64_t from = std::max(write.offset, base);
            const std::uint64_t to = std::min(End(write), base + size);
            std::memcpy(block + (from - base), write.bytes.data() + (from - write.offset), to - from);
        }
    }

private:
    static std::uint64_t End(const ByteWrite& write) { return write.offset + write.bytes.size(); }

    std::vector<const ByteWrite*> m_writes;
    std::size_t m_next = 0;
};

void AbortFrom(std::span<const CopyJob> jobs, std::size_t first)
{
    for (std::size_t i = first; i < jobs.size(); ++i) jobs[i].writer->Abort();
}

}  // namespace

CopyOutcome WriteCopies(PatchSource& source, std::span<const CopyJob> jobs, const CopyProgress& progress)
{
    std::vector<WriteCursor> cursors;
    cursors.reserve(jobs.size());
    for (const CopyJob& job : jobs) cursors.emplace_back(job.plan);
    // Whether a job's writer has been handed bytes: a file written in place
    // may then hold some of them, even after a failed write.
    std::vector<bool> touched(jobs.size(), false);
    // A job written in place that has begun cannot be stopped.
    const auto begunInPlace = [&]() -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            if (jobs[i].writer->Method() == SaveMethod::InPlace && touched[i]) return i;
        }
        return std::nullopt;
    };
    SearchProgressInfo info{progress.before, progress.total, 0};
    const auto stopped = [&] {
        if (!progress.hook || progress.hook->Continue(info) || begunInPlace()) return false;
        AbortFrom(jobs, 0);
        return true;
    };
    const auto failed = [&](CopyEnd end, std::error_code error, std::size_t job) {
        AbortFrom(jobs, 0);
        return CopyOutcome{end, error, job, begunInPlace()};
    };

    const CopyOutcome stop{CopyEnd::Stopped, std::make_error_code(std::errc::operation_canceled), 0,
                           std::nullopt};
    if (stopped()) return stop;
    BlockReader::Plan plan;
    plan.sources = {{&source.File(), false}};
    plan.length = source.Size();
    BlockReader::Memory memory;
    std::optional<BlockReader> reader;
    try {
        reader.emplace(plan, memory);
    } catch (const std::bad_alloc&) {
        return failed(CopyEnd::ReadFailed, std::make_error_code(std::errc::not_enough_memory), 0);
    }
    // The block with a job's writes over it, made only for blocks they touch.
    std::vector<std::uint8_t> patched;
    for (BlockReader::Block block; reader->Next(block); reader->Release()) {
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            std::string_view bytes(reinterpret_cast<const char*>(block.data[0]), block.size);
            if (cursors[i].Touches(block.base, block.size)) {
                patched.assign(block.data[0], block.data[0] + block.size);
                cursors[i].Apply(block.base, patched.data(), patched.size());
                bytes = std::string_view(reinterpret_cast<const char*>(patched.data()), patched.size());
            }
            touched[i] = touched[i] || !bytes.empty();
            if (const std::error_code error = jobs[i].writer->Write(bytes))
                return failed(CopyEnd::WriteFailed, error, i);
        }
        if (block.failed) return failed(CopyEnd::ReadFailed, block.error, 0);
        info.done = progress.before + block.base + block.size;
        if (stopped()) return stop;
    }
    reader.reset();
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (const std::error_code error = jobs[i].writer->Commit()) {
            AbortFrom(jobs, i + 1);
            const bool partly = jobs[i].writer->Method() == SaveMethod::InPlace && touched[i];
            return {CopyEnd::WriteFailed, error, i, partly ? std::optional<std::size_t>(i) : std::nullopt};
        }
    }
    return {};
}

}  // namespace quarnel
