// The platform layer on Windows: wide-character calls on UTF-8 paths, handles
// opened to share everything, the safe save through a file deleted on close
// until it takes the target's name, and errors told in glibc's words.
#include <windows.h>

// These need windows.h before them.
#include <bcrypt.h>
#include <shellapi.h>
#include <winioctl.h>

#include <fcntl.h>
#include <io.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "core/base/cp932.h"
#include "core/io/platform.h"

namespace quarnel::platform {
namespace {

std::error_code SystemError(int error)
{
    return {error, std::generic_category()};
}

// The error number closest to a Windows error, for messages and for the
// callers' tests of std::errc.
int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_DELETE_PENDING: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILE_TOO_LARGE: return EFBIG;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED: return EOPNOTSUPP;
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK: return EINVAL;
    case ERROR_OPERATION_ABORTED: return EINTR;
    default: return EIO;
    }
}

std::error_code LastError()
{
    return SystemError(ErrnoOf(::GetLastError()));
}

HANDLE Handle(const File& file)
{
    return reinterpret_cast<HANDLE>(file.Get());
}

std::wstring Wide(std::string_view utf8)
{
    if (utf8.empty()) return {};
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string Utf8(std::wstring_view wide)
{
    if (wide.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                          nullptr);
    return utf8;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The length of the part of `path` that names a drive or a share: "C:",
// "\\server\share", or nothing.
std::size_t RootLength(std::string_view path)
{
    if (path.size() >= 2 && path[1] == ':') return 2;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        std::size_t end = path.find_first_of("/\\", 2);
        if (end != std::string_view::npos) end = path.find_first_of("/\\", end + 1);
        return end == std::string_view::npos ? path.size() : end;
    }
    return 0;
}

FileStatus StatusOf(HANDLE handle)
{
    FileStatus status;
    BY_HANDLE_FILE_INFORMATION info{};
    switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK:
        if (!::GetFileInformationByHandle(handle, &info)) break;
        if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            status.kind = FileKind::Directory;
        } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            status.kind = FileKind::Link;
        } else {
            status.kind = FileKind::Regular;
        }
        status.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
        status.links = info.nNumberOfLinks;
        status.device = info.dwVolumeSerialNumber;
        status.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
        status.mode = info.dwFileAttributes & FILE_ATTRIBUTE_READONLY ? 0444 : 0666;
        {
            // 100-nanosecond steps since 1601.
            constexpr std::int64_t kFrom1601 = 116444736000000000;
            const std::int64_t ticks =
                static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                          info.ftLastWriteTime.dwLowDateTime);
            status.modified = (ticks - kFrom1601) * 100;
        }
        return status;
    default: break;
    }
    status.kind = FileKind::Device;
    return status;
}

// The short hidden name of a save's new file, as on POSIX.
std::string MakeTempName()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[10];
    RandomBytes(random, sizeof random);
    std::string name = ".quarnel-";
    for (const unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
    return name;
}
constexpr int kTempAttempts = 100;

// Marks (or unmarks) an open file to be deleted when its last handle closes:
// a process that ends any way at all, killed too, then leaves nothing.
bool DeleteOnClose(HANDLE handle, bool remove)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Gives the open file `handle` the name `target`, replacing a file there, as
// MoveFileExW(MOVEFILE_REPLACE_EXISTING) does, but through the handle, so the
// file is never without an owner in between.
bool RenameOpenFile(HANDLE handle, const std::wstring& target)
{
    const std::size_t size = sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(size, 0);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, target.data(), target.size() * sizeof(wchar_t));
    return ::SetFileInformationByHandle(handle, FileRenameInfo, rename, static_cast<DWORD>(size)) != 0;
}

// The full path of `path`, for a rename that names its target.
std::wstring FullPath(const std::wstring& path)
{
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    full.resize(length);
    return full;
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
    return ::CloseHandle(reinterpret_cast<HANDLE>(Release())) ? std::error_code() : LastError();
}

void File::CloseQuietly()
{
    if (IsOpen()) ::CloseHandle(reinterpret_cast<HANDLE>(Release()));
}

