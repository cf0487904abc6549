// Writing values into a file on the progress runner, and telling how it went.
#include "ui/edit/patch_write.h"

#include <QWidget>
#include <optional>
#include <tuple>

#include "core/edit/checksum_writes.h"
#include "core/edit/copy_names.h"
#include "core/edit/patch_save.h"
#include "core/edit/patch_source.h"
#include "ui/app.h"
#include "ui/widgets/progress_runner.h"

namespace {

// Converts through QString::fromStdString, which reads the bytes as UTF-8.
QString PathText(const std::string& path)
{
    return QString::fromStdString(path);
}

// Opens the target and checks that every write lies inside it; tells why not.
bool OpenTarget(const PatchTarget& target, const quarnel::PatchPlan& plan, quarnel::PatchSource& source)
{
    if (source.Open(target.path)) {
        Application->MessageBox(QStringLiteral("%1が開けません。").arg(target.name));
        return false;
    }
    for (const quarnel::ByteWrite& write : plan.writes) {
        // The offset is tested against the size first and the room left against the length second,
        // so no sum can overflow. In a 100-byte file, 4 bytes at offset 96 end exactly at the end
        // and pass, while at offset 98 only 2 bytes remain and the write is refused before
        // anything is written.
        if (write.offset > source.Size() || source.Size() - write.offset < write.bytes.size()) {
            Application->MessageBox(QStringLiteral("ｵﾌｾｯﾄ %1 の値は%2の終わりを越えるため、書き込めません。\n"
                                                   "(%2は%3ﾊﾞｲﾄです)")
                                        .arg(write.offset)
                                        .arg(target.name)
                                        .arg(source.Size()));
            return false;
        }
    }
    return true;
}

}  // namespace

// Done says nothing. Each other end builds one message, and a note on a half-written file, with
// where its old bytes were kept, is added after it.
void TellEditFailure(const PatchTarget& target, const quarnel::EditOutcome& outcome, const QString& stopped)
{
    // A program that is ending tells nothing more.
    if (Application->Terminated()) return;
    QString text;
    switch (outcome.end) {
    case quarnel::EditEnd::Done: return;
    case quarnel::EditEnd::Stopped: text = stopped; break;
    case quarnel::EditEnd::CannotRead:
        // The target is named as the window names it only when the unreadable file is the target
        // itself. Any other file, such as a backup or the copy, is shown by its full path.
        text = outcome.path == target.path
                   ? QStringLiteral("%1が読み込めません。").arg(target.name)
                   : QStringLiteral("ﾌｧｲﾙが読み込めません。\n%1").arg(PathText(outcome.path));
        break;
    case quarnel::EditEnd::CannotSave:
        text = QStringLiteral("ﾌｧｲﾙが保存できません。\n%1\n(%2)")
                   .arg(PathText(outcome.path), QString::fromStdString(outcome.error.message()));
        break;
    }
    // The backup is named only together with a partly written file. The success message in
    // WritePatchInto names it on its own.
    if (!outcome.partlyWritten.empty()) {
        text += QStringLiteral("\n%1 は途中まで書き換えられています。").arg(PathText(outcome.partlyWritten));
        if (!outcome.backup.empty())
            text += QStringLiteral("\n元のﾌｧｲﾙは %1 に残っています。").arg(PathText(outcome.backup));
    }
    Application->MessageBox(text);
}

std::string PatchedCopyPath(const std::string& path)
{
    return quarnel::NameBeside(path, "-patched");
}

int WritePatchInto(QWidget* parent, const PatchTarget& target, const quarnel::PatchPlan& plan, bool inPlace,
                   quarnel::ProgressTracker& tracker, quarnel::SearchProgress& hook,
                   std::span<const quarnel::ChecksumRule> checksums)
{
    quarnel::PatchSource source;
    if (!OpenTarget(target, plan, source)) return 1;
    // In place, the file written is the source's own path. Otherwise it is the "-patched" name
    // beside it, which the success message also shows.
    const std::string written = inPlace ? source.Path() : PatchedCopyPath(source.Path());
    quarnel::PatchPlan withChecksums = plan;
    quarnel::EditOutcome outcome;
    // The lambda fills outcome by reference. RunWithProgress's own result is dropped, so a stop or
    // a failure is known only from outcome.
    std::ignore = RunWithProgress(
        parent, Application->MainForm(),
        {QStringLiteral("書き換え中"), QStringLiteral("値を書き換えています。"), false}, tracker,
        [&](quarnel::ProgressTracker&) {
            // No destination means the source file itself is written. Otherwise the copy's path is
            // passed.
            outcome = quarnel::SavePatchWithChecksums(source, withChecksums, checksums,
                                                      inPlace ? std::nullopt : std::optional(written), &hook);
        });
    if (!outcome.Ok()) {
        TellEditFailure(target, outcome, QStringLiteral("書き換えを中止しました。"));
        return 1;
    }
    QString text = QStringLiteral("値を書き換えました。\n%1").arg(PathText(written));
    // The count reported is the number of rules given.
    if (!checksums.empty()) text += QStringLiteral("\nﾁｪｯｸｻﾑを%1件更新しました。").arg(checksums.size());
    if (!outcome.backup.empty())
        text += QStringLiteral("\n元のﾌｧｲﾙは %1 に残しました。").arg(PathText(outcome.backup));
    Application->MessageBox(text);
    return 0;
}
