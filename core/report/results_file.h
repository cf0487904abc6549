// Writes a report as a results file, with the care a save deserves.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "core/base/search_progress.h"
#include "core/io/results_file_writer.h"
#include "core/report/report.h"
#include "core/report/report_encoding.h"
#include "core/values/track_value.h"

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

// Writes the candidates of a tracking search's report as CSV, exactly the
// bytes WriteTrackCsv makes of `report`, `snapshotNames` and `type`, to
// `path` with the same care as SaveReportFile: the same ResultsFileWriter,
// so the old file is left as it was on failure or stop, a file with several
// hard links stays one file, and so on. `progress`, when given, is told the
// CSV bytes written after each MiB or so, of a whole known only where the
// save is written in place (which counts them first to reserve them); it
// may say stop as for SaveReportFile, with the same exception for a save in
// place that has begun.
[[nodiscard]] SaveOutcome SaveTrackCsvFile(const Report& report, std::span<const std::string> snapshotNames,
                                           ValueType type, const std::string& path,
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