File::Native StandardStream(int fd)
{
    return static_cast<File::Native>(::_get_osfhandle(fd));
}

// ---- Status and names

std::error_code LinkStatus(const std::string& path, FileStatus& status)
{
    // Opening with no access reads the status of anything, a folder and a
    // device too, and of a link itself.
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    status = StatusOf(handle);
    ::CloseHandle(handle);
    // "missing\" names no file; the system reads it as the folder.
    if (status.kind != FileKind::Directory && !path.empty() && IsSeparator(path.back()))
        return SystemError(ENOTDIR);
    return {};
}

std::error_code Status(const File& file, FileStatus& status)
{
    status = StatusOf(Handle(file));
    return {};
}

// Windows follows links itself: the link leads to the final path of the file
// it names, which must exist.
std::error_code ReadLink(const std::string& path, std::string& target)
{
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    wchar_t buffer[32768];
    const DWORD length = ::GetFinalPathNameByHandleW(handle, buffer, std::size(buffer), FILE_NAME_NORMALIZED);
    ::CloseHandle(handle);
    if (length == 0 || length >= std::size(buffer)) return SystemError(ENAMETOOLONG);
    std::wstring_view named(buffer, length);
    if (named.starts_with(L"\\\\?\\UNC\\")) {
        target = "\\\\" + Utf8(named.substr(8));
    } else if (named.starts_with(L"\\\\?\\")) {
        target = Utf8(named.substr(4));
    } else {
        target = Utf8(named);
    }
    return {};
}

std::optional<int> DescriptorNamed(const std::string&)
{
    return std::nullopt;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t root = RootLength(path);
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos || slash < root) return root > 0 ? path.substr(0, root) : ".";
    return slash == root ? path.substr(0, root + 1) : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t start = slash == std::string::npos ? RootLength(path) : slash + 1;
    return path.substr(std::max(start, RootLength(path)));
}

bool IsAbsolute(std::string_view path)
{
    return (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) ||
           (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]));
}

// ---- Reading

std::error_code OpenForReading(const std::string& path, File& file)
{
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    file = File(reinterpret_cast<File::Native>(handle));
    return {};
}

std::size_t ReadAt(const File& file, std::uint64_t offset, void* buffer, std::size_t size,
                   std::error_code& error)
{
    error.clear();
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(Handle(file), buffer, want, &got, &at)) {
        const DWORD failure = ::GetLastError();
        if (failure == ERROR_HANDLE_EOF) return 0;
        error = SystemError(ErrnoOf(failure));
        return 0;
    }
    return got;
}

bool IsMadeUpAsRead(const File&)
{
    return false;
}

namespace {

// The allocated ranges of the file from `offset` on, merged where they
// touch: the first one, or none when the file system cannot tell. An empty
// range past the end when nothing is allocated after `offset`.
std::optional<std::pair<std::uint64_t, std::uint64_t>> AllocatedFrom(const File& file, std::uint64_t offset)
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(Handle(file), &size)) return std::nullopt;
    const auto end = static_cast<std::uint64_t>(size.QuadPart);
    if (offset >= end) return std::pair(end, end);
    FILE_ALLOCATED_RANGE_BUFFER query{};
    query.FileOffset.QuadPart = static_cast<LONGLONG>(offset);
    query.Length.QuadPart = static_cast<LONGLONG>(end - offset);
    FILE_ALLOCATED_RANGE_BUFFER ranges[64];
    DWORD bytes = 0;
    if (!::DeviceIoControl(Handle(file), FSCTL_QUERY_ALLOCATED_RANGES, &query, sizeof query, ranges,
                           sizeof ranges, &bytes, nullptr) &&
        ::GetLastError() != ERROR_MORE_DATA) {
        return std::nullopt;
    }
    const std::size_t count = bytes / sizeof ranges[0];
    if (count == 0) return std::pair(end, end);
    std::uint64_t from =
        std::max<std::uint64_t>(static_cast<std::uint64_t>(ranges[0].FileOffset.QuadPart), offset);
    std::uint64_t to = static_cast<std::uint64_t>(ranges[0].FileOffset.QuadPart + ranges[0].Length.QuadPart);
    for (std::size_t i = 1; i < count && static_cast<std::uint64_t>(ranges[i].FileOffset.QuadPart) <= to; ++i)
        to = std::max(to,
                      static_cast<std::uint64_t>(ranges[i].FileOffset.QuadPart + ranges[i].Length.QuadPart));
    // A last range the buffer had no room for may continue this one.
    if (count == std::size(ranges) && to >= static_cast<std::uint64_t>(ranges[count - 1].FileOffset.QuadPart))
        to = std::max(to, from + 1);
    return std::pair(from, std::min(to, end));
}

}  // namespace

