// Watching a file that another program rewrites: each time it has been
// written and then stayed unchanged for the settle time, a copy is taken into
// a folder as NNN-<name>, checked against the file's size and time before and
// after, so that a copy caught mid-write is taken again later, and kept only
// when it differs from the last one kept.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "core/workspace/workspace.h"

namespace quarnel {

struct WatchSettings {
    std::string file;    // the live file
    std::string folder;  // where the copies go; made when missing
    std::chrono::milliseconds settle{500};
};

// What one look at the file came to: a snapshot taken, or a failure to tell
// (the copy is tried again after another settle time), or nothing.
struct WatchStep {
    std::optional<WorkspaceSnapshot> taken;  // path, size, digest, time; the time as its label; condition "*"
    std::error_code error;
    std::string errorPath;  // the file the error is about
};

// Driven by its owner's timer or loop: Poll is called every so often (a
// tenth of the settle time is plenty) with a steady clock's time, and does
// its work (the copy, its digest) on the calling thread.
class FileWatcher {
public:
    using Copier = std::function<std::error_code(const std::string& from, const std::string& to)>;

    // `lastDigest` is the digest of the workspace's last snapshot (empty
    // when it has none): a copy equal to it is not kept, so the file as it
    // is when watching starts is taken only when it differs. `copy` makes
    // the new file `to` from `from` (tests put a writer in between).
    explicit FileWatcher(WatchSettings settings, std::string lastDigest = {}, Copier copy = {});

    [[nodiscard]] const WatchSettings& Settings() const { return m_settings; }
    [[nodiscard]] WatchStep Poll(std::chrono::steady_clock::time_point now);

    // The name the next copy of `file` takes in `folder`: one more than the
    // highest NNN- number there, 001 for the first, more digits past 999.
    [[nodiscard]] static std::string NextCopyName(const std::string& folder, const std::string& file);

private:
    // What tells one state of the file from another without reading it.
    struct Look {
        bool exists = false;
        std::uint64_t size = 0;
        std::int64_t modified = 0;
        std::uint64_t device = 0, index = 0;
        bool operator==(const Look&) const = default;
    };
    [[nodiscard]] Look LookAtFile() const;
    [[nodiscard]] WatchStep Take(std::chrono::steady_clock::time_point now);

    WatchSettings m_settings;
    std::string m_lastDigest;
    Copier m_copy;
    std::optional<Look> m_seen;  // none before the first look
    std::chrono::steady_clock::time_point m_changedAt{};
    bool m_pending = false;  // seen changed since the last copy was settled
};

}  // namespace quarnel
