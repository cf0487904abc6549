// The platform layer on Linux (POSIX and the few Linux calls that make saves
// and sparse files cheap: O_TMPFILE, fallocate, SEEK_DATA).
#include <fcntl.h>
#include <langinfo.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/io/platform.h"

namespace quarnel::platform {
namespace {

std::error_code SystemError(int error)
{
    return {error, std::generic_category()};
}

int Fd(const File& file)
{
    return static_cast<int>(file.Get());
}

FileStatus StatusOf(const struct stat& info)
{
    FileStatus status;
    if (S_ISREG(info.st_mode)) {
        status.kind = FileKind::Regular;
    } else if (S_ISDIR(info.st_mode)) {
        status.kind = FileKind::Directory;
    } else if (S_ISLNK(info.st_mode)) {
        status.kind = FileKind::Link;
    } else {
        status.kind = FileKind::Device;
    }
    status.size = static_cast<std::uint64_t>(info.st_size);
    status.links = static_cast<std::uint64_t>(info.st_nlink);
    status.device = static_cast<std::uint64_t>(info.st_dev);
    status.index = static_cast<std::uint64_t>(info.st_ino);
    status.owner = info.st_uid;
    status.group = info.st_gid;
    status.mode = info.st_mode & 07777;
    status.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return status;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// ---- The named new files of saves in progress, for RemovePendingFiles. A
// signal handler can reach nothing but state at namespace scope, and may use
// only lock-free atomics: so a few fixed slots, each a folder descriptor and
// a name. A slot is claimed (1), filled, then published (2); the handler
// reads only published slots. A save that finds no free slot goes on
// unguarded.

// A new file's short name: its length does not depend on the target's, so a
// target named near the 255-byte limit can still be replaced.
constexpr std::string_view kTempPrefix = ".quarnel-";
constexpr std::size_t kTempRandom = 10;
constexpr std::size_t kTempNameSize = kTempPrefix.size() + kTempRandom;
// Attempts at a name nobody holds before giving up with EEXIST.
constexpr int kTempAttempts = 100;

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
    RandomBytes(random, sizeof random);
    std::string name(kTempPrefix);
    for (const unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
    return name;
}

// Errors with which open refuses O_TMPFILE where the file system (or an old
// kernel, which reads the flag as O_DIRECTORY) does not know it.
bool UnnamedRefused(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}  // namespace

// ---- File

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        CloseQuietly();
        m_native = other.Release();
    }
    return *this;
}

File::Native File::Release()
{
    return std::exchange(m_native, kNone);
}

std::error_code File::Close()
{
    if (!IsOpen()) return {};
    const int result = ::close(static_cast<int>(Release()));
    return result != 0 && errno != EINTR ? SystemError(errno) : std::error_code();
}

void File::CloseQuietly()
{
    if (IsOpen()) ::close(static_cast<int>(Release()));
}

File::Native StandardStream(int fd)
{
    return fd;
}

// ---- Status and names

std::error_code LinkStatus(const std::string& path, FileStatus& status)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return SystemError(errno);
    status = StatusOf(info);
    return {};
}

std::error_code Status(const File& file, FileStatus& status)
{
    struct stat info {};
    if (::fstat(Fd(file), &info) != 0) return SystemError(errno);
    status = StatusOf(info);
    return {};
}

std::error_code ReadLink(const std::string& path, std::string& target)
{
    char named[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), named, sizeof named);
    if (length < 0) return SystemError(errno);
    if (length == 0) return SystemError(ENOENT);
    if (static_cast<std::size_t>(length) == sizeof named) return SystemError(ENAMETOOLONG);
    target.assign(named, static_cast<std::size_t>(length));
    return {};
}

// Its folder is this process's (or this thread's) descriptor folder and its
// name a number. /dev/fd/3 is the same folder through a link, and
// /dev/stdout a link to /proc/self/fd/1, which a walk of links reaches one
// link later.
std::optional<int> DescriptorNamed(const std::string& path)
{
    const std::string name = NameOf(path);
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    struct stat folder {};
    if (::stat(FolderOf(path).c_str(), &folder) != 0) return std::nullopt;
    for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
        struct stat descriptors {};
        if (::stat(own, &descriptors) == 0 && SameFile(folder, descriptors)) return std::stoi(name);
    }
    return std::nullopt;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsAbsolute(std::string_view path)
{
    return path.starts_with('/');
}

// ---- Reading

std::error_code OpenForReading(const std::string& path, File& file)
{
    // O_NONBLOCK keeps a FIFO with no writer from blocking the open; a regular
    // file reads the same with or without it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return SystemError(errno);
    file = File(fd);
    return {};
}

