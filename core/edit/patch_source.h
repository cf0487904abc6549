// The file a patch or a probe starts from: opened once, its size taken once,
// so that the plan is checked against the same file that is then copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

#include "core/io/search_file.h"

namespace quarnel {

class PatchSource {
public:
    // Opens the regular file at `path` and takes its size; returns why it
    // could not (the system's error, or SearchError::NotARegularFile).
    [[nodiscard]] std::error_code Open(const std::string& path);

    [[nodiscard]] const std::string& Path() const { return m_path; }
    // The size when opened: the bytes a copy holds.
    [[nodiscard]] std::uint64_t Size() const { return m_size; }
    [[nodiscard]] const SearchFile& File() const { return m_file; }
    [[nodiscard]] SearchFile& File() { return m_file; }

    // The `count` bytes from `offset`, into `bytes`; SearchError::EndedEarly
    // when the file ends before them (it shrank since it was opened), or the
    // read's error.
    [[nodiscard]] std::error_code Read(std::uint64_t offset, std::size_t count, std::string& bytes) const;

private:
    SearchFile m_file;
    std::string m_path;
    std::uint64_t m_size = 0;
};

}  // namespace quarnel
