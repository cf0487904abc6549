// What every command of the companion shares: stopping on a signal, telling
// the user in the terminal's encoding, and settling where its output goes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "core/base/message_sink.h"
#include "core/io/results_file_writer.h"

namespace quarnel {
class ProgressTracker;
}

namespace quarnel::cli {

// From here on SIGINT, SIGTERM and SIGHUP stop `tracker`'s work (a search, a
// save) where it is and remove a save's new file; the program then ends
// cleanly with 128 + the signal. A second signal of the same kind ends it at
// once.
void CatchSignals(ProgressTracker* tracker);
// The signal that interrupted the program, or 0.
[[nodiscard]] int CaughtSignal();
// The exit status of an interrupted run: 128 + the signal.
[[nodiscard]] int Interrupted();

// A text for the user: CP932 as it is where the terminal speaks it, else UTF-8.
[[nodiscard]] std::string ForTerminal(std::string_view cp932);
// The same for a UTF-8 text: converted to CP932 where the terminal speaks it.
[[nodiscard]] std::string Utf8ForTerminal(std::string_view utf8);

// Messages of the core, on standard error in the terminal's encoding.
class StderrSink final : public MessageSink {
public:
    void ShowMessage(std::string_view cp932) override;
};

// After the program's own message, the file and the system's reason, as cmp
// words them: "quarnel-cli: PATH: No such file or directory".
void TellReason(std::string_view path, std::error_code error);

// Tells that the output could not be written (`output` empty: standard
// output) and why; returns the exit status of a failed write, 1.
int CannotSave(const std::string& output, std::error_code error);

// The writer of `output` (empty: standard output), begun before any work so
// that a file that cannot be written is told at once; or why it could not be.
[[nodiscard]] std::variant<ResultsFileWriter, std::error_code> BeginOutput(const std::string& output);

// Whether the progress line shows: as asked, else when standard error is a
// terminal and the output goes to a file.
[[nodiscard]] bool ShowsProgress(std::optional<bool> asked, const std::string& output);

class ProgressLine;
// The progress line of `tracker` on standard error when ShowsProgress says
// so; none otherwise. It shows until it is destroyed.
[[nodiscard]] std::unique_ptr<ProgressLine> StartProgressLine(const ProgressTracker& tracker,
                                                              std::optional<bool> asked,
                                                              const std::string& output);

}  // namespace quarnel::cli