std::size_t ReadAt(const File& file, std::uint64_t offset, void* buffer, std::size_t size,
                   std::error_code& error)
{
    error.clear();
    for (;;) {
        const ssize_t got = ::pread(Fd(file), buffer, size, static_cast<off_t>(offset));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) {
            error = SystemError(errno);
            return 0;
        }
    }
}

bool IsMadeUpAsRead(const File& file)
{
    struct statfs system {};
    return ::fstatfs(Fd(file), &system) == 0 &&
           (system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC);
}

std::optional<std::uint64_t> DataFrom(const File& file, std::uint64_t offset)
{
    const off_t data = ::lseek(Fd(file), static_cast<off_t>(offset), SEEK_DATA);
    if (data >= 0) return static_cast<std::uint64_t>(data);
    if (errno != ENXIO) return std::nullopt;
    // No data after `offset`: a hole up to the end of the file, if the file
    // still reaches that far.
    struct stat info {};
    if (::fstat(Fd(file), &info) != 0) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    return size > offset ? std::optional(size) : std::nullopt;
}

std::optional<std::uint64_t> HoleFrom(const File& file, std::uint64_t offset)
{
    const off_t hole = ::lseek(Fd(file), static_cast<off_t>(offset), SEEK_HOLE);
    return hole >= 0 ? std::optional(static_cast<std::uint64_t>(hole)) : std::nullopt;
}

// ---- Writing

std::error_code WriteAll(const File& file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(Fd(file), bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            return SystemError(written < 0 ? errno : ENOSPC);
        }
    }
    return {};
}

std::error_code WriteAllAt(const File& file, std::uint64_t offset, const void* bytes, std::size_t size)
{
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    while (size > 0) {
        const ssize_t written = ::pwrite(Fd(file), data, size, static_cast<off_t>(offset));
        if (written > 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
            offset += static_cast<std::uint64_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            return SystemError(written < 0 ? errno : ENOSPC);
        }
    }
    return {};
}

// fsync, where the thing synced can be: a pipe or a terminal says EINVAL.
std::error_code Sync(const File& file)
{
    while (::fsync(Fd(file)) != 0) {
        if (errno == EINTR) continue;
        if (errno == EINVAL || errno == EROFS) return {};
        return SystemError(errno);
    }
    return {};
}

std::error_code SetSize(const File& file, std::uint64_t size)
{
    return ::ftruncate(Fd(file), static_cast<off_t>(size)) != 0 ? SystemError(errno) : std::error_code();
}

std::error_code Reserve(const File& file, std::uint64_t size)
{
    // fallocate that keeps the size is not held to the file-size limit; the
    // writes would be, part-way through the old file.
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        return SystemError(EFBIG);
    if (size == 0) return {};
    // Keeping the size, a refused reservation changes nothing the file holds.
    while (::fallocate(Fd(file), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0) {
        if (errno == EINTR) continue;
        // A file system that cannot reserve (or a size it cannot describe)
        // is written without: a full disk is then found part-way.
        if (errno == EOPNOTSUPP || errno == ENOSYS) break;
        return SystemError(errno);
    }
    return {};
}

std::error_code MayWrite(const std::string& path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 ? SystemError(errno)
                                                                      : std::error_code();
}

std::error_code OpenForWriting(const std::string& path, File& file)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return SystemError(errno);
    file = File(fd);
    return {};
}

std::error_code DuplicateForWriting(int fd, File& file, bool& regular)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return SystemError(EBADF);
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return SystemError(errno);
    file = File(copy);
    struct stat info {};
    regular = ::fstat(copy, &info) == 0 && S_ISREG(info.st_mode);
    return {};
}

// ---- Replacement

Replacement::Replacement(Replacement&& other) noexcept
    : m_file(std::move(other.m_file)),
      m_folder(std::move(other.m_folder)),
      m_folderSyncable(other.m_folderSyncable),
      m_folderPath(std::move(other.m_folderPath)),
      m_name(std::move(other.m_name)),
      m_tempName(std::exchange(other.m_tempName, {})),
      m_targetExisted(other.m_targetExisted),
      m_pendingSlot(std::exchange(other.m_pendingSlot, -1))
{}

