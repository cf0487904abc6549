// Names of the copies, tables and backups beside a file.
#include "core/edit/copy_names.h"

#include <filesystem>
#include <system_error>

#include "core/io/save_target.h"

namespace quarnel {
namespace {

// Enough for any folder a person keeps; a bound, so that a file system that
// says every name is taken cannot keep the search going for ever.
constexpr std::size_t kBackupNumbers = 100000;

}  // namespace

std::string NameBeside(const std::string& path, std::string_view suffix)
{
    const std::string name = NameOf(path);
    const std::string folder = path.substr(0, path.size() - name.size());
    const std::size_t dot = name.find_last_of('.');
    const std::size_t stemEnd = dot == std::string::npos || dot == 0 ? name.size() : dot;
    return folder + name.substr(0, stemEnd) + std::string(suffix) + name.substr(stemEnd);
}

std::string SplitCopyName(const std::string& out, std::size_t part)
{
    return out + "." + std::to_string(part);
}

std::string ProbeTableName(const std::string& out)
{
    return out + ".probe.csv";
}

std::optional<std::string> FreeBackupName(const std::string& path,
                                          const std::function<bool(const std::string&)>& taken)
{
    const std::string first = path + ".bak";
    if (!taken(first)) return first;
    for (std::size_t number = 1; number <= kBackupNumbers; ++number) {
        std::string name = first + "." + std::to_string(number);
        if (!taken(name)) return name;
    }
    return std::nullopt;
}

std::optional<std::string> FreeBackupName(const std::string& path)
{
    return FreeBackupName(path, [](const std::string& name) {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::symlink_status(name, error);
        // A name that cannot be looked at (a folder that cannot be searched)
        // is taken as free: making the file there then fails with the reason.
        return status.type() != std::filesystem::file_type::not_found &&
               status.type() != std::filesystem::file_type::none;
    });
}

}  // namespace quarnel