std::optional<std::uint64_t> DataFrom(const File& file, std::uint64_t offset)
{
    const auto range = AllocatedFrom(file, offset);
    if (!range) return std::nullopt;
    return range->first;
}

std::optional<std::uint64_t> HoleFrom(const File& file, std::uint64_t offset)
{
    const auto range = AllocatedFrom(file, offset);
    if (!range) return std::nullopt;
    // Inside an allocated range the hole starts at its end; in a hole, here.
    return range->first <= offset ? range->second : offset;
}

// ---- Writing

std::error_code WriteAll(const File& file, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(Handle(file), bytes.data(), want, &written, nullptr)) return LastError();
        if (written == 0) return SystemError(ENOSPC);
        bytes.remove_prefix(written);
    }
    return {};
}

std::error_code WriteAllAt(const File& file, std::uint64_t offset, const void* bytes, std::size_t size)
{
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    while (size > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD written = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        if (!::WriteFile(Handle(file), data, want, &written, &at)) return LastError();
        if (written == 0) return SystemError(ENOSPC);
        data += written;
        size -= written;
        offset += written;
    }
    return {};
}

std::error_code Sync(const File& file)
{
    if (::GetFileType(Handle(file)) != FILE_TYPE_DISK) return {};
    return ::FlushFileBuffers(Handle(file)) ? std::error_code() : LastError();
}

std::error_code SetSize(const File& file, std::uint64_t size)
{
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFileInformationByHandle(Handle(file), FileEndOfFileInfo, &end, sizeof end) ? std::error_code()
                                                                                           : LastError();
}

std::error_code Reserve(const File& file, std::uint64_t size)
{
    if (size == 0) return {};
    // The allocation past the end of the file, which leaves its size and its
    // bytes as they are.
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    if (::SetFileInformationByHandle(Handle(file), FileAllocationInfo, &allocation, sizeof allocation))
        return {};
    const DWORD failure = ::GetLastError();
    if (failure == ERROR_DISK_FULL || failure == ERROR_HANDLE_DISK_FULL || failure == ERROR_FILE_TOO_LARGE)
        return SystemError(ErrnoOf(failure));
    // A file system that cannot reserve is written without.
    return {};
}

