// Following a save's path to the file it writes. Links are read here rather
// than left to the kernel: a dangling link must lead to the file to make, and
// /dev/stdout must lead to a descriptor, not to the file behind it.
#include "core/io/save_target.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string_view>

namespace quarnel {
namespace {

// As many links as the kernel follows in one lookup before it says ELOOP.
constexpr int kMaxLinks = 40;

std::error_code SystemError(int error)
{
    return {error, std::generic_category()};
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The descriptor a name like /proc/self/fd/3 stands for: its folder is this
// process's (or this thread's) descriptor folder and its name a number.
// /dev/fd/3 is the same folder through a link, and /dev/stdout a link to
// /proc/self/fd/1, which the walk below reaches one link later.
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

}  // namespace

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

std::variant<SaveTarget, std::error_code> FindSaveTarget(const std::string& path)
{
    if (path.empty()) return SystemError(ENOENT);
    std::string current = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        if (const std::optional<int> descriptor = DescriptorNamed(current)) {
            return SaveTarget{.kind = SaveTargetKind::Descriptor, .path = current, .descriptor = *descriptor};
        }
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            const int error = errno;
            if (error != ENOENT) return SystemError(error);
            // "missing/" names a folder, which a save cannot make.
            if (current.back() == '/') return SystemError(EISDIR);
            return SaveTarget{.kind = SaveTargetKind::NewFile, .path = current};
        }
        if (S_ISDIR(info.st_mode)) return SystemError(EISDIR);
        if (S_ISREG(info.st_mode)) {
            return SaveTarget{.kind = SaveTargetKind::RegularFile, .path = current, .existing = info};
        }
        if (!S_ISLNK(info.st_mode)) {
            return SaveTarget{.kind = SaveTargetKind::Device, .path = current, .existing = info};
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
        if (length < 0) return SystemError(errno);
        if (length == 0) return SystemError(ENOENT);
        if (static_cast<std::size_t>(length) == sizeof target) return SystemError(ENAMETOOLONG);
        const std::string_view named(target, static_cast<std::size_t>(length));
        // A relative link is read from the link's own folder.
        current = named.front() == '/' ? std::string(named) : FolderOf(current) + "/" + std::string(named);
    }
    return SystemError(ELOOP);
}

}  // namespace quarnel