Replacement& Replacement::operator=(Replacement&& other) noexcept
{
    if (this != &other) {
        Discard();
        m_file = std::move(other.m_file);
        m_folder = std::move(other.m_folder);
        m_folderSyncable = other.m_folderSyncable;
        m_folderPath = std::move(other.m_folderPath);
        m_name = std::move(other.m_name);
        m_tempName = std::exchange(other.m_tempName, {});
        m_targetExisted = other.m_targetExisted;
        m_pendingSlot = std::exchange(other.m_pendingSlot, -1);
    }
    return *this;
}

std::error_code Replacement::Begin(const std::string& folder, const std::string& name, const FileStatus* old,
                                   bool unnamed)
{
    m_folderPath = folder;
    m_name = name;
    m_targetExisted = old != nullptr;
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0 && errno == EACCES) {
        // A folder we may enter and write but not list: its entries can be
        // made, but it cannot be opened to be synced.
        folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        m_folderSyncable = false;
    }
    if (folderFd < 0) return SystemError(errno);
    m_folder = File(folderFd);

    int fd = -1;
    if (unnamed) {
        // 0666 less the umask, and the folder's default ACL, as for any new file.
        fd = ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && !UnnamedRefused(errno)) return SystemError(errno);
    }
    for (int attempt = 0; fd < 0; ++attempt) {
        if (attempt == kTempAttempts) return SystemError(EEXIST);
        m_tempName = MakeTempName();
        m_pendingSlot = GuardPendingFile(folderFd, m_tempName);
        fd = ::openat(folderFd, m_tempName.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC,
                      0666);
        if (fd >= 0) break;
        const int error = errno;
        m_tempName.clear();
        ReleasePendingFile(m_pendingSlot);
        if (error != EEXIST) return SystemError(error);
    }
    m_file = File(fd);
    if (!old) return {};
    // The new file takes the old one's owner and group, or the save would
    // hand the file to whoever saved it: root may; others may only where
    // nothing changes, else the caller writes the old file in place.
    struct stat made {};
    if (::fstat(fd, &made) != 0) return SystemError(errno);
    if ((made.st_uid != old->owner || made.st_gid != old->group) && ::fchown(fd, old->owner, old->group) != 0)
        return SystemError(errno);
    // After fchown, which clears set-user-ID bits.
    if (::fchmod(fd, old->mode & 07777) != 0) return SystemError(errno);
    return {};
}

std::error_code Replacement::PutInPlace()
{
    // The data reach the disk before the name does: after a crash the name
    // holds the old file or the whole new one, never an empty one.
    if (const std::error_code error = Sync(m_file)) return error;
    if (m_tempName.empty()) {
        if (const std::error_code error = NameUnnamedFile()) return error;
    } else {
        if (const std::error_code error = m_file.Close()) return error;
    }
    const int folder = Fd(m_folder);
    if (!m_tempName.empty()) {
        if (::renameat(folder, m_tempName.c_str(), folder, m_name.c_str()) != 0) return SystemError(errno);
        m_tempName.clear();
        ReleasePendingFile(m_pendingSlot);
    }
    // The new name itself reaches the disk with the folder.
    return m_folderSyncable ? Sync(m_folder) : std::error_code();
}

std::error_code Replacement::NameUnnamedFile()
{
    // An unnamed file lives only while a descriptor holds it: a path-only
    // one keeps it, so that the written one's close is checked before the
    // file gets a name.
    const int written = Fd(m_file);
    const int held = ::open(("/proc/self/fd/" + std::to_string(written)).c_str(), O_PATH | O_CLOEXEC);
    if (held >= 0) {
        if (const std::error_code error = m_file.Close()) {
            ::close(held);
            return error;
        }
        m_file = File(held);
    }
    const int fd = Fd(m_file);
    const int folder = Fd(m_folder);
    const std::string linkFrom = "/proc/self/fd/" + std::to_string(fd);
    const auto link = [&](const std::string& name) {
        if (held >= 0) return ::linkat(AT_FDCWD, linkFrom.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW);
        // Without /proc; allowed only to the privileged.
        return ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH);
    };
    // Where no file had the name, the new one takes it at once. linkat never
    // replaces a file (EEXIST): one that appeared meanwhile is replaced by
    // the rename, as an old one is.
    if (!m_targetExisted) {
        if (link(m_name) == 0) return m_file.Close();
        if (errno != EEXIST) return SystemError(errno);
    }
    for (int attempt = 0;; ++attempt) {
        if (attempt == kTempAttempts) return SystemError(EEXIST);
        m_tempName = MakeTempName();
        m_pendingSlot = GuardPendingFile(folder, m_tempName);
        if (link(m_tempName) == 0) break;
        const int error = errno;
        m_tempName.clear();
        ReleasePendingFile(m_pendingSlot);
        if (error != EEXIST) return SystemError(error);
    }
    return m_file.Close();
}