std::error_code MayWrite(const std::string& path)
{
    const std::wstring wide = Wide(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
    if (attributes & FILE_ATTRIBUTE_READONLY) return SystemError(EACCES);
    // The file's own access rights: an open for writing changes nothing.
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    ::CloseHandle(handle);
    return {};
}

std::error_code OpenForWriting(const std::string& path, File& file)
{
    const HANDLE handle =
        ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    file = File(reinterpret_cast<File::Native>(handle));
    return {};
}

std::error_code DuplicateForWriting(int, File&, bool&)
{
    return SystemError(EBADF);  // Windows names no descriptors (DescriptorNamed)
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
                                   bool)
{
    m_folderPath = folder;
    m_name = name;
    m_targetExisted = old != nullptr;
    const std::string prefix =
        folder.empty() || IsSeparator(folder.back()) || folder.back() == ':' ? folder : folder + "\\";
    for (int attempt = 0;; ++attempt) {
        if (attempt == kTempAttempts) return SystemError(EEXIST);
        const std::string temp = MakeTempName();
        const HANDLE handle = ::CreateFileW(Wide(prefix + temp).c_str(), GENERIC_WRITE | DELETE,
                                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            m_file = File(reinterpret_cast<File::Native>(handle));
            m_tempName = prefix + temp;
            break;
        }
        const DWORD failure = ::GetLastError();
        if (failure != ERROR_FILE_EXISTS && failure != ERROR_ALREADY_EXISTS)
            return SystemError(ErrnoOf(failure));
    }
    // From here on the file goes with its handle, whatever ends the process.
    if (!DeleteOnClose(Handle(m_file), true)) {
        const std::error_code error = LastError();
        Discard();
        return error;
    }
    return {};
}

std::error_code Replacement::PutInPlace()
{
    const HANDLE handle = Handle(m_file);
    // The data reach the disk before the name does.
    if (!::FlushFileBuffers(handle)) return LastError();
    // The new file keeps the old one's attributes (but for being hidden,
    // which it was only while it had no name).
    FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
        const std::string target =
            (m_folderPath.empty() || IsSeparator(m_folderPath.back()) || m_folderPath.back() == ':'
                 ? m_folderPath
                 : m_folderPath + "\\") +
            m_name;
        const DWORD old =
            m_targetExisted ? ::GetFileAttributesW(Wide(target).c_str()) : INVALID_FILE_ATTRIBUTES;
        basic.FileAttributes =
            old != INVALID_FILE_ATTRIBUTES ? old & ~FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
        if (!DeleteOnClose(handle, false)) return LastError();
        if (!RenameOpenFile(handle, FullPath(Wide(target)))) {
            const std::error_code error = LastError();
            DeleteOnClose(handle, true);
            return error;
        }
    } else {
        return LastError();
    }
    m_tempName.clear();
    // As MOVEFILE_WRITE_THROUGH: the new name reaches the disk too.
    if (!::FlushFileBuffers(handle)) return LastError();
    return m_file.Close();
}

std::error_code Replacement::NameUnnamedFile()
{
    return {};
}

void Replacement::Discard()
{
    // The file was marked to go with its handle; a name left unmarked (the
    // rename failed after the mark was taken off) is removed by name.
    if (!m_tempName.empty() && m_file.IsOpen()) DeleteOnClose(Handle(m_file), true);
    m_file.CloseQuietly();
    m_tempName.clear();
}

void RemovePendingFiles() noexcept {}

std::error_code OpenSpillFile(File& file)
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(std::size(folder), folder);
    if (length == 0 || length > MAX_PATH) return LastError();
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        const std::wstring name =
            std::wstring(folder, length) + Wide("quarnel-report-" + MakeTempName().substr(9));
        const HANDLE handle = ::CreateFileW(
            name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            file = File(reinterpret_cast<File::Native>(handle));
            return {};
        }
        const DWORD failure = ::GetLastError();
        if (failure != ERROR_FILE_EXISTS && failure != ERROR_ALREADY_EXISTS)
            return SystemError(ErrnoOf(failure));
    }
    return SystemError(EEXIST);
}

// ---- Memory, time, randomness

std::optional<std::uint64_t> PhysicalMemory()
{
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    if (!::GlobalMemoryStatusEx(&memory)) return std::nullopt;
    return memory.ullTotalPhys;
}

void* AllocateAligned(std::size_t size, std::size_t alignment, bool)
{
    return ::_aligned_malloc(std::max<std::size_t>(size, 1), alignment);
}

void FreeAligned(void* memory)
{
    ::_aligned_free(memory);
}

std::tm LocalTime(std::time_t time)
{
    std::tm local{};
    ::localtime_s(&local, &time);
    return local;
}

void WaitWhileEqual(const std::atomic<std::uint32_t>& value, std::uint32_t old)
{
    // The atomic's object representation is its value: the address is what
    // WaitOnAddress compares and sleeps on.
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    if (value.load(std::memory_order_acquire) != old) return;
    ::WaitOnAddress(const_cast<std::atomic<std::uint32_t>*>(&value), &old, sizeof old, INFINITE);
}

void WakeOne(std::atomic<std::uint32_t>& value)
{
    ::WakeByAddressSingle(&value);
}

void WakeAll(std::atomic<std::uint32_t>& value)
{
    ::WakeByAddressAll(&value);
}

