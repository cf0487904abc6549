// Writes a report as a results file, with the care a save deserves.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

#include "core/base/search_progress.h"
#include "core/io/results_file_writer.h"
#include "core/report/report.h"
#include "core/report/report_encoding.h"

namespace quarnel {

struct SaveOutcome {
    bool ok = false;
    int error = 0;  // errno of the first failure when !ok; ECANCELED when stopped
};

// Writes every line of `report` to `path` through a ResultsFileWriter (which
// says how each kind of path is written): on failure the old file is left as
// it was, and nothing beside it. `temporary` is for tests. `progress`, when
// given, is told the report's text bytes done of its whole size before the
// first write and after each MiB or so; when it says stop, the save is
// aborted as a failed one is (ECANCELED). A save in place heeds a stop only
// before its first byte: past that, stopping would leave the file half
// overwritten, so it goes on to its end.
[[nodiscard]] SaveOutcome SaveReportFile(const Report& report, const std::string& path,
                                         ReportEncoding encoding = ReportEncoding::Cp932Crlf,
                                         TemporaryFile temporary = TemporaryFile::Unnamed,
                                         SearchProgress* progress = nullptr);

// The same text written to an open descriptor (standard output), which stays
// open.
[[nodiscard]] SaveOutcome WriteReport(const Report& report, int fd,
                                      ReportEncoding encoding = ReportEncoding::Cp932Crlf);

// The text of `report` in `encoding`, handed to `writer` a slice at a time;
// Reserves its size first when the writer NeedsSize. Does not commit.
// `progress` as for SaveReportFile: ECANCELED once it says stop, with the
// writer left to its caller to abort.
[[nodiscard]] std::error_code WriteReportText(const Report& report, ReportEncoding encoding,
                                              ResultsFileWriter& writer, SearchProgress* progress = nullptr);

}  // namespace quarnel
