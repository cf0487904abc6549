// Saving a results file so that nothing is left behind and a crash keeps the
// old file or the new one: the new file has no name until it is complete and
// on disk, then takes the old one's name in a single rename.
#include "core/io/results_file_writer.h"

#include <cerrno>
#include <utility>

#include "core/io/save_target.h"

namespace quarnel {
namespace {

std::error_code SystemError(int error)
{
    return {error, std::generic_category()};
}

}  // namespace

std::variant<ResultsFileWriter, std::error_code> ResultsFileWriter::Begin(const std::string& path,
                                                                          std::optional<std::uint64_t> size,
                                                                          TemporaryFile temporary)
{
    std::variant<SaveTarget, std::error_code> found = FindSaveTarget(path);
    if (const std::error_code* error = std::get_if<std::error_code>(&found)) return *error;
    const SaveTarget& target = std::get<SaveTarget>(found);

    ResultsFileWriter writer;
    std::error_code error;
    const bool unnamed = temporary == TemporaryFile::Unnamed;
    switch (target.kind) {
    case SaveTargetKind::Descriptor:
        // Written through a copy of the descriptor, which shares its offset
        // and its O_APPEND: "-o /dev/stdout >> log" appends to the log.
        writer.m_method = SaveMethod::Descriptor;
        error = platform::DuplicateForWriting(target.descriptor, writer.m_file, writer.m_sync);
        if (error) return error;
        break;
    case SaveTargetKind::Device:
        // Renaming a file over a device would replace the device node.
        writer.m_method = SaveMethod::Device;
        writer.m_sync = false;
        error = platform::OpenForWriting(target.path, writer.m_file);
        if (error) return error;
        break;
    case SaveTargetKind::RegularFile:
        // A file the user may not write is not theirs to replace, though the
        // folder would let them: the new file would take it from its owner.
        if (const std::error_code refused = platform::MayWrite(target.path)) return refused;
        // Hard links must stay one file, which only writing it in place keeps.
        if (target.existing.links > 1) {
            error = writer.BeginInPlace(target.path);
            break;
        }
        writer.m_method = SaveMethod::Replace;
        error =
            writer.m_replacement.Begin(FolderOf(target.path), NameOf(target.path), &target.existing, unnamed);
        // A folder where no file can be made leaves the file itself; so does
        // a new file that could not take the old one's owner.
        if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
            writer.Close();
            writer = ResultsFileWriter();
            error = writer.BeginInPlace(target.path);
        }
        break;
    case SaveTargetKind::NewFile:
        writer.m_method = SaveMethod::Replace;
        error = writer.m_replacement.Begin(FolderOf(target.path), NameOf(target.path), nullptr, unnamed);
        break;
    }
    if (error) return error;
    if (size) {
        if (const std::error_code reserved = writer.Reserve(*size)) return reserved;
    }
    return writer;
}

ResultsFileWriter ResultsFileWriter::ToDescriptor(int fd)
{
    ResultsFileWriter writer;
    writer.m_method = SaveMethod::Descriptor;
    writer.m_file = platform::File(platform::StandardStream(fd));
    writer.m_ownsFile = false;
    writer.m_sync = false;
    return writer;
}

ResultsFileWriter::ResultsFileWriter(ResultsFileWriter&& other) noexcept
    : m_method(other.m_method),
      m_file(std::move(other.m_file)),
      m_ownsFile(other.m_ownsFile),
      m_sync(other.m_sync),
      m_replacement(std::move(other.m_replacement)),
      m_needsSize(other.m_needsSize),
      m_written(other.m_written),
      m_error(other.m_error),
      m_finished(std::exchange(other.m_finished, true))
{}

ResultsFileWriter& ResultsFileWriter::operator=(ResultsFileWriter&& other) noexcept
{
    if (this != &other) {
        Abort();
        m_method = other.m_method;
        m_file = std::move(other.m_file);
        m_ownsFile = other.m_ownsFile;
        m_sync = other.m_sync;
        m_replacement = std::move(other.m_replacement);
        m_needsSize = other.m_needsSize;
        m_written = other.m_written;
        m_error = other.m_error;
        m_finished = std::exchange(other.m_finished, true);
    }
    return *this;
}

ResultsFileWriter::~ResultsFileWriter()
{
    Abort();
}

std::error_code ResultsFileWriter::BeginInPlace(const std::string& path)
{
    m_method = SaveMethod::InPlace;
    m_needsSize = true;
    if (const std::error_code error = platform::OpenForWriting(path, m_file)) return error;
    platform::FileStatus status;
    if (const std::error_code error = platform::Status(m_file, status)) return error;
    // Changed under us into something that is not a file.
    if (status.kind != platform::FileKind::Regular) return SystemError(EINVAL);
    return {};
}

std::error_code ResultsFileWriter::Reserve(std::uint64_t size)
{
    if (m_error) return m_error;
    if (m_method != SaveMethod::InPlace || !m_needsSize) return {};
    m_needsSize = false;
    m_error = platform::Reserve(m_file, size);
    return m_error;
}

std::error_code ResultsFileWriter::Write(std::string_view bytes)
{
    if (m_error) return m_error;
    const platform::File& file = m_method == SaveMethod::Replace ? m_replacement.Written() : m_file;
    if (m_finished || !file.IsOpen() || m_needsSize) return SystemError(EINVAL);
    m_error = platform::WriteAll(file, bytes);
    if (!m_error) m_written += bytes.size();
    return m_error;
}

std::error_code ResultsFileWriter::Commit()
{
    // Committing an in-place save that never learnt its size would cut the
    // file to nothing.
    if (m_finished || m_needsSize) return SystemError(EINVAL);
    std::error_code error = m_error;
    if (!error) {
        switch (m_method) {
        case SaveMethod::Replace: error = m_replacement.PutInPlace(); break;
        case SaveMethod::InPlace:
            // What is left of a longer old file goes; the data reach the disk.
            error = platform::SetSize(m_file, m_written);
            if (!error) error = platform::Sync(m_file);
            if (!error) error = m_file.Close();
            break;
        case SaveMethod::Device:
        case SaveMethod::Descriptor:
            if (m_sync) error = platform::Sync(m_file);
            if (m_ownsFile) {
                const std::error_code closed = m_file.Close();
                if (!error) error = closed;
            }
            break;
        }
    }
    if (error) {
        m_error = error;
        Abort();
        return error;
    }
    Close();
    m_finished = true;
    return {};
}

void ResultsFileWriter::Abort()
{
    if (m_finished) return;
    m_finished = true;
    Close();
}

void ResultsFileWriter::Close()
{
    m_replacement.Discard();
    if (!m_ownsFile) m_file.Release();
    m_file.CloseQuietly();
}

void RemovePendingSaveFiles() noexcept
{
    platform::RemovePendingFiles();
}

}  // namespace quarnel
