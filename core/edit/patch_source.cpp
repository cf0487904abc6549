// Opening a patch's source file and reading the bytes a write replaces.
#include "core/edit/patch_source.h"

#include "core/base/search_error.h"

namespace quarnel {

std::error_code PatchSource::Open(const std::string& path)
{
    // Closing and clearing first means a failed open leaves no earlier file or size behind, though
    // Path() still names the path tried.
    m_file.Close();
    m_path = path;
    m_size = 0;
    if (const std::error_code error = m_file.Open(path)) return error;
    const std::int64_t length = m_file.Length();
    // A negative length is taken as failure; the file is closed so nothing stays open and Size()
    // stays 0.
    if (length < 0) {
        m_file.Close();
        return std::make_error_code(std::errc::io_error);
    }
    m_size = static_cast<std::uint64_t>(length);
    return {};
}

std::error_code PatchSource::Read(std::uint64_t offset, std::size_t count, std::string& bytes) const
{
    bytes.assign(count, '\0');
    std::error_code error;
    const std::size_t got =
        m_file.ReadAt(offset, reinterpret_cast<std::uint8_t*>(bytes.data()), count, error);
    if (got == count) return {};
    // A short read keeps only the bytes got: asking 8 and getting 5 leaves 5.
    bytes.resize(got);
    // A short read without an error means the file ended first.
    return error ? error : make_error_code(SearchError::EndedEarly);
}

}  // namespace quarnel
