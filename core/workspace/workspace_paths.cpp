// Workspace paths: conversions through char8_t, and the relative form.
#include "core/workspace/workspace_paths.h"

#include <system_error>

namespace quarnel {

std::filesystem::path FsPath(const std::string& path)
{
    // Converting through std::u8string makes every system take the bytes as UTF-8.
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string Utf8Path(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string AbsolutePath(const std::string& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(FsPath(path), error);
    // If making the path absolute fails, it is kept as given and only normalized.
    if (error) absolute = FsPath(path);
    return Utf8Path(absolute.lexically_normal());
}

std::string StoredPath(const std::string& path, const std::string& folder)
{
    const std::filesystem::path relative =
        FsPath(AbsolutePath(path)).lexically_relative(FsPath(AbsolutePath(folder)));
    // For example, folder /w and path /w/snaps/a.bin give "snaps/a.bin". /x/a.bin begins with ".."
    // and is returned as given, as is a path on another drive, whose relative form is empty.
    if (relative.empty() || *relative.begin() == "..") return path;
    const std::u8string text = relative.generic_u8string();
    return std::string(text.begin(), text.end());
}

std::optional<std::string> ResolvedPath(const std::string& stored, const std::string& folder)
{
    if (stored.empty()) return std::nullopt;
    const std::filesystem::path given = FsPath(stored);
    if (given.is_absolute()) return Utf8Path(given.lexically_normal());
    // A drive or root without the other ("C:x", "\x") is no path below the folder.
    if (given.has_root_name() || given.has_root_directory()) return std::nullopt;
    const std::filesystem::path normal = given.lexically_normal();
    // For example, "a/../.." normalizes to ".." and "a/.." to ".", and both are refused. "a/./b"
    // becomes "a/b" under the folder.
    if (normal.empty() || *normal.begin() == ".." || normal == ".") return std::nullopt;
    return Utf8Path((FsPath(AbsolutePath(folder)) / normal).lexically_normal());
}

}  // namespace quarnel
