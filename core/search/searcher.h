// Runs searches: one request at a time, against the collaborators it was
// given. Holds nothing between searches but memory it may use again, so one
// searcher can serve many requests, on whatever thread runs it.
#pragma once

#include <memory>

#include "core/search/ranges_request.h"
#include "core/search/search_request.h"
#include "core/search/search_result.h"
#include "core/search/track_request.h"

namespace quarnel {

class Clock;
class MessageSink;
class ReportSink;
class SearchProgress;
struct KernelSet;

// What a searcher works with. None is owned; each must outlive the searcher.
struct SearchCollaborators {
    ReportSink* report = nullptr;        // where the lines go; required
    MessageSink* messages = nullptr;     // where failures are told; none: only returned
    const Clock* clock = nullptr;        // what stamps the report; none: the system clock
    SearchProgress* progress = nullptr;  // told after every block; none: runs to its end
    const KernelSet* kernels = nullptr;  // none: ChosenKernelSet()
};

class Searcher {
public:
    explicit Searcher(const SearchCollaborators& with);
    ~Searcher();
    Searcher(const Searcher&) = delete;
    Searcher& operator=(const Searcher&) = delete;

    // The whole search: the mode's routine, then, if it ran to its end, the
    // closing empty line. Every file is closed again on return.
    //
    // The routine opens its files (file A before file B; on the first that
    // cannot be opened it tells the message sink, appends nothing and
    // returns NotOpened), appends the description lines, the timestamp, the
    // start marker and the column header, scans from offset 0 to the end of
    // the shorter file handing each block's matches to the report sink, and
    // appends the end marker. A read that fails or comes up short, a sink
    // that takes no more (a report that is full is told in the message
    // sink) and a progress hook that says stop each end the search there:
    // the lines found so far stay, without the end marker.
    [[nodiscard]] SearchResult Run(const SearchRequest& request);
    // The mode's routine alone: Run without the closing empty line.
    [[nodiscard]] SearchResult RunRoutine(const SearchRequest& request);
    // A tracking search, in the same frame: the snapshots are opened in
    // order ("ﾌｧｲﾙ<n>が開けません。" for the first that cannot be), the
    // heading names each with its condition, and each candidate's line
    // shows its offset and its value in every snapshot. Offsets stop where a
    // value would run past the end of the shortest snapshot.
    [[nodiscard]] SearchResult Run(const TrackRequest& request);
    // A ranges search, in the same frame: file A and file B opened as a
    // byte search opens them, a heading naming both and the merge gap, the
    // column header, one range line per difference range (ScanRanges), the
    // end marker, and instead of the closing empty line a line with the
    // number of ranges and of differing bytes.
    [[nodiscard]] SearchResult Run(const RangesRequest& request);

    [[nodiscard]] const SearchCollaborators& Collaborators() const { return m_with; }

private:
    class Scan;
    struct Memory;  // the blocks' memory, kept from one search to the next

    SearchCollaborators m_with;
    std::unique_ptr<Memory> m_memory;
};

}  // namespace quarnel
