// Where Linux and Windows differ: each operation of the system the core and
// the companion need, named once here and written once per system
// (platform_posix.cpp, platform_windows.cpp). Nothing above this header
// includes a system header. Paths are UTF-8; errors are std::generic_category
// error numbers on both systems.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quarnel::platform {

// An open file, owned: a descriptor on POSIX, a HANDLE on Windows.
class File {
public:
    using Native = std::intptr_t;
    static constexpr Native kNone = -1;

    File() = default;
    explicit File(Native native) : m_native(native) {}
    ~File() { CloseQuietly(); }
    File(File&& other) noexcept : m_native(other.Release()) {}
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    [[nodiscard]] bool IsOpen() const { return m_native != kNone; }
    [[nodiscard]] Native Get() const { return m_native; }
    // Gives up ownership without closing.
    Native Release();
    // Closes, keeping the close's error: on some file systems that is where
    // a failed write shows.
    [[nodiscard]] std::error_code Close();
    void CloseQuietly();

private:
    Native m_native = kNone;
};

inline constexpr int kStandardInput = 0, kStandardOutput = 1, kStandardError = 2;

// One of the program's standard streams (0, 1, 2), not owned: release it
// before the File goes.
[[nodiscard]] File::Native StandardStream(int fd);

enum class FileKind {
    Regular,
    Directory,
    Link,    // a symbolic link, not followed
    Device,  // a device, FIFO or socket: anything with no size of its own
};

struct FileStatus {
    FileKind kind = FileKind::Regular;
    std::uint64_t size = 0;
    std::uint64_t links = 1;  // names of the file (hard links)
    // What tells two files apart: device and inode, volume and file index.
    std::uint64_t device = 0, index = 0;
    // POSIX: owner, group and permission bits (07777); Windows: 0, 0, and
    // 0444 for a read-only file, else 0666.
    std::uint32_t owner = 0, group = 0, mode = 0;
    // The last change of the file's data, in nanoseconds since 1970 (UTC),
    // as fine as the file system keeps it.
    std::int64_t modified = 0;
};

// The status of the file `path` names; of a link itself when it names one.
[[nodiscard]] std::error_code LinkStatus(const std::string& path, FileStatus& status);
[[nodiscard]] std::error_code Status(const File& file, FileStatus& status);
// What the link `path` names, as written in it (relative to the link's folder
// unless absolute).
[[nodiscard]] std::error_code ReadLink(const std::string& path, std::string& target);
// The descriptor a name such as /proc/self/fd/3 (or /dev/stdout, once its
// links are followed) stands for; none on Windows, which has no such names.
[[nodiscard]] std::optional<int> DescriptorNamed(const std::string& path);

// The folder part and the name part of `path`, as the system reads them:
// "a" is "." and "a"; "/a" is "/" and "a" (Windows also takes '\' and "C:").
[[nodiscard]] std::string FolderOf(const std::string& path);
[[nodiscard]] std::string NameOf(const std::string& path);
[[nodiscard]] bool IsAbsolute(std::string_view path);

// ---- Reading

// Opens `path` for reading, letting others read, write and delete it
// meanwhile; never waits (a FIFO with no writer opens at once). Any kind of
// file opens: the caller asks Status what it is.
[[nodiscard]] std::error_code OpenForReading(const std::string& path, File& file);
// Reads up to `size` bytes at `offset`: how many it read, 0 at the end of the
// file; `error` set when the read failed. Safe from several threads at once.
[[nodiscard]] std::size_t ReadAt(const File& file, std::uint64_t offset, void* buffer, std::size_t size,
                                 std::error_code& error);
// Whether the file's content is made up as it is read, so its size says
// nothing: a file of the Linux kernel's (/proc, /sys). Never on Windows.
[[nodiscard]] bool IsMadeUpAsRead(const File& file);
// The first allocated byte at or after `offset` (the end of the file when a
// hole runs to it), or none when the file system cannot tell.
[[nodiscard]] std::optional<std::uint64_t> DataFrom(const File& file, std::uint64_t offset);
// The first byte of a hole (or the end of the file) at or after `offset`, or
// none when the file system cannot tell.
[[nodiscard]] std::optional<std::uint64_t> HoleFrom(const File& file, std::uint64_t offset);

// ---- Writing

// Writes all of `bytes` where the file stands (or appends, as it was opened).
[[nodiscard]] std::error_code WriteAll(const File& file, std::string_view bytes);
[[nodiscard]] std::error_code WriteAllAt(const File& file, std::uint64_t offset, const void* bytes,
                                         std::size_t size);
// Brings the file's data to the disk; nothing for what cannot be synced (a
// pipe, a terminal, a device).
[[nodiscard]] std::error_code Sync(const File& file);
// Cuts or extends the file to `size` bytes.
[[nodiscard]] std::error_code SetSize(const File& file, std::uint64_t size);
// Reserves disk for `size` bytes without changing the file's size, so that a
// full disk (ENOSPC) or a file-size limit (EFBIG) is found before a byte is
// written. Where the file system cannot reserve, nothing, and no error.
[[nodiscard]] std::error_code Reserve(const File& file, std::uint64_t size);

// Whether this process may write the existing file `path` (EACCES when not:
// a read-only file, or one whose permissions refuse it).
[[nodiscard]] std::error_code MayWrite(const std::string& path);
// Opens an existing file (or device) to be written from its start, in place.
[[nodiscard]] std::error_code OpenForWriting(const std::string& path, File& file);
// A copy of the open descriptor `fd` that shares its offset (and its
// appending), for writing; EBADF when it is closed or open only to read.
// `regular` tells whether it is a regular file, which a save then syncs.
[[nodiscard]] std::error_code DuplicateForWriting(int fd, File& file, bool& regular);

