// Saving a results file so that nothing is left behind and a crash keeps the
// old file or the new one: the new file has no name until it is complete and
// on disk, then takes the old one's name in a single rename.
#include "core/io/results_file_writer.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/io/save_target.h"

namespace quarnel {
namespace {

std::error_code SystemError(int error)
{
    return {error, std::generic_category()};
}

// A new file's short name: its length does not depend on the target's, so a
// target named near the 255-byte limit can still be replaced.
constexpr std::string_view kTempPrefix = ".quarnel-";
constexpr std::size_t kTempRandom = 10;
constexpr std::size_t kTempNameSize = kTempPrefix.size() + kTempRandom;
// Attempts at a name nobody holds before giving up with EEXIST.
constexpr int kTempAttempts = 100;

// The named new files of saves in progress, for RemovePendingSaveFiles. A
// signal handler can reach nothing but state at namespace scope, and may use
// only lock-free atomics: so a few fixed slots, each a folder descriptor and
// a name. A slot is claimed (1), filled, then published (2); the handler
// reads only published slots. A save that finds no free slot goes on
// unguarded.
struct PendingFile {
    std::atomic<int> state{0};
    std::atomic<int> folder{-1};
    char name[kTempNameSize + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);
constexpr int kPendingSlots = 8;
PendingFile pendingFiles[kPendingSlots];

// Publishes `name` in `folder` before the file is made, so that there is no
// moment at which it exists unguarded; removing a name that does not exist
// yet harms nothing.
int GuardPendingFile(int folder, const std::string& name)
{
    for (int slot = 0; slot < kPendingSlots; ++slot) {
        int expected = 0;
        if (!pendingFiles[slot].state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(pendingFiles[slot].name, name.c_str(), name.size() + 1);
        pendingFiles[slot].folder.store(folder);
        pendingFiles[slot].state.store(2, std::memory_order_release);
        return slot;
    }
    return -1;
}

// Called once the name is gone (renamed or removed): the other order would
// leave a moment at which a signal finds the file unguarded.
void ReleasePendingFile(int& slot)
{
    if (slot >= 0) pendingFiles[slot].state.store(0, std::memory_order_release);
    slot = -1;
}

std::string MakeTempName()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[kTempRandom];
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        // No entropy yet (early boot): the time and the process suffice, as
        // a taken name is only tried again.
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        std::uint64_t mix = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^
                            static_cast<std::uint64_t>(::getpid()) << 32 ^
                            static_cast<std::uint64_t>(now.tv_sec);
        for (unsigned char& byte : random) {
            mix = mix * 6364136223846793005u + 1442695040888963407u;
            byte = static_cast<unsigned char>(mix >> 56);
        }
    }
    std::string name(kTempPrefix);
    for (const unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
    return name;
}

// A closed descriptor keeps its first error: on some file systems close is
// where a failed write shows.
std::error_code CloseChecked(int& fd)
{
    if (fd < 0) return {};
    const int result = ::close(fd);
    fd = -1;
    return result != 0 && errno != EINTR ? SystemError(errno) : std::error_code();
}

void CloseQuietly(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::error_code WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written > 0) {
            data.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            return SystemError(written < 0 ? errno : ENOSPC);
        }
    }
    return {};
}

// fsync, where the thing synced can be: a pipe or a terminal says EINVAL.
std::error_code Sync(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        if (errno == EINVAL || errno == EROFS) return {};
        return SystemError(errno);
    }
    return {};
}

