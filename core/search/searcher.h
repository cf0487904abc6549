// Runs searches: one request at a time, against the collaborators it was
// given. Holds nothing between searches but memory it may use again, so one
// searcher can serve many requests, on whatever thread runs it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/base/message_sink.h"
#include "core/base/search_progress.h"
#include "core/io/block_reader.h"
#include "core/io/search_file.h"
#include "core/kernels/scan.h"
#include "core/report/report_sink.h"
#include "core/search/search_request.h"
#include "core/search/search_result.h"
#include "core/search/track_request.h"

namespace quarnel {

// What a searcher works with. None is owned; each must outlive the searcher.
struct SearchCollaborators {
    ReportSink* report = nullptr;        // where the lines go; required
    MessageSink* messages = nullptr;     // where failures are told; none: only returned
    const Clock* clock = nullptr;        // what stamps the report; none: the system clock
    SearchProgress* progress = nullptr;  // told after every block; none: runs to its end
    MaskKernel kernel = nullptr;         // none: ChosenKernel()
};

class Searcher {
public:
    explicit Searcher(const SearchCollaborators& with);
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

    [[nodiscard]] const SearchCollaborators& Collaborators() const { return m_with; }

private:
    // Marks the matching offsets of a block, one bit each.
    using MarkBlock = decltype(BlockReader::Plan::mark);
    // Tells that source `source` could not be read, and says how the search ended.
    using ReadFailure = std::function<SearchResult(std::size_t source, std::error_code error)>;

    SearchResult Routine(const SearchRequest& request);
    SearchResult TrackRoutine(const TrackRequest& request);
    // Appends the description lines, the timestamp, the start marker and the
    // column header, and begins the match lines.
    SearchResult Heading(std::vector<std::string> lines, std::string columnHeader, const MatchRun& run);
    SearchResult Scan(BlockReader::Plan plan, const MarkBlock& mark, const ReadFailure& readFailed);
    // Appends the closing empty line after a routine that finished.
    SearchResult Closed(SearchResult result);
    void Tell(std::string_view cp932) const;
    // Ends the search on a sink that took no more, or on memory that ran out.
    SearchResult Stop(std::error_code error) const;

    SearchCollaborators m_with;
    BlockReader::Memory m_readerMemory;
};

// Opens the files of `slots` from `request`'s paths into `files`, in order;
// on the first that cannot be opened, tells `messages` (if any) the
// open-failure message of its slot and returns why. Files opened before it
// stay open.
[[nodiscard]] SearchResult OpenFiles(const SearchRequest& request, std::initializer_list<FileSlot> slots,
                                     std::array<SearchFile, 2>& files, MessageSink* messages);

}  // namespace quarnel
