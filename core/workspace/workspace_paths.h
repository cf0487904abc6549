// Paths of a workspace: UTF-8 strings to std::filesystem paths and back on
// both systems, and a snapshot's path written relative to the workspace
// file's folder where it lies below it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quarnel {

// The path the UTF-8 `path` names (std::filesystem reads a narrow string in
// the ANSI code page on Windows, so every conversion goes through here).
[[nodiscard]] std::filesystem::path FsPath(const std::string& path);
[[nodiscard]] std::string Utf8Path(const std::filesystem::path& path);

// `path` made absolute from the working folder, with "." and ".." taken out.
[[nodiscard]] std::string AbsolutePath(const std::string& path);

// How `path` is written in a workspace whose file's folder is `folder`
// (both absolute): relative with '/' when below `folder`, else as it is.
[[nodiscard]] std::string StoredPath(const std::string& path, const std::string& folder);
// The path a workspace in `folder` means by `stored`: an absolute one as it
// is, a relative one taken from `folder`; none when a relative one leads
// out of `folder` (through "..") or is empty.
[[nodiscard]] std::optional<std::string> ResolvedPath(const std::string& stored, const std::string& folder);

}  // namespace quarnel
