// One pass over a file that writes one or more copies of it as it is read,
// each with its own writes over the bytes, through the results-file writer:
// a copy becomes its file only once it is whole, and a pass that fails or
// is stopped leaves every target as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <system_error>

#include "core/base/search_progress.h"
#include "core/edit/patch_plan.h"
#include "core/edit/patch_source.h"
#include "core/io/results_file_writer.h"

namespace quarnel {

// One copy the pass writes.
struct CopyJob {
    // Begun (ResultsFileWriter::Begin with the source's size, so that a file
    // written in place has reserved it); committed by the pass.
    ResultsFileWriter* writer = nullptr;
    // The writes over the source's bytes, checked with CheckPlan against the
    // source's size; null for an exact copy.
    const PatchPlan* plan = nullptr;
};

// Where the pass stands in the whole work it is part of (a patch in place
// copies the file twice): `hook` is told before + the bytes copied of `total`.
struct CopyProgress {
    SearchProgress* hook = nullptr;
    std::uint64_t before = 0;
    std::uint64_t total = 0;
};

enum class CopyEnd : std::uint8_t {
    Written,      // every copy is whole and has its name
    ReadFailed,   // the source could not be read to its size (it shrank, a read failed, no memory)
    WriteFailed,  // a copy could not be written, synced or named
    Stopped,      // the hook said stop
};

struct CopyOutcome {
    CopyEnd end = CopyEnd::Written;
    std::error_code error;
    // WriteFailed: the job whose writer failed.
    std::size_t job = 0;
    // The job whose copy was being written in place (a file with several
    // hard links...) and of which bytes may already be new: the one case in
    // which a target is not left as it was.
    std::optional<std::size_t> partlyWritten;
};

// Reads `source` from its start to its size in blocks (ahead on a second
// thread where one can be had) and hands each block to every job's writer
// with the job's writes put over it; then commits the jobs in order. On
// failure or a stop every job not yet committed is aborted. The hook is asked
// before the first block and after each one (about a MiB); a stop is heeded
// only while no job written in place has begun writing, since stopping past
// that would leave its file half overwritten.
[[nodiscard]] CopyOutcome WriteCopies(PatchSource& source, std::span<const CopyJob> jobs,
                                      const CopyProgress& progress);

}  // namespace quarnel