// Errors with which open refuses O_TMPFILE where the file system (or an old
// kernel, which reads the flag as O_DIRECTORY) does not know it.
bool UnnamedRefused(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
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
    switch (target.kind) {
    case SaveTargetKind::Descriptor: {
        // Written through a copy of the descriptor, which shares its offset
        // and its O_APPEND: "-o /dev/stdout >> log" appends to the log.
        writer.m_method = SaveMethod::Descriptor;
        const int flags = ::fcntl(target.descriptor, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return SystemError(EBADF);
        writer.m_fd = ::fcntl(target.descriptor, F_DUPFD_CLOEXEC, 0);
        if (writer.m_fd < 0) return SystemError(errno);
        struct stat info {};
        writer.m_sync = ::fstat(writer.m_fd, &info) == 0 && S_ISREG(info.st_mode);
        break;
    }
    case SaveTargetKind::Device:
        // Renaming a file over a device would replace the device node.
        writer.m_method = SaveMethod::Device;
        writer.m_sync = false;
        writer.m_fd = ::open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (writer.m_fd < 0) return SystemError(errno);
        break;
    case SaveTargetKind::RegularFile:
        // A file the user may not write is not theirs to replace, though the
        // folder would let them: the new file would take it from its owner.
        if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return SystemError(errno);
        // Hard links must stay one file, which only writing it in place keeps.
        if (target.existing.st_nlink > 1) {
            error = writer.BeginInPlace(target.path);
            break;
        }
        writer.m_name = NameOf(target.path);
        error = writer.BeginFolder(FolderOf(target.path));
        if (!error) error = writer.BeginReplace(&target.existing, temporary);
        // A folder where no file can be made leaves the file itself; so does
        // a new file that could not take the old one's owner.
        if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
            writer.Close();
            writer = ResultsFileWriter();
            error = writer.BeginInPlace(target.path);
        }
        break;
    case SaveTargetKind::NewFile:
        writer.m_name = NameOf(target.path);
        error = writer.BeginFolder(FolderOf(target.path));
        if (!error) error = writer.BeginReplace(nullptr, temporary);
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
    writer.m_fd = fd;
    writer.m_ownsFd = false;
    writer.m_sync = false;
    return writer;
}

ResultsFileWriter::ResultsFileWriter(ResultsFileWriter&& other) noexcept
    : m_method(other.m_method),
      m_fd(std::exchange(other.m_fd, -1)),
      m_ownsFd(other.m_ownsFd),
      m_sync(other.m_sync),
      m_folder(std::exchange(other.m_folder, -1)),
      m_folderSyncable(other.m_folderSyncable),
      m_name(std::move(other.m_name)),
      m_targetExisted(other.m_targetExisted),
      m_tempName(std::move(other.m_tempName)),
      m_pendingSlot(std::exchange(other.m_pendingSlot, -1)),
      m_needsSize(other.m_needsSize),
      m_written(other.m_written),
      m_error(other.m_error),
      m_finished(std::exchange(other.m_finished, true))
{
    other.m_tempName.clear();
}

ResultsFileWriter& ResultsFileWriter::operator=(ResultsFileWriter&& other) noexcept
{
    if (this != &other) {
        Abort();
        m_method = other.m_method;
        m_fd = std::exchange(other.m_fd, -1);
        m_ownsFd = other.m_ownsFd;
        m_sync = other.m_sync;
        m_folder = std::exchange(other.m_folder, -1);
        m_folderSyncable = other.m_folderSyncable;
        m_name = std::move(other.m_name);
        m_targetExisted = other.m_targetExisted;
        m_tempName = std::move(other.m_tempName);
        other.m_tempName.clear();
        m_pendingSlot = std::exchange(other.m_pendingSlot, -1);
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

std::error_code ResultsFileWriter::BeginFolder(const std::string& folder)
{
    m_folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0 && errno == EACCES) {
        // A folder we may enter and write but not list: its entries can be
        // made, but it cannot be opened to be synced.
        m_folder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        m_folderSyncable = false;
    }
    return m_folder < 0 ? SystemError(errno) : std::error_code();
}

std::error_code ResultsFileWriter::BeginReplace(const struct stat* old, TemporaryFile temporary)
{
    m_method = SaveMethod::Replace;
    m_targetExisted = old != nullptr;
    if (temporary == TemporaryFile::Unnamed) {
        // 0666 less the umask, and the folder's default ACL, as for any new file.
        m_fd = ::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (m_fd < 0 && !UnnamedRefused(errno)) return SystemError(errno);
    }
    for (int attempt = 0; m_fd < 0; ++attempt) {
        if (attempt == kTempAttempts) return SystemError(EEXIST);
        m_tempName = MakeTempName();
        m_pendingSlot = GuardPendingFile(m_folder, m_tempName);
        m_fd = ::openat(m_folder, m_tempName.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC,
                        0666);
        if (m_fd >= 0) break;
        const int error = errno;
        m_tempName.clear();
        ReleasePendingFile(m_pendingSlot);
        if (error != EEXIST) return SystemError(error);
    }
    if (!old) return {};
    // The new file takes the old one's owner and group, or the save would
    // hand the file to whoever saved it: root may; others may only where
    // nothing changes, else the caller writes the old file in place.
    struct stat made {};
    if (::fstat(m_fd, &made) != 0) return SystemError(errno);
    if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
        ::fchown(m_fd, old->st_uid, old->st_gid) != 0) {
        return SystemError(errno);
    }
    // After fchown, which clears set-user-ID bits.
    if (::fchmod(m_fd, old->st_mode & 07777) != 0) return SystemError(errno);
    return {};
}

std::error_code ResultsFileWriter::BeginInPlace(const std::string& path)
{
    m_method = SaveMethod::InPlace;
    m_needsSize = true;
    m_fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) return SystemError(errno);
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) return SystemError(errno);
    // Changed under us into something that is not a file.
    if (!S_ISREG(info.st_mode)) return SystemError(EINVAL);
    return {};
}

