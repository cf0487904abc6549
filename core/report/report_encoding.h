// How a report's text is written out: the results file's bytes, or UTF-8 for
// reading in a terminal.
#pragma once

namespace quarnel {

enum class ReportEncoding {
    Cp932Crlf,  // the results file: the lines' CP932 bytes, CR LF after each
    Utf8Lf      // for reading in a terminal: UTF-8, LF after each
};

}  // namespace quarnel
