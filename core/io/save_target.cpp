// Following a save's path to the file it writes. Links are read here rather
// than left to the system: a dangling link must lead to the file to make, and
// /dev/stdout must lead to a descriptor, not to the file behind it.
#include "core/io/save_target.h"

#include <cerrno>
#include <optional>

namespace quarnel {
namespace {

// As many links as the kernel follows in one lookup before it says ELOOP.
constexpr int kMaxLinks = 40;

std::error_code SystemError(int error)
{
    return {error, std::generic_category()};
}

}  // namespace

std::variant<SaveTarget, std::error_code> FindSaveTarget(const std::string& path)
{
    if (path.empty()) return SystemError(ENOENT);
    std::string current = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        if (const std::optional<int> descriptor = platform::DescriptorNamed(current)) {
            return SaveTarget{.kind = SaveTargetKind::Descriptor, .path = current, .descriptor = *descriptor};
        }
        platform::FileStatus status;
        if (const std::error_code error = platform::LinkStatus(current, status)) {
            if (error != std::errc::no_such_file_or_directory) return error;
            // "missing/" names a folder, which a save cannot make.
            if (current.back() == '/') return SystemError(EISDIR);
            return SaveTarget{.kind = SaveTargetKind::NewFile, .path = current};
        }
        switch (status.kind) {
        case platform::FileKind::Directory: return SystemError(EISDIR);
        case platform::FileKind::Regular:
            return SaveTarget{.kind = SaveTargetKind::RegularFile, .path = current, .existing = status};
        case platform::FileKind::Device:
            return SaveTarget{.kind = SaveTargetKind::Device, .path = current, .existing = status};
        case platform::FileKind::Link: break;
        }
        std::string named;
        if (const std::error_code error = platform::ReadLink(current, named)) return error;
        // A relative link is read from the link's own folder.
        current = platform::IsAbsolute(named) ? named : FolderOf(current) + "/" + named;
    }
    return SystemError(ELOOP);
}

}  // namespace quarnel