void RandomBytes(unsigned char* bytes, std::size_t size)
{
    if (BCRYPT_SUCCESS(
            ::BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return;
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    std::uint64_t mix = static_cast<std::uint64_t>(now.QuadPart) * 0x9E3779B97F4A7C15u ^
                        static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32;
    for (std::size_t i = 0; i < size; ++i) {
        mix = mix * 6364136223846793005u + 1442695040888963407u;
        bytes[i] = static_cast<unsigned char>(mix >> 56);
    }
}

// ---- Copies

std::error_code CopyFileCheaply(const std::string& from, const std::string& to)
{
    // CopyFileW takes the system's cheapest way (block cloning on ReFS) and
    // removes a partial copy when it fails.
    if (!::CopyFileW(Wide(from).c_str(), Wide(to).c_str(), TRUE)) return LastError();
    return {};
}

// ---- The program's surroundings

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

void UseBinaryStandardStreams()
{
    for (const int fd : {kStandardInput, kStandardOutput, kStandardError}) ::_setmode(fd, _O_BINARY);
}

bool IsTerminal(int fd)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(StandardStream(fd));
    DWORD mode = 0;
    if (::GetFileType(handle) != FILE_TYPE_CHAR || !::GetConsoleMode(handle, &mode)) return false;
    // The progress line's "\x1b[K" erases the rest of the line.
    if (fd == kStandardError) ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    return true;
}

bool TerminalIsCp932()
{
    // A console shows its output code page; a file or pipe gets what the
    // system's programs write, its ANSI code page.
    DWORD mode = 0;
    const HANDLE handle = reinterpret_cast<HANDLE>(StandardStream(kStandardError));
    const UINT codePage = ::GetConsoleMode(handle, &mode) ? ::GetConsoleOutputCP() : ::GetACP();
    return codePage == 932;
}

std::string PathForTerminal(std::string_view path)
{
    return TerminalIsCp932() ? Utf8ToCp932(path) : std::string(path);
}

void WriteToStream(int fd, std::string_view bytes)
{
    File stream(StandardStream(fd));
    std::ignore = WriteAll(stream, bytes);
    stream.Release();  // the stream stays open
}

std::string ErrorText(std::error_code error)
{
    if (error.category() != std::generic_category()) return error.message();
    // glibc's words, so that a message reads the same on both systems.
    switch (error.value()) {
    case ENOENT: return "No such file or directory";
    case EACCES: return "Permission denied";
    case EEXIST: return "File exists";
    case ENOTDIR: return "Not a directory";
    case EISDIR: return "Is a directory";
    case EINVAL: return "Invalid argument";
    case ENOSPC: return "No space left on device";
    case EFBIG: return "File too large";
    case ENAMETOOLONG: return "File name too long";
    case EROFS: return "Read-only file system";
    case ENOMEM: return "Cannot allocate memory";
    case ELOOP: return "Too many levels of symbolic links";
    case EXDEV: return "Invalid cross-device link";
    case ENOTEMPTY: return "Directory not empty";
    case EPIPE: return "Broken pipe";
    case EBADF: return "Bad file descriptor";
    case EOPNOTSUPP: return "Operation not supported";
    case EINTR: return "Interrupted system call";
    case EIO: return "Input/output error";
    case EPERM: return "Operation not permitted";
    case EBUSY: return "Device or resource busy";
    default: return error.message();
    }
}

namespace {

void (*g_onStop)(int) = nullptr;
std::atomic<bool> g_stopped{false};

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    int signal = 0;
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: signal = 2; break;  // SIGINT
    case CTRL_CLOSE_EVENT: signal = 1; break;  // SIGHUP
    default: signal = 15; break;               // SIGTERM: log-off, shut-down
    }
    // A second stop goes to the system's handler, which ends the program.
    if (g_stopped.exchange(true)) return FALSE;
    if (g_onStop) g_onStop(signal);
    return TRUE;
}

}  // namespace

void CatchStops(void (*onStop)(int signal))
{
    g_onStop = onStop;
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace quarnel::platform
