// One file open for a search, read in large blocks at offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

#include "core/io/platform.h"

namespace quarnel {

class SearchFile {
public:
    SearchFile() = default;
    ~SearchFile() { Close(); }
    SearchFile(const SearchFile&) = delete;
    SearchFile& operator=(const SearchFile&) = delete;

    // Opens `path` for reading; returns why it could not (the system's
    // error, or SearchError::NotARegularFile). Only a regular file opens: a
    // directory, FIFO, socket or device is refused, and opening never blocks.
    [[nodiscard]] std::error_code Open(const std::string& path);
    void Close();
    [[nodiscard]] bool IsOpen() const { return m_file.IsOpen(); }

    // The size in bytes at the time of the call, or -1.
    [[nodiscard]] std::int64_t Length() const;
    // Whether the size says nothing of the content, which must then be read
    // to its end: a file of the kernel's (/proc, /sys) reads as 0 bytes or a
    // page, whatever it holds. Empty regular files also count, harmlessly.
    [[nodiscard]] bool ReadsToItsEnd() const;

    // Reads up to `size` bytes from `offset` into `buffer` and returns how
    // many it read. Fewer than `size` means the file ended early (it shrank)
    // or a read failed: either way the caller cannot go on, and `error` tells
    // which (the read's error, or SearchError::EndedEarly when the file
    // ended). Safe to call from several threads at once.
    [[nodiscard]] std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size,
                                     std::error_code& error) const;

    // Where data next starts at or after `offset`: past `offset` when a hole
    // (a run of unwritten zeros in a sparse file) starts there, else `offset`
    // itself, also when the file system cannot tell.
    [[nodiscard]] std::uint64_t DataFrom(std::uint64_t offset) const;
    // Where the next hole (or the end of the file) starts at or after
    // `offset`; `offset` itself when the file system cannot tell.
    [[nodiscard]] std::uint64_t HoleFrom(std::uint64_t offset) const;

private:
    platform::File m_file;
};

}  // namespace quarnel