// The new file of a save that replaces a name only once the file is whole:
// made in the target's folder, written, synced, then given the target's name
// in one step, so the name holds the old file or all of the new one. A
// process that ends before that (killed, even) leaves nothing beside the old
// file: POSIX makes the file without a name (O_TMPFILE) or, where the file
// system lacks that, under a short hidden name that RemovePendingFiles
// removes on a signal; Windows marks it to be deleted when its handle closes
// until the moment it takes the name.
class Replacement {
public:
    Replacement() = default;
    ~Replacement() { Discard(); }
    Replacement(Replacement&& other) noexcept;
    Replacement& operator=(Replacement&& other) noexcept;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Makes the new file for `name` in `folder`. `old` is the status of the
    // file it replaces, none for a new name: the new file takes its owner,
    // group and permissions (EPERM when it cannot take the owner; EACCES
    // where the folder takes no new file). `unnamed` asks for a file without
    // a name where the system has them; tests ask for the named kind.
    [[nodiscard]] std::error_code Begin(const std::string& folder, const std::string& name,
                                        const FileStatus* old, bool unnamed);
    [[nodiscard]] const File& Written() const { return m_file; }
    // Syncs the data, gives the file the target's name and syncs that name.
    [[nodiscard]] std::error_code PutInPlace();
    // Removes the new file, once; the old one stays as it was.
    void Discard();

private:
    [[nodiscard]] std::error_code NameUnnamedFile();

    File m_file;
    File m_folder;  // POSIX: the target's folder
    bool m_folderSyncable = true;
    std::string m_folderPath, m_name, m_tempName;
    bool m_targetExisted = false;
    int m_pendingSlot = -1;
};

// Removes the named new file of every Replacement in progress: for a signal
// handler to call before the process ends. Async-signal-safe.
void RemovePendingFiles() noexcept;

// A file for a report's records past its memory budget, read and written at
// offsets, that nothing outlives: in $TMPDIR (else /tmp) without a name, or
// the user's temporary folder deleted on close.
[[nodiscard]] std::error_code OpenSpillFile(File& file);

// Makes the new file `to` (EEXIST when there is one) with the bytes of
// `from`, the cheapest way the file system has: a clone of the data where it
// shares blocks (FICLONE), copy_file_range, else reads and writes; CopyFileW
// on Windows. A failed copy leaves no `to` behind.
[[nodiscard]] std::error_code CopyFileCheaply(const std::string& from, const std::string& to);

// ---- Memory, time, randomness

// The machine's memory in bytes, or none.
[[nodiscard]] std::optional<std::uint64_t> PhysicalMemory();
// `size` bytes aligned to `alignment` (a power of two), and advised to use
// huge pages when `hugePages`; null when there is no memory. Freed with
// FreeAligned.
[[nodiscard]] void* AllocateAligned(std::size_t size, std::size_t alignment, bool hugePages);
void FreeAligned(void* memory);
// `time` as local time.
[[nodiscard]] std::tm LocalTime(std::time_t time);
// `size` unpredictable bytes; from the time and the process when the system
// has no entropy yet.
void RandomBytes(unsigned char* bytes, std::size_t size);

// ---- Threads waiting on a counter
// WaitWhileEqual returns once `value` holds something other than `old` (or,
// rarely, sooner: callers check again); a thread that changed `value` wakes
// one waiter, or all, after the change. Linux: the futex under
// std::atomic::wait. Windows: WaitOnAddress, since std::atomic::wait there
// (libstdc++ 12, without a futex) checks the value before it locks and can
// miss a wake-up that falls between, and then waits for ever.
void WaitWhileEqual(const std::atomic<std::uint32_t>& value, std::uint32_t old);
void WakeOne(std::atomic<std::uint32_t>& value);
void WakeAll(std::atomic<std::uint32_t>& value);

// ---- The program's surroundings

// The command line as UTF-8, whatever the system handed to main.
[[nodiscard]] std::vector<std::string> ProgramArguments(int argc, char** argv);
// Standard input, output and error pass bytes as they are (Windows' text
// mode would turn "\n" into "\r\n").
void UseBinaryStandardStreams();
// Whether descriptor `fd` is a terminal (a console on Windows), and, for
// standard error, readies it for the progress line's escape sequences.
[[nodiscard]] bool IsTerminal(int fd);
// Whether the user's terminal reads CP932 (else UTF-8 is written to it).
[[nodiscard]] bool TerminalIsCp932();
// A path as ProgramArguments gave it, in the terminal's encoding: on POSIX
// its bytes as they are, which the terminal's locale already reads; on
// Windows the UTF-8 made CP932 where the terminal reads that.
[[nodiscard]] std::string PathForTerminal(std::string_view path);
// Writes `bytes` to standard stream `fd` as they are, unbuffered; what the
// stream refuses is lost, as with a message that cannot be shown.
void WriteToStream(int fd, std::string_view bytes);
// The words for `error`: the system's, as glibc words them on both systems,
// so messages read alike.
[[nodiscard]] std::string ErrorText(std::error_code error);

// The stops a user can ask of a running program: SIGINT, SIGTERM, SIGHUP on
// POSIX; Ctrl+C, Ctrl+Break and the console's closing on Windows, given the
// numbers of the POSIX signals they stand for (2, 2, 1). `onStop` runs once
// (in a signal handler, or on the console's thread) and must do only what a
// signal handler may; a second stop ends the program at once.
void CatchStops(void (*onStop)(int signal));

}  // namespace quarnel::platform
