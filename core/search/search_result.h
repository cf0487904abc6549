// How a search ended: one value saying whether it ran to its end and, if
// not, what failed and why.
#pragma once

#include <cstddef>
#include <optional>
#include <system_error>

#include "core/base/search_error.h"
#include "core/search/search_request.h"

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
    // The file that could not be opened or read; none for other failures.
    std::optional<FileSlot> file;
    // Why: an errno value in the generic category, or a SearchError.
    std::error_code error;
    // A tracking search's snapshot (from 0) that could not be opened or read.
    std::optional<std::size_t> snapshot;

    [[nodiscard]] bool Finished() const { return status == SearchStatus::Finished; }
};

}  // namespace quarnel
