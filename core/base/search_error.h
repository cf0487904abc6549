// Why reading a file or holding a report failed, where the system's error
// numbers have no word for it: one std::error_code category of our own.
#pragma once

#include <system_error>

namespace quarnel {

// Reasons of a failure that the system's error numbers do not name.
enum class SearchError {
    NotARegularFile = 1,  // a directory, device, FIFO or socket
    EndedEarly,           // the file ended before the length taken at the start
    ReportFull            // neither memory nor the temporary folder can hold more lines
};

[[nodiscard]] const std::error_category& SearchErrorCategory();
[[nodiscard]] std::error_code make_error_code(SearchError error);

}  // namespace quarnel

template <>
struct std::is_error_code_enum<quarnel::SearchError> : std::true_type {};
