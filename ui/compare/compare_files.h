// The two files the compare window shows: open for reading, with their sizes
// as they were when opened and what the file system said of them then (so
// that a change on disk is noticed), their bytes read for the panes a few
// KiB at a time, and the pair as the core's scans take it.
#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <system_error>
#include <vector>

#include "core/io/search_file.h"
#include "core/search/range_scan.h"

class CompareFiles {
public:
    static constexpr int kA = 0;
    static constexpr int kB = 1;

    // How an Open went: the first file that could not be opened, and why.
    struct Opened {
        std::optional<int> failed;
        std::error_code error;
        [[nodiscard]] bool Ok() const { return !failed; }
    };

    CompareFiles() = default;
    CompareFiles(const CompareFiles&) = delete;
    CompareFiles& operator=(const CompareFiles&) = delete;

    // Opens file A, then file B (paths as typed; the bytes QFile would open),
    // closing what was open. Reads nothing of them. On a failure neither is
    // open afterwards.
    Opened Open(const QString& pathA, const QString& pathB);
    void Close();
    [[nodiscard]] bool IsOpen() const { return m_open; }

    [[nodiscard]] const QString& Path(int side) const { return m_paths[side]; }
    [[nodiscard]] std::uint64_t Size(int side) const { return m_sizes[side]; }
    [[nodiscard]] std::uint64_t Common() const;
    [[nodiscard]] std::uint64_t Longer() const;

    // The bytes of file `side` from `offset`, at most `count`: fewer where the
    // file (as opened) ends or a read fails. Served from a window of the file
    // kept from the last call, so that painting rows reads the disk once.
    [[nodiscard]] std::vector<std::uint8_t> Read(int side, std::uint64_t offset, std::size_t count);

    // The pair for ScanRanges and SeekRange, with the sizes as opened. Valid
    // while the files stay open.
    [[nodiscard]] quarnel::RangeFiles Ranges();

    // Which files the file system now shows otherwise than when they were
    // opened: another size or another time of change, or gone.
    [[nodiscard]] std::array<bool, 2> ChangedOnDisk() const;

private:
    struct Stamp {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    [[nodiscard]] static Stamp StampOf(const QString& path);

    struct Window {
        std::uint64_t begin = 0;
        std::vector<std::uint8_t> bytes;
    };

    bool m_open = false;
    std::array<quarnel::SearchFile, 2> m_files;
    std::array<QString, 2> m_paths;
    std::array<std::uint64_t, 2> m_sizes{};
    std::array<Stamp, 2> m_stamps;
    std::array<Window, 2> m_windows;
};
