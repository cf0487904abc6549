// The ranges table's save: the scan's sink writes through the save's writer,
// or into memory first where the writer must learn the size.
#include "core/search/range_save.h"

#include <cerrno>
#include <variant>

namespace quarnel {
namespace {

// Turns an error code into a failed outcome; a zero code becomes EIO, so a failure never carries
// 0.
SaveOutcome Failed(std::error_code error)
{
    return {false, error.value() != 0 ? error.value() : EIO};
}

}  // namespace

RangeSaveEnd SaveRangeTable(const RangeFiles& files, std::uint64_t mergeGap, RangeTableFormat format,
                            const std::string& path, SearchProgress* progress, const KernelSet& kernels,
                            TemporaryFile temporary)
{
    RangeSaveEnd end;
    // If the writer cannot begin, nothing is scanned and `end.scan` keeps its default.
    std::variant<ResultsFileWriter, std::error_code> begun =
        ResultsFileWriter::Begin(path, std::nullopt, temporary);
    if (const std::error_code* error = std::get_if<std::error_code>(&begun)) {
        end.saved = Failed(*error);
        return end;
    }
    ResultsFileWriter& writer = std::get<ResultsFileWriter>(begun);
    // When the writer must learn the size first, the sink gathers the table's bytes in `held`;
    // otherwise each piece goes straight to the writer.
    const bool hold = writer.NeedsSize();
    std::string held;
    RangeTableStream table(
        [&](std::string_view bytes) -> std::error_code {
            if (!hold) return writer.Write(bytes);
            // A failed append becomes not_enough_memory, which the scan reports as OutputFailed.
            try {
                held += bytes;
            } catch (const std::bad_alloc&) {
                return std::make_error_code(std::errc::not_enough_memory);
            }
            return {};
        },
        format);
    BlockReader::Memory memory;
    std::error_code error = table.BeginRangeRun({mergeGap});
    if (!error) {
        // The scan's result is kept even when the save then fails, so the caller can still name a
        // file that came up short.
        end.scan = ScanRanges(files, mergeGap, table, progress, kernels, memory).result;
        switch (end.scan.status) {
        case SearchStatus::Finished:
            // The line after the run ends the table (the JSON's array).
            error = table.AppendLine("");
            break;
        // Every status but Finished becomes an error, so the writer is aborted below.
        case SearchStatus::Cancelled: error = std::make_error_code(std::errc::operation_canceled); break;
        case SearchStatus::OutputFailed: error = end.scan.error; break;
        case SearchStatus::NotOpened:
        case SearchStatus::ReadFailed: error = std::make_error_code(std::errc::io_error); break;
        }
    }
    if (!error) error = table.Finish();
    // `held` is written only after Finish, so the reserved size covers the table's last bytes too.
    if (!error && hold) {
        error = writer.Reserve(held.size());
        if (!error) error = writer.Write(held);
    }
    if (error) {
        writer.Abort();
        end.saved = Failed(error);
        return end;
    }
    // A commit that fails also counts as a failed save.
    const std::error_code committed = writer.Commit();
    end.saved = committed ? Failed(committed) : SaveOutcome{true, 0};
    return end;
}

}  // namespace quarnel
