// Writing a patch: into a copy of the file, or over the file itself after
// keeping the old one as "FILE.bak", each file saved old-or-new through the
// results-file writer.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

#include "core/base/search_progress.h"
#include "core/edit/patch_plan.h"
#include "core/edit/patch_source.h"

namespace quarnel {

enum class EditEnd : std::uint8_t {
    Done,
    CannotRead,  // a file could not be read to its end (`path`)
    CannotSave,  // a file could not be made, written, synced or named (`path`)
    Stopped,     // the progress hook said stop
};

// How a patch or a probe ended. Whatever the end, no file is left half
// written and nothing is left beside the targets, except the one
// `partlyWritten` names.
struct EditOutcome {
    EditEnd end = EditEnd::Done;
    std::error_code error;
    std::string path;  // CannotRead, CannotSave: the file
    // PatchInPlace: the copy of the old file ("FILE.bak"...), when it is
    // there: after a patch that was written, and after one that failed part
    // way through a file written in place; empty otherwise.
    std::string backup;
    // A file written in place (several hard links, or a folder where no file
    // can be made) that failed after bytes of it were new, and so is partly
    // patched; empty when every target is whole, old or new.
    std::string partlyWritten;

    [[nodiscard]] bool Ok() const { return end == EditEnd::Done; }
};

// Writes the bytes of `source` with `plan` over them to `target`, which is
// replaced only once the copy is whole and on disk (or written as
// ResultsFileWriter says for a device, a file with several hard links...).
// `plan` must have passed CheckPlan against source.Size(). `progress`, when
// given, is told the bytes copied of source.Size() after each MiB or so and
// may say stop: the target is then left as it was (EditEnd::Stopped).
[[nodiscard]] EditOutcome SavePatchedCopy(PatchSource& source, const PatchPlan& plan,
                                          const std::string& target, SearchProgress* progress = nullptr);

// Patches the file of `source` itself. First keeps its bytes in the first
// free name of "PATH.bak", "PATH.bak.1"... (an existing backup is never
// replaced), a whole synced file with the old one's permissions; then writes
// the file from that copy with `plan` over it, as SavePatchedCopy writes its
// target (a file with several hard links stays one file, written in place).
// Both files are begun before a byte is written, so a file that may not be
// written is refused with nothing made. When the patch fails or is stopped
// before the file has changed, the backup is removed again: the file is as
// it was and nothing is beside it. `progress` counts both copies (twice the
// file's size). `source` is closed once its bytes are kept (Windows replaces
// no file that is held open).
[[nodiscard]] EditOutcome PatchInPlace(PatchSource& source, const PatchPlan& plan,
                                       SearchProgress* progress = nullptr);

}  // namespace quarnel
