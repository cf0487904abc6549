// What a search's report says it searched, as CP932 lines: the paths of its
// files and the sentence naming the search.
#pragma once

#include <string>
#include <vector>

#include "core/search/ranges_request.h"
#include "core/search/search_request.h"
#include "core/search/track_request.h"

namespace quarnel {

// The columns of the request's report: 1 for single-value search, else 2.
[[nodiscard]] int ColumnsOf(SearchMode mode);

// The request's description lines: the path lines of its files and the
// sentence saying what is searched, in the order the report shows them.
[[nodiscard]] std::vector<std::string> DescriptionLines(const SearchRequest& request);

// A tracking search's description: each snapshot's path line and its
// condition ("条件 =1200"), then the sentence naming the type, the byte order
// and the offsets.
[[nodiscard]] std::vector<std::string> TrackDescriptionLines(const TrackRequest& request);

// A ranges search's description: the path lines of file A and file B, then
// "が、一致しない範囲を検索します（結合間隔 <gap> バイト）。".
[[nodiscard]] std::vector<std::string> RangesDescriptionLines(const RangesRequest& request);

}  // namespace quarnel