void Replacement::Discard()
{
    if (!m_tempName.empty() && m_folder.IsOpen()) ::unlinkat(Fd(m_folder), m_tempName.c_str(), 0);
    m_tempName.clear();
    ReleasePendingFile(m_pendingSlot);
    m_file.CloseQuietly();
    m_folder.CloseQuietly();
}

void RemovePendingFiles() noexcept
{
    for (PendingFile& file : pendingFiles) {
        if (file.state.load(std::memory_order_acquire) == 2) ::unlinkat(file.folder.load(), file.name, 0);
    }
}

std::error_code OpenSpillFile(File& file)
{
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string folder = tmpdir && *tmpdir ? tmpdir : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string name = folder + "/quarnel-report-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return SystemError(errno);
        ::unlink(name.c_str());
    }
    file = File(fd);
    return {};
}

// ---- Copies

namespace {

// Copies what is left of `in` to `out` with copy_file_range, falling back to
// reads and writes where the kernel or the file systems refuse it.
std::error_code CopyData(int in, int out)
{
    bool ranges = true;
    char buffer[1 << 16];
    for (;;) {
        if (ranges) {
            const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
            if (copied > 0) continue;
            if (copied == 0) return {};
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM)
                return SystemError(errno);
            ranges = false;
        }
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0) return {};
        if (got < 0) {
            if (errno == EINTR) continue;
            return SystemError(errno);
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return SystemError(errno);
            }
            done += put;
        }
    }
}

}  // namespace

std::error_code CopyFileCheaply(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (in < 0) return SystemError(errno);
    const File input(in);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (out < 0) return SystemError(errno);
    File output(out);
    // A clone shares the blocks until either file changes: no data moves.
    std::error_code error = ::ioctl(out, FICLONE, in) == 0 ? std::error_code() : CopyData(in, out);
    if (!error) error = output.Close();
    if (error) {
        output.CloseQuietly();
        ::unlink(to.c_str());
    }
    return error;
}

// ---- Memory, time, randomness

std::optional<std::uint64_t> PhysicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return std::nullopt;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

void* AllocateAligned(std::size_t size, std::size_t alignment, bool hugePages)
{
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment;
    void* memory = std::aligned_alloc(alignment, rounded);
#ifdef MADV_HUGEPAGE
    // Only advice: without huge pages the buffer works the same, more slowly.
    if (memory && hugePages) ::madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    return memory;
}

void FreeAligned(void* memory)
{
    std::free(memory);
}

std::tm LocalTime(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

void WaitWhileEqual(const std::atomic<std::uint32_t>& value, std::uint32_t old)
{
    value.wait(old, std::memory_order_acquire);
}

void WakeOne(std::atomic<std::uint32_t>& value)
{
    value.notify_one();
}

void WakeAll(std::atomic<std::uint32_t>& value)
{
    value.notify_all();
}

void RandomBytes(unsigned char* bytes, std::size_t size)
{
    if (::getrandom(bytes, size, GRND_NONBLOCK) == static_cast<ssize_t>(size)) return;
    // No entropy yet (early boot): the time and the process suffice for
    // names, as a taken name is only tried again.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t mix = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^
                        static_cast<std::uint64_t>(::getpid()) << 32 ^ static_cast<std::uint64_t>(now.tv_sec);
    for (std::size_t i = 0; i < size; ++i) {
        mix = mix * 6364136223846793005u + 1442695040888963407u;
        bytes[i] = static_cast<unsigned char>(mix >> 56);
    }
}

// ---- The program's surroundings

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void UseBinaryStandardStreams() {}

bool IsTerminal(int fd)
{
    return ::isatty(fd) != 0;
}

bool TerminalIsCp932()
{
    const std::string_view codeset = nl_langinfo(CODESET);
    return codeset == "CP932" || codeset == "SHIFT_JIS" || codeset == "SJIS";
}

std::string PathForTerminal(std::string_view path)
{
    return std::string(path);
}

void WriteToStream(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno != EINTR) {
            return;
        }
    }
}

std::string ErrorText(std::error_code error)
{
    return error.message();
}

namespace {

void (*g_onStop)(int) = nullptr;

void OnSignal(int signal)
{
    if (g_onStop) g_onStop(signal);
}

}  // namespace

void CatchStops(void (*onStop)(int signal))
{
    g_onStop = onStop;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // no SA_RESTART: a blocked write returns
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace quarnel::platform
