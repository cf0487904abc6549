// The names of the files a patch or a probe makes beside the user's file:
// "<name>-patched<ext>", "<name>-probe<ext>", the numbered parts of a split
// probe, its table, and the free ".bak" name that keeps the old file.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quarnel {

// `path` with `suffix` put between its name's stem and its extension, in
// the same folder: ("saves/game.dat", "-probe") gives "saves/game-probe.dat",
// "game" gives "game-probe", ".config" gives ".config-probe" (a leading dot
// starts no extension), "a.tar.gz" gives "a.tar-probe.gz".
[[nodiscard]] std::string NameBeside(const std::string& path, std::string_view suffix);

// The copy `part` (from 1) of a probe split over several copies: "OUT.1".
[[nodiscard]] std::string SplitCopyName(const std::string& out, std::size_t part);
// The probe's table beside its copy: "OUT.probe.csv".
[[nodiscard]] std::string ProbeTableName(const std::string& out);

// The first of "PATH.bak", "PATH.bak.1", "PATH.bak.2"... that `taken` says is
// free, so that an older backup is never replaced; empty when a great many
// are all taken.
[[nodiscard]] std::optional<std::string> FreeBackupName(const std::string& path,
                                                        const std::function<bool(const std::string&)>& taken);
// The same, asking the file system: a name is taken when anything is there,
// a dangling link too.
[[nodiscard]] std::optional<std::string> FreeBackupName(const std::string& path);

}  // namespace quarnel
