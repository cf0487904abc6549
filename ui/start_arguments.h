// The windowed program's command line, read once Qt has taken its own options
// out of it: up to two files for the main window's path fields, and --help.
#pragma once

#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>

// What the command line asks of the program.
struct StartArguments {
    // File A, then file B, at most two: as typed (decoded from the local 8-bit
    // encoding; a relative path stays relative). Nothing is searched yet.
    QStringList files;
    // --compare: the compare window opens on file A and file B, in front of
    // the main window, at `offset` when --offset gives one.
    bool compare = false;
    std::optional<std::uint64_t> offset;
    // A single file whose name ends in ".quarnel" (any case), without
    // --compare: the tracking window opens that workspace, and the path
    // fields stay empty.
    QString workspace;
    // Set when the program ends at once without a window: 0 after --help,
    // 2 after an option it does not know.
    std::optional<int> exitStatus;
    // Bytes for standard output (the help) and standard error (an unknown
    // option, the files past the second that are not opened).
    std::string output;
    std::string error;
};

// Reads argv[1] to argv[argc - 1]. "-h" or "--help" anywhere before "--" asks
// for the help, whatever else is there; "--" makes every later argument a
// file; "--compare" asks for the compare window on the first two files, and
// "--offset N" (or "--offset=N"; decimal or 0x hexadecimal) goes with it;
// any other argument that starts with "-", but "-" itself, is an unknown
// option; the rest are files, in their order, and a lone workspace file is
// the workspace to open. --compare with fewer than two
// files, and --offset without --compare or without a number, are refused
// as an unknown option is.
[[nodiscard]] StartArguments ParseStartArguments(int argc, const char* const* argv);
