// Reading snapshots into memory.
#include "core/checksum/snapshot_bytes.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/base/search_error.h"
#include "core/io/platform.h"
#include "core/io/search_file.h"

namespace quarnel {

// Each span views one vector of `bytes`, in path order, so the spans stay valid only while this
// object and its `bytes` are left unchanged.
std::vector<std::span<const std::uint8_t>> SnapshotBytes::Spans() const
{
    std::vector<std::span<const std::uint8_t>> spans;
    for (const std::vector<std::uint8_t>& snapshot : bytes) spans.emplace_back(snapshot);
    return spans;
}

SnapshotBytes ReadSnapshots(std::span<const std::string> paths, SearchProgress* progress)
{
    SnapshotBytes result;
    std::vector<std::unique_ptr<SearchFile>> files;
    std::vector<std::uint64_t> sizes;
    std::uint64_t total = 0;
    // Every file is opened and measured before any byte is read, so the memory check below can
    // weigh the sum of all sizes; the files stay open for the reading pass.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        auto file = std::make_unique<SearchFile>();
        if (const std::error_code error = file->Open(paths[i])) {
            result.error = error;
            result.failed = i;
            result.opened = false;
            return result;
        }
        const std::int64_t length = file->Length();
        // A file whose length cannot be told fails with io_error, but `opened` stays true because
        // the open itself worked.
        if (length < 0) {
            result.error = std::make_error_code(std::errc::io_error);
            result.failed = i;
            return result;
        }
        sizes.push_back(static_cast<std::uint64_t>(length));
        total += sizes.back();
        files.push_back(std::move(file));
    }
    const std::optional<std::uint64_t> memory = platform::PhysicalMemory();
    // Half of the reported memory is the limit: on a 16 GiB machine, snapshots totalling more than
    // 8 GiB are refused. When the platform reports nothing, no limit applies.
    if (memory && total > *memory / 2) {
        result.error = std::make_error_code(std::errc::not_enough_memory);
        return result;
    }
    SearchProgressInfo info{0, total, 0};
    // The hook is asked once with nothing done, so it can stop before any buffer is allocated.
    if (progress && !progress->Continue(info)) {
        result.stopped = true;
        return result;
    }
    constexpr std::uint64_t kPiece = std::uint64_t{1} << 20;
    try {
        for (std::size_t i = 0; i < files.size(); ++i) {
            // The buffer is sized (and zero-filled) up front, so a size too large to allocate
            // throws bad_alloc into the handler below.
            result.bytes.emplace_back(static_cast<std::size_t>(sizes[i]));
            std::vector<std::uint8_t>& bytes = result.bytes.back();
            for (std::uint64_t done = 0; done < sizes[i]; done += kPiece) {
                const std::size_t piece = static_cast<std::size_t>(std::min(kPiece, sizes[i] - done));
                std::error_code error;
                if (files[i]->ReadAt(done, bytes.data() + done, piece, error) != piece) {
                    // A short read without a system error means the file ended before the length
                    // measured earlier.
                    result.error = error ? error : make_error_code(SearchError::EndedEarly);
                    result.failed = i;
                    return result;
                }
                info.done += piece;
                if (progress && !progress->Continue(info)) {
                    result.stopped = true;
                    return result;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        // Buffers already filled are dropped, so a failed read holds no partial snapshots.
        result.bytes.clear();
        result.error = std::make_error_code(std::errc::not_enough_memory);
    }
    return result;
}

}  // namespace quarnel