std::error_code ResultsFileWriter::Reserve(std::uint64_t size)
{
    if (m_error) return m_error;
    if (m_method != SaveMethod::InPlace || !m_needsSize) return {};
    m_needsSize = false;
    // fallocate that keeps the size is not held to the file-size limit; the
    // writes would be, part-way through the old file.
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
        m_error = SystemError(EFBIG);
        return m_error;
    }
    if (size == 0) return {};
    // Keeping the size, a refused reservation changes nothing the file holds.
    while (::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0) {
        if (errno == EINTR) continue;
        // A file system that cannot reserve (or a size it cannot describe)
        // is written without: a full disk is then found part-way.
        if (errno == EOPNOTSUPP || errno == ENOSYS) break;
        m_error = SystemError(errno);
        return m_error;
    }
    return {};
}

std::error_code ResultsFileWriter::Write(std::string_view bytes)
{
    if (m_error) return m_error;
    if (m_finished || m_fd < 0 || m_needsSize) return SystemError(EINVAL);
    m_error = WriteAll(m_fd, bytes);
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
        case SaveMethod::Replace: error = CommitReplace(); break;
        case SaveMethod::InPlace:
            // What is left of a longer old file goes; the data reach the disk.
            if (::ftruncate(m_fd, static_cast<off_t>(m_written)) != 0) error = SystemError(errno);
            if (!error) error = Sync(m_fd);
            if (!error) error = CloseChecked(m_fd);
            break;
        case SaveMethod::Device:
        case SaveMethod::Descriptor:
            if (m_sync) error = Sync(m_fd);
            if (m_ownsFd) {
                const std::error_code closed = CloseChecked(m_fd);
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

std::error_code ResultsFileWriter::CommitReplace()
{
    // The data reach the disk before the name does: after a crash the name
    // holds the old file or the whole new one, never an empty one.
    if (const std::error_code error = Sync(m_fd)) return error;
    if (m_tempName.empty()) {
        if (const std::error_code error = NameUnnamedFile()) return error;
    } else {
        if (const std::error_code error = CloseChecked(m_fd)) return error;
    }
    if (!m_tempName.empty()) {
        if (::renameat(m_folder, m_tempName.c_str(), m_folder, m_name.c_str()) != 0)
            return SystemError(errno);
        m_tempName.clear();
        ReleasePendingFile(m_pendingSlot);
    }
    // The new name itself reaches the disk with the folder.
    return m_folderSyncable ? Sync(m_folder) : std::error_code();
}

std::error_code ResultsFileWriter::NameUnnamedFile()
{
    // An unnamed file lives only while a descriptor holds it: a path-only
    // one keeps it, so that the written one's close is checked before the
    // file gets a name.
    int held = ::open(("/proc/self/fd/" + std::to_string(m_fd)).c_str(), O_PATH | O_CLOEXEC);
    if (held >= 0) {
        if (const std::error_code error = CloseChecked(m_fd)) {
            CloseQuietly(held);
            return error;
        }
        m_fd = held;
    }
    const std::string linkFrom = "/proc/self/fd/" + std::to_string(m_fd);
    const auto link = [&](const std::string& name) {
        if (held >= 0) return ::linkat(AT_FDCWD, linkFrom.c_str(), m_folder, name.c_str(), AT_SYMLINK_FOLLOW);
        // Without /proc; allowed only to the privileged.
        return ::linkat(m_fd, "", m_folder, name.c_str(), AT_EMPTY_PATH);
    };
    // Where no file had the name, the new one takes it at once. linkat never
    // replaces a file (EEXIST): one that appeared meanwhile is replaced by
    // the rename, as an old one is.
    if (!m_targetExisted) {
        if (link(m_name) == 0) return CloseChecked(m_fd);
        if (errno != EEXIST) return SystemError(errno);
    }
    for (int attempt = 0;; ++attempt) {
        if (attempt == kTempAttempts) return SystemError(EEXIST);
        m_tempName = MakeTempName();
        m_pendingSlot = GuardPendingFile(m_folder, m_tempName);
        if (link(m_tempName) == 0) break;
        const int error = errno;
        m_tempName.clear();
        ReleasePendingFile(m_pendingSlot);
        if (error != EEXIST) return SystemError(error);
    }
    return CloseChecked(m_fd);
}

void ResultsFileWriter::Abort()
{
    if (m_finished) return;
    m_finished = true;
    Close();
}

void ResultsFileWriter::Close()
{
    if (!m_tempName.empty() && m_folder >= 0) ::unlinkat(m_folder, m_tempName.c_str(), 0);
    m_tempName.clear();
    ReleasePendingFile(m_pendingSlot);
    if (m_ownsFd) CloseQuietly(m_fd);
    m_fd = -1;
    CloseQuietly(m_folder);
}

void RemovePendingSaveFiles() noexcept
{
    for (PendingFile& file : pendingFiles) {
        if (file.state.load(std::memory_order_acquire) == 2) ::unlinkat(file.folder.load(), file.name, 0);
    }
}

}  // namespace quarnel
