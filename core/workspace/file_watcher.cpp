// The watcher's steps: look, wait for the settle time, copy, look again,
// keep or drop.
#include "core/workspace/file_watcher.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "core/io/platform.h"
#include "core/workspace/snapshot_check.h"
#include "core/workspace/workspace_paths.h"

namespace quarnel {
namespace {

// The number at the start of a copy's name, "012-save.dat" → 12.
std::optional<std::uint64_t> CopyNumber(const std::string& name)
{
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    if (digits < 3 || digits > 18 || digits >= name.size() || name[digits] != '-') return std::nullopt;
    return std::stoull(name.substr(0, digits));
}

// The label of a snapshot: its time as local time, as the user reads a clock.
std::string LocalTimeLabel(std::int64_t nanoseconds)
{
    const std::tm local = platform::LocalTime(static_cast<std::time_t>(nanoseconds / 1'000'000'000));
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

}  // namespace

FileWatcher::FileWatcher(WatchSettings settings, std::string lastDigest, Copier copy)
    : m_settings(std::move(settings)), m_lastDigest(std::move(lastDigest)), m_copy(std::move(copy))
{
    if (!m_copy) m_copy = platform::CopyFileCheaply;
}

std::string FileWatcher::NextCopyName(const std::string& folder, const std::string& file)
{
    std::uint64_t highest = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(FsPath(folder), error), end; !error && entry != end;
         entry.increment(error)) {
        if (const std::optional<std::uint64_t> number = CopyNumber(Utf8Path(entry->path().filename())))
            highest = std::max(highest, *number);
    }
    char number[24];
    std::snprintf(number, sizeof number, "%03llu", static_cast<unsigned long long>(highest + 1));
    std::string name = number;
    name += '-';
    name += platform::NameOf(file);
    return name;
}

FileWatcher::Look FileWatcher::LookAtFile() const
{
    Look look;
    platform::File file;
    platform::FileStatus status;
    if (platform::OpenForReading(m_settings.file, file) || platform::Status(file, status) ||
        status.kind != platform::FileKind::Regular)
        return look;
    look.exists = true;
    look.size = status.size;
    look.modified = status.modified;
    look.device = status.device;
    look.index = status.index;
    return look;
}

WatchStep FileWatcher::Poll(std::chrono::steady_clock::time_point now)
{
    const Look look = LookAtFile();
    if (!m_seen || look != *m_seen) {
        // Written (or made, replaced, removed) since the last look: the
        // settle time starts again.
        m_seen = look;
        m_changedAt = now;
        m_pending = look.exists;
        return {};
    }
    if (!m_pending || now - m_changedAt < m_settings.settle) return {};
    return Take(now);
}

WatchStep FileWatcher::Take(std::chrono::steady_clock::time_point now)
{
    const Look before = *m_seen;
    // A file cut to nothing is what a truncating writer leaves for a moment,
    // never a state worth a snapshot.
    if (before.size == 0) {
        m_pending = false;
        return {};
    }
    std::error_code error;
    std::filesystem::create_directories(FsPath(m_settings.folder), error);
    if (error) {
        m_changedAt = now;
        return {std::nullopt, error, m_settings.folder};
    }
    const std::string copy =
        Utf8Path(FsPath(m_settings.folder) / FsPath(NextCopyName(m_settings.folder, m_settings.file)));
    if ((error = m_copy(m_settings.file, copy))) {
        m_changedAt = now;
        return {std::nullopt, error, error == std::errc::file_exists ? copy : m_settings.file};
    }
    const Look after = LookAtFile();
    WorkspaceSnapshot snapshot;
    snapshot.path = copy;
    error = after == before ? DescribeSnapshot(snapshot) : std::error_code();
    if (after != before || error || snapshot.size != before.size) {
        // Written while it was copied (or the copy is not what was seen):
        // dropped, and taken again once the file has settled anew.
        std::filesystem::remove(FsPath(copy), error);
        m_seen = after;
        m_changedAt = now;
        m_pending = after.exists;
        return {};
    }
    m_pending = false;
    if (snapshot.sha256 == m_lastDigest) {
        std::filesystem::remove(FsPath(copy), error);
        return {};
    }
    m_lastDigest = snapshot.sha256;
    snapshot.time = UtcTimeText(before.modified);
    snapshot.label = LocalTimeLabel(before.modified);
    return {snapshot, {}, {}};
}

}  // namespace quarnel
