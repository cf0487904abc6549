// A patch written into a copy, or over the file with its backup kept first.
#include "core/edit/patch_save.h"

#include <filesystem>
#include <optional>
#include <utility>
#include <variant>

#include "core/edit/copy_names.h"
#include "core/edit/copy_writer.h"
#include "core/io/results_file_writer.h"

namespace quarnel {
namespace {

EditOutcome Failed(EditEnd end, std::error_code error, std::string path)
{
    EditOutcome outcome;
    outcome.end = end;
    outcome.error = error;
    outcome.path = std::move(path);
    return outcome;
}

// The outcome of a pass whose only job writes `target`.
EditOutcome FromCopy(const CopyOutcome& copied, const PatchSource& source, const std::string& target)
{
    EditOutcome outcome;
    switch (copied.end) {
    case CopyEnd::Written: return outcome;
    case CopyEnd::ReadFailed: outcome = Failed(EditEnd::CannotRead, copied.error, source.Path()); break;
    case CopyEnd::WriteFailed: outcome = Failed(EditEnd::CannotSave, copied.error, target); break;
    case CopyEnd::Stopped: outcome = Failed(EditEnd::Stopped, copied.error, {}); break;
    }
    if (copied.partlyWritten) outcome.partlyWritten = target;  // the pass's only job
    return outcome;
}

}  // namespace

EditOutcome SavePatchedCopy(PatchSource& source, const PatchPlan& plan, const std::string& target,
                            SearchProgress* progress)
{
    std::variant<ResultsFileWriter, std::error_code> begun = ResultsFileWriter::Begin(target, source.Size());
    if (const std::error_code* error = std::get_if<std::error_code>(&begun))
        return Failed(EditEnd::CannotSave, *error, target);
    const CopyJob job{&std::get<ResultsFileWriter>(begun), &plan};
    return FromCopy(WriteCopies(source, {&job, 1}, {progress, 0, source.Size()}), source, target);
}

EditOutcome PatchInPlace(PatchSource& source, const PatchPlan& plan, SearchProgress* progress)
{
    const std::string& path = source.Path();
    const std::optional<std::string> backup = FreeBackupName(path);
    if (!backup)
        return Failed(EditEnd::CannotSave, std::make_error_code(std::errc::file_exists), path + ".bak");

    // The file first: one that may not be written is refused before the
    // backup is made.
    std::variant<ResultsFileWriter, std::error_code> file = ResultsFileWriter::Begin(path, source.Size());
    if (const std::error_code* error = std::get_if<std::error_code>(&file))
        return Failed(EditEnd::CannotSave, *error, path);
    std::variant<ResultsFileWriter, std::error_code> kept = ResultsFileWriter::Begin(*backup, source.Size());
    if (const std::error_code* error = std::get_if<std::error_code>(&kept))
        return Failed(EditEnd::CannotSave, *error, *backup);

    const std::uint64_t total = source.Size() * 2;
    const CopyJob keep{&std::get<ResultsFileWriter>(kept), nullptr};
    EditOutcome outcome = FromCopy(WriteCopies(source, {&keep, 1}, {progress, 0, total}), source, *backup);
    if (!outcome.Ok()) return outcome;

    // From here on a failure takes the backup away again, unless the file
    // itself may have changed.
    const auto undo = [&](EditOutcome failed) {
        std::error_code ignored;
        if (!failed.partlyWritten.empty())
            failed.backup = *backup;
        else
            std::filesystem::remove(*backup, ignored);
        return failed;
    };
    // The backup is as private as the file it keeps.
    std::error_code error;
    const std::filesystem::perms perms = std::filesystem::status(path, error).permissions();
    if (!error) std::filesystem::permissions(*backup, perms, std::filesystem::perm_options::replace, error);
    if (error) return undo(Failed(EditEnd::CannotSave, error, *backup));

    // The file is written from the backup, so that it ends up exactly the
    // kept bytes with the plan over them, whatever else changed it meanwhile;
    // it is let go of first, since Windows replaces no file held open.
    source.File().Close();
    PatchSource keptBytes;
    if (const std::error_code opened = keptBytes.Open(*backup))
        return undo(Failed(EditEnd::CannotRead, opened, *backup));
    if (keptBytes.Size() != source.Size())
        return undo(Failed(EditEnd::CannotRead, std::make_error_code(std::errc::io_error), *backup));
    const CopyJob patch{&std::get<ResultsFileWriter>(file), &plan};
    outcome =
        FromCopy(WriteCopies(keptBytes, {&patch, 1}, {progress, source.Size(), total}), keptBytes, path);
    if (!outcome.Ok()) return undo(std::move(outcome));
    outcome.backup = *backup;
    return outcome;
}

}  // namespace quarnel
