// Reading a snapshot's facts and checking them again later.
#include "core/workspace/snapshot_check.h"

#include <cstdio>
#include <memory>

#include "core/base/search_progress.h"
#include "core/io/platform.h"
#include "core/io/sha256.h"

namespace quarnel {
namespace {

// Files are hashed one mebibyte (1,048,576 bytes) at a time, through a buffer HashFile allocates
// on the heap.
constexpr std::size_t kBlock = 1u << 20;

// Each byte gives two lowercase digits, high half first, so the text is twice as long as the
// input. For example, 167 gives 167>>4 = 10 and 167&15 = 7, which is "a7".
std::string Hex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text += kDigits[value >> 4];
        text += kDigits[value & 15];
    }
    return text;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day)
{
    // Years are counted from March here, so month indices 0 to 9 are March to December and 10 and
    // 11 are the next year's January and February; that is why the year rises by one for months up
    // to 2. Worked example for days 0: days becomes 719468, era 4, dayOfEra 135080, yearOfEra 369,
    // dayOfYear 306 and monthIndex 10, which gives 1970-01-01.
    days += 719468;
    // Negative day counts subtract 146096 before dividing, so the era rounds down and dayOfEra is
    // never negative.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

std::error_code HashFile(const std::string& path, std::string& digest, SearchProgress* progress,
                         std::uint64_t before, std::uint64_t total)
{
    platform::File file;
    if (const std::error_code error = platform::OpenForReading(path, file)) return error;
    platform::FileStatus status;
    if (const std::error_code error = platform::Status(file, status)) return error;
    // Only the directory test uses the status. Reading is not bounded by the stated size; it runs
    // until a read returns zero bytes.
    if (status.kind == platform::FileKind::Directory) return std::make_error_code(std::errc::is_a_directory);
    Sha256 hash;
    const auto buffer = std::make_unique<char[]>(kBlock);
    for (std::uint64_t offset = 0;;) {
        // Progress is asked before every read, including the one that finds the end, with before +
        // offset as done. If it refuses, the call returns operation_canceled and leaves digest
        // untouched.
        if (progress && !progress->Continue({before + offset, total, 0}))
            return std::make_error_code(std::errc::operation_canceled);
        std::error_code error;
        const std::size_t got = platform::ReadAt(file, offset, buffer.get(), kBlock, error);
        if (error) return error;
        if (got == 0) break;
        hash.Add(buffer.get(), got);
        offset += got;
    }
    digest = Hex(hash.Finish());
    return {};
}

std::string UtcTimeText(std::int64_t nanoseconds)
{
    std::int64_t seconds = nanoseconds / 1'000'000'000;
    // This rounds toward minus infinity. For example, -1 ns gives seconds 0, and 0 × 1e9 is not
    // -1, so seconds becomes -1.
    if (nanoseconds < 0 && seconds * 1'000'000'000 != nanoseconds) --seconds;
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // For example, -1 s gives days 0 and rest -1, which become rest 86399 and days -1, that is
    // 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::int64_t year = 0;
    unsigned month = 0, day = 0;
    CivilFromDays(days, year, month, day);
    char text[40];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(year),
                  month, day, static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                  static_cast<long long>(rest % 60));
    return text;
}

std::error_code DescribeSnapshot(WorkspaceSnapshot& snapshot, SearchProgress* progress)
{
    platform::FileStatus status;
    {
        // This scope only reads the status; the file is closed before HashFile opens it again.
        platform::File file;
        if (const std::error_code error = platform::OpenForReading(snapshot.path, file)) return error;
        if (const std::error_code error = platform::Status(file, status)) return error;
    }
    std::string digest;
    // The snapshot changes only after the digest is read, so on any error it keeps what it held.
    if (const std::error_code error = HashFile(snapshot.path, digest, progress, 0, status.size)) return error;
    snapshot.size = status.size;
    snapshot.sha256 = digest;
    snapshot.time = UtcTimeText(status.modified);
    return {};
}

std::vector<SnapshotCheck> CheckSnapshots(std::span<const WorkspaceSnapshot> snapshots,
                                          SearchProgress* progress)
{
    // Every entry starts Unchecked. A cancel leaves the current entry and all later ones that way.
    std::vector<SnapshotCheck> checks(snapshots.size());
    std::uint64_t total = 0;
    // Progress counts the held sizes, not the sizes found now.
    for (const WorkspaceSnapshot& snapshot : snapshots) total += snapshot.size;
    std::uint64_t done = 0;
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        const WorkspaceSnapshot& snapshot = snapshots[i];
        SnapshotCheck& check = checks[i];
        platform::FileStatus status;
        platform::File file;
        std::error_code error = platform::OpenForReading(snapshot.path, file);
        if (!error) error = platform::Status(file, status);
        if (!error && status.kind == platform::FileKind::Directory)
            error = std::make_error_code(std::errc::is_a_directory);
        // The file is closed here because HashFile opens it itself.
        file.CloseQuietly();
        if (error) {
            // Done is not advanced for a Missing file.
            check = {SnapshotState::Missing, error, 0};
            continue;
        }
        // A size mismatch is Changed without any reading. For example, held 12 and found 10 gives
        // Changed with size 10.
        if (status.size != snapshot.size) {
            check = {SnapshotState::Changed, {}, status.size};
            done += snapshot.size;
            continue;
        }
        std::string digest;
        error = HashFile(snapshot.path, digest, progress, done, total);
        // A cancel is not recorded as Missing; it ends the loop.
        if (error == std::errc::operation_canceled) break;
        done += snapshot.size;
        if (error) {
            check = {SnapshotState::Missing, error, 0};
            continue;
        }
        check = {digest == snapshot.sha256 ? SnapshotState::Same : SnapshotState::Changed, {}, status.size};
    }
    return checks;
}

std::string DescribeCheck(const SnapshotCheck& check, const WorkspaceSnapshot& snapshot)
{
    // A value outside the enum falls through to the empty text.
    switch (check.state) {
    case SnapshotState::Unchecked: return "not checked";
    case SnapshotState::Same: return "as it was";
    case SnapshotState::Missing: return "missing: " + platform::ErrorText(check.error);
    case SnapshotState::Changed:
        if (check.size != snapshot.size)
            return "changed: " + std::to_string(check.size) + " bytes, was " + std::to_string(snapshot.size);
        return "changed: same size, other contents";
    }
    return {};
}

}  // namespace quarnel
