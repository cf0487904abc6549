// One save of a results file, streamed: the bytes arrive a slice at a time and
// become the file's contents only at Commit, so that a failure, a signal or a
// power cut leaves the old file or the new one, never a part of either.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "core/io/platform.h"

namespace quarnel {

// How a save reaches the file its path names: Begin decides from what
// FindSaveTarget finds there.
enum class SaveMethod {
    // The usual case: a new file without a name (O_TMPFILE; where the file
    // system refuses that, and on Windows, a short hidden name beside the
    // target), synced and renamed over the old file at Commit, the folder
    // synced after.
    Replace,
    // The file itself, overwritten from its start after its whole size was
    // reserved, then cut to that size: a file with several hard links (which
    // must stay one file), a writable file in a folder where no file can be
    // made, and a file whose owner a new file could not keep. Not safe
    // against an interruption part-way.
    InPlace,
    Device,      // a device or FIFO (/dev/null, /dev/full): written where it is
    Descriptor,  // /dev/stdout, /dev/fd/N...: written to that descriptor from where it stands
};

// How Replace makes its new file. Named is what file systems without
// O_TMPFILE get; tests ask for it to reach that path on any file system.
enum class TemporaryFile { Unnamed, Named };

// Begin decides how `path` is written and opens what is written; Write
// appends; Commit makes the new contents the file's; Abort (or destruction
// without Commit) leaves the old file as it was and nothing beside it, except
// that an InPlace save that has begun writing cannot be undone.
//
// Errors are the system's (std::generic_category, the errno value). After a
// failed Write or Reserve the writer only aborts; Commit returns that error.
// Not thread-safe; one thread drives one writer.
class ResultsFileWriter {
public:
    // `size`, when known, is the number of bytes the caller will write; an
    // InPlace save reserves it here. Refuses an existing file this process may
    // not write (EACCES), even where it could replace it, so that a file is
    // never taken from its owner; follows links as FindSaveTarget says.
    [[nodiscard]] static std::variant<ResultsFileWriter, std::error_code> Begin(
        const std::string& path, std::optional<std::uint64_t> size = std::nullopt,
        TemporaryFile temporary = TemporaryFile::Unnamed);
    // Writes to `fd` (standard output), which stays open and is not synced.
    [[nodiscard]] static ResultsFileWriter ToDescriptor(int fd);

    ResultsFileWriter(ResultsFileWriter&& other) noexcept;
    ResultsFileWriter& operator=(ResultsFileWriter&& other) noexcept;
    ResultsFileWriter(const ResultsFileWriter&) = delete;
    ResultsFileWriter& operator=(const ResultsFileWriter&) = delete;
    ~ResultsFileWriter();

    [[nodiscard]] SaveMethod Method() const { return m_method; }

    // True while the save must learn its size before the first Write: an
    // InPlace save begun without one. A streaming caller then holds its
    // bytes, calls Reserve with their number and writes them.
    [[nodiscard]] bool NeedsSize() const { return m_needsSize; }
    // Reserves `size` bytes of disk for an InPlace save (fallocate, keeping
    // the old size), so that a full disk (ENOSPC) or a file-size limit
    // (EFBIG) is found before a byte of the old file changes. Where the file
    // system cannot reserve, the save goes on without. Other methods need no
    // reservation and return at once.
    [[nodiscard]] std::error_code Reserve(std::uint64_t size);

    // Appends `bytes`. EINVAL while NeedsSize().
    [[nodiscard]] std::error_code Write(std::string_view bytes);

    // Replace: syncs the new file's data, closes it, gives it the target's
    // name in one rename and syncs the folder. InPlace: cuts the file to the
    // bytes written and syncs it. A Descriptor that is a regular file is
    // synced; a device is only closed. On failure the save is aborted.
    // EINVAL while NeedsSize(), with nothing changed.
    [[nodiscard]] std::error_code Commit();
    void Abort();

private:
    ResultsFileWriter() = default;
    [[nodiscard]] std::error_code BeginInPlace(const std::string& path);
    void Close();

    SaveMethod m_method = SaveMethod::Replace;
    platform::File m_file;  // what is written, but for Replace
    bool m_ownsFile = true;
    bool m_sync = true;
    platform::Replacement m_replacement;  // Replace: the new file
    bool m_needsSize = false;
    std::uint64_t m_written = 0;
    std::error_code m_error;
    bool m_finished = false;
};

// Removes the named new file of every save in progress in this process, for
// a handler of SIGINT, SIGTERM or SIGHUP to call before it ends the process,
// so that an interrupted save leaves nothing beside the old file. Makes only
// async-signal-safe calls. (An unnamed new file needs nothing: it vanishes
// with the process, even one killed with SIGKILL.)
void RemovePendingSaveFiles() noexcept;

}  // namespace quarnel
