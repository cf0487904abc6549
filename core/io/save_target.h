// Where a save's bytes go: the path followed through its links to the file
// really written, and what kind of thing that is, which decides how it is written.
#pragma once

#include <string>
#include <system_error>
#include <variant>

#include "core/io/platform.h"

namespace quarnel {

enum class SaveTargetKind {
    NewFile,      // nothing there yet: the save makes the file
    RegularFile,  // an existing regular file
    Device,       // a device, FIFO or socket: written where it is
    Descriptor,   // a name for one of this process's open descriptors: /dev/stdout, /dev/fd/N...
};

struct SaveTarget {
    SaveTargetKind kind = SaveTargetKind::NewFile;
    // The file after following every link (a Descriptor: the name that led to it).
    std::string path;
    int descriptor = -1;            // Descriptor only
    platform::FileStatus existing;  // RegularFile and Device: the file's status
};

// Follows `path` through symbolic links one at a time (at most 40, as the
// kernel does), so that a link naming nothing yet leads to the file to make,
// taken relative to the link's folder, and a name under /proc/self/fd (which
// /dev/stdout, /dev/stderr and /dev/fd/N lead to) is known for the
// descriptor it is rather than for the file that descriptor has open.
// Fails with ENOENT for an empty path, EISDIR for a folder, ELOOP for a loop
// of links, and with lstat's reason otherwise (ENOTDIR, EACCES...). A
// missing folder on the way is found later, when the file is made.
[[nodiscard]] std::variant<SaveTarget, std::error_code> FindSaveTarget(const std::string& path);

// The folder part and the name part of `path`, as the system reads them:
// "a" is "." and "a"; "/a" is "/" and "a".
using platform::FolderOf;
using platform::NameOf;

}  // namespace quarnel
