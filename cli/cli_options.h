// The companion's command line: what it asks for, read with getopt_long.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/search/search_request.h"
#include "core/search/track_request.h"

namespace quarnel::cli {

struct CliOptions {
    SearchRequest request;
    // The track command: a tracking search instead of one of the five.
    std::optional<TrackRequest> track;
    bool csv = false;    // track: CSV rows instead of the report
    bool stats = false;  // track: the narrowing counts on standard error
    std::string output;  // -o: the results file (never empty); empty: no -o, standard output
    bool utf8 = false;   // UTF-8 with LF instead of CP932 with CR LF
    // The progress line on standard error: on, off, or (none) on when
    // standard error is a terminal and the report goes to -o.
    std::optional<bool> progress;
    bool help = false;
    bool version = false;
};

// Reads the arguments into `options` (the five searches, or "track" and its
// snapshots and conditions). On a usage error prints
// "quarnel-cli: <reason>" and the usage to standard error and returns the
// exit status 2; otherwise returns nothing.
[[nodiscard]] std::optional<int> ParseCliOptions(int argc, char** argv, CliOptions& options);

}  // namespace quarnel::cli
