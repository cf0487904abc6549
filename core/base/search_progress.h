// The hook a search calls as it goes: to tell how far it is, and to learn
// whether it should stop. One small piece shared by the windows and the
// command-line companion.
#pragma once

#include <cstdint>

namespace quarnel {

struct SearchProgressInfo {
    std::uint64_t done = 0;   // offsets searched so far
    std::uint64_t total = 0;  // offsets the search will cover (its scan length)
    std::uint64_t lines = 0;  // match lines found so far
};

class SearchProgress {
public:
    virtual ~SearchProgress() = default;
    // Called on the searching thread before the first block and after each
    // block (about every MiB). Returns false to stop the search, which then
    // ends as cancelled. Must be cheap: it runs inside the search's loop.
    [[nodiscard]] virtual bool Continue(const SearchProgressInfo& progress) = 0;
};

}  // namespace quarnel
