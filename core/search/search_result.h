// How a search ended: one value saying whether it ran to its end and, if
// not, what failed and why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <system_error>
#include <vector>

#include "core/base/search_error.h"

namespace quarnel {

enum class SearchStatus {
    Finished = 0,      // the whole scan length was searched
    NotOpened = 1,     // a file could not be opened; nothing was appended
    ReadFailed = 2,    // a read failed or came up short; the report lacks its end
    OutputFailed = 3,  // the report could take no more lines; it lacks its end
    Cancelled = 4      // stopped on request; the report lacks its end
};

struct SearchResult {
    SearchStatus status = SearchStatus::Finished;
    // The input that could not be opened or read, as its place in the
    // request's paths: a byte search's FileSlot (file A 0, file B 1), a
    // tracking search's snapshot (from 0). None for other failures.
    std::optional<std::size_t> input;
    // Why: an errno value in the generic category, or a SearchError.
    std::error_code error;

    // A tracking search that counted: narrowing[k] offsets (of a search of
    // every type, pairs of an offset and a type in a byte order) meet the
    // conditions of snapshots 1 to k + 1, among the offsets searched: all of
    // them when the search finished, those before where it stopped
    // otherwise. Empty when the search did not count.
    std::vector<std::uint64_t> narrowing;
    // With it, the offsets (pairs) the search looked at before any condition.
    std::uint64_t searched = 0;
    // A tracking search of every type: the candidates of each type and byte
    // order it read, in the order its lines name them (SearchedVariants).
    std::vector<std::uint64_t> variantCandidates;

    [[nodiscard]] bool Finished() const { return status == SearchStatus::Finished; }
};

}  // namespace quarnel
