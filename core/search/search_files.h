// Opening a byte search's files, as every byte search and the windows'
// OpenSearchFiles do: in order, telling the first that cannot be opened.
#pragma once

#include <array>
#include <initializer_list>

#include "core/io/search_file.h"
#include "core/search/search_request.h"
#include "core/search/search_result.h"

namespace quarnel {

class MessageSink;

// Opens the files of `slots` from `request`'s paths into `files`, in order;
// on the first that cannot be opened, tells `messages` (if any) the
// open-failure message of its slot and returns why. Files opened before it
// stay open.
[[nodiscard]] SearchResult OpenFiles(const SearchRequest& request, std::initializer_list<FileSlot> slots,
                                     std::array<SearchFile, 2>& files, MessageSink* messages);

}  // namespace quarnel
