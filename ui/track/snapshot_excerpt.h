// The bytes of a snapshot around one offset, read from the file when a
// candidate is looked at: the file may have changed or gone since the search,
// so whatever can be read is given, and what could not is told apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class ExcerptStatus {
    Read,        // every byte asked for, or as many as the file has (it ends sooner)
    NotOpened,   // the file could not be opened, or is no regular file
    ReadFailed,  // a read failed; `bytes` holds those read before it
};

struct SnapshotExcerpt {
    ExcerptStatus status = ExcerptStatus::Read;
    std::uint64_t begin = 0;          // the offset of bytes[0]
    std::vector<std::uint8_t> bytes;  // fewer than asked where the file ends first
};

// Reads `length` bytes of the file at `path` (bytes as the operating system
// takes them) from offset `begin`.
[[nodiscard]] SnapshotExcerpt ReadSnapshotExcerpt(const std::string& path, std::uint64_t begin,
                                                  std::size_t length);
