// Finding the tracking window's checksums, and offering them to its writes.
#include "ui/track/track_checksums.h"

#include <QListWidget>
#include <string>
#include <tuple>

#include "core/checksum/checksum_report.h"
#include "core/checksum/snapshot_bytes.h"
#include "core/edit/checksum_writes.h"
#include "core/values/number_column.h"
#include "ui/app.h"
#include "ui/widgets/progress_runner.h"

namespace {

// Formats an offset as AppendNumberColumn writes it, with any surrounding whitespace trimmed off
// so it reads inside a cell or a sentence.
QString Offset(std::uint64_t value)
{
    std::string text;
    quarnel::AppendNumberColumn(text, value);
    return QString::fromLatin1(text).trimmed();
}

// The one-line form FormatRule gives a rule; the list items, the last cell of a row and every
// message use it, so a rule reads the same everywhere.
QString RuleText(const quarnel::ChecksumRule& rule)
{
    return QString::fromStdString(quarnel::FormatRule(rule));
}

}  // namespace

// Reads every snapshot, then looks for checksums of every kind across them, both on the progress
// runner; gives nothing, having told why, when there are too few snapshots, the search was stopped
// or a snapshot failed, and gives nothing silently when the application is quitting.
std::optional<quarnel::FindResult> FindSnapshotChecksums(QWidget* parent, const QStringList& paths,
                                                         const TrackSaveProgress& progress)
{
    // A checksum is only confirmed by a field whose value changes, so one snapshot can prove
    // nothing.
    if (paths.size() < 2) {
        Application->MessageBox(
            QStringLiteral("ﾁｪｯｸｻﾑを探すには、ｽﾅｯﾌﾟｼｮｯﾄが2つ以上要ります。\n"
                           "(値が変わるﾌｨｰﾙﾄﾞだけがﾁｪｯｸｻﾑと確かめられます)"));
        return std::nullopt;
    }
    std::vector<std::string> files;
    for (const QString& path : paths) files.push_back(path.toStdString());
    quarnel::SnapshotBytes snapshots;
    quarnel::FindResult result;
    // The runner's own result is ignored; the outcome is read from snapshots and result, which the
    // task fills by reference, and FindChecksums runs only when every snapshot was read.
    std::ignore = RunWithProgress(parent, Application->MainForm(),
                                  {QStringLiteral("検索中"), QStringLiteral("ﾁｪｯｸｻﾑを探しています。"), false},
                                  progress.tracker, [&](quarnel::ProgressTracker&) {
                                      snapshots = quarnel::ReadSnapshots(files, &progress.hook);
                                      if (snapshots.Ok())
                                          result = quarnel::FindChecksums(
                                              snapshots.Spans(), quarnel::ChecksumSet::All(), &progress.hook);
                                  });
    if (Application->Terminated()) return std::nullopt;
    // Checked before the read failure, so a stop during reading is told as a stop.
    if (snapshots.stopped || result.end == quarnel::FindEnd::Stopped) {
        Application->MessageBox(QStringLiteral("検索を中止しました。"));
        return std::nullopt;
    }
    if (!snapshots.Ok()) {
        // failed counts from 0 and the messages from 1: failed 0 names ﾌｧｲﾙ1; opened tells an open
        // failure from a read failure.
        const int number = static_cast<int>(snapshots.failed) + 1;
        if (snapshots.error == std::errc::not_enough_memory) {
            Application->MessageBox(QStringLiteral("ｽﾅｯﾌﾟｼｮｯﾄが大きすぎるため、ﾒﾓﾘに読み込めません。"));
        } else {
            Application->MessageBox(snapshots.opened ? QStringLiteral("ﾌｧｲﾙ%1が読み込めません。").arg(number)
                                                     : QStringLiteral("ﾌｧｲﾙ%1が開けません。").arg(number));
        }
        return std::nullopt;
    }
    return result;
}

// One row of cells: offset, width with byte order (none for one byte), algorithm, range, changed
// over the steps between snapshots, and the rule text; with four snapshots and changed 3 the cell
// reads "3/3".
QStringList FindingCells(const quarnel::ChecksumFinding& finding, std::size_t snapshots)
{
    const quarnel::ChecksumRule& rule = finding.rule;
    const unsigned bytes = rule.FieldBytes();
    const QString field = bytes == 1 ? QStringLiteral("1ﾊﾞｲﾄ")
                                     : QStringLiteral("%1ﾊﾞｲﾄ %2")
                                           .arg(bytes)
                                           .arg(rule.bigEndian ? QStringLiteral("BE") : QStringLiteral("LE"));
    QString range;
    // All covers everything but the field, ToEnd runs from first to the end, Bytes from first to
    // last.
    switch (rule.range.kind) {
    case quarnel::ChecksumRangeKind::All: range = QStringLiteral("ﾌｨｰﾙﾄﾞ以外の全体"); break;
    case quarnel::ChecksumRangeKind::ToEnd:
        range = QStringLiteral("%1〜末尾").arg(Offset(rule.range.first));
        break;
    case quarnel::ChecksumRangeKind::Bytes:
        range = QStringLiteral("%1〜%2").arg(Offset(rule.range.first), Offset(rule.range.last));
        break;
    }
    return {Offset(rule.offset),
            field,
            QString::fromLatin1(quarnel::InfoOf(rule.algorithm).name),
            range,
            QStringLiteral("%1/%2").arg(finding.changed).arg(snapshots - 1),
            RuleText(rule)};
}

// Notes joined by line breaks, empty when neither applies: a range whose start or end could lie
// anywhere in sameFrom..sameTo, and how many other ranges also match, warning that fields under 4
// bytes match by chance.
QString FindingNote(const quarnel::ChecksumFinding& finding)
{
    QStringList notes;
    if (finding.also == quarnel::ChecksumFinding::AlsoEnd::First) {
        notes << QStringLiteral("範囲の始まりが %1〜%2 のどこでも同じ値です。")
                     .arg(Offset(finding.sameFrom), Offset(finding.sameTo));
    } else if (finding.also == quarnel::ChecksumFinding::AlsoEnd::Last) {
        notes << QStringLiteral("範囲の終わりが %1〜%2 のどこでも同じ値です。")
                     .arg(Offset(finding.sameFrom), Offset(finding.sameTo));
    }
    if (finding.moreRanges != 0) {
        notes << QStringLiteral("ほかに%1個の範囲でも合います%2。")
                     .arg(finding.moreRanges)
                     .arg(finding.rule.FieldBytes() < 4 ? QStringLiteral("(狭いﾌｨｰﾙﾄﾞは偶然にも合います)")
                                                        : QString());
    }
    return notes.join(QLatin1Char('\n'));
}

// One checkable item per finding, in order; only the first of adjacent findings with the same
// offset and width starts ticked, so three findings at 16 of width 4 then one at 32 tick the first
// and fourth.
void FillChecksumChoice(QListWidget& list, std::span<const quarnel::ChecksumFinding> findings)
{
    list.clear();
    std::optional<std::pair<std::uint64_t, unsigned>> lastField;
    for (const quarnel::ChecksumFinding& finding : findings) {
        auto* item = new QListWidgetItem(RuleText(finding.rule), &list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        const std::pair field{finding.rule.offset, finding.rule.FieldBytes()};
        item->setCheckState(field != lastField ? Qt::Checked : Qt::Unchecked);
        lastField = field;
    }
}

// Rows pair with findings by index, up to the shorter; two ticked fields overlap when each starts
// before the other ends, so 8 of width 4 and 10 of width 2 clash while 8 of width 4 and 12 do not.
std::optional<std::vector<quarnel::ChecksumRule>> TickedChecksums(
    const QListWidget& list, std::span<const quarnel::ChecksumFinding> findings, QString& error)
{
    std::vector<quarnel::ChecksumRule> ticked;
    for (int row = 0; row < list.count() && static_cast<std::size_t>(row) < findings.size(); ++row) {
        if (list.item(row)->checkState() != Qt::Checked) continue;
        const quarnel::ChecksumRule& rule = findings[static_cast<std::size_t>(row)].rule;
        for (const quarnel::ChecksumRule& other : ticked) {
            if (rule.offset < other.offset + other.FieldBytes() &&
                other.offset < rule.offset + rule.FieldBytes()) {
                error = QStringLiteral(
                            "ﾁｪｯｸｻﾑ %1 と %2 は同じﾊﾞｲﾄに書き込むため、一緒には更新できません。\n"
                            "ﾌｨｰﾙﾄﾞごとに1つを選んでください。")
                            .arg(RuleText(other), RuleText(rule));
                return std::nullopt;
            }
        }
        ticked.push_back(rule);
    }
    return ticked;
}

// Refuses, naming file number, a rule that misfits a file of size bytes or whose field overlaps a
// value being written at any of valueOffsets; otherwise returns the rules in the order
// OrderChecksums gives.
std::optional<std::vector<quarnel::ChecksumRule>> ChecksumsToWrite(
    std::span<const quarnel::ChecksumRule> rules, std::uint64_t size, int number,
    std::span<const std::uint64_t> valueOffsets, std::uint64_t valueSize)
{
    for (const quarnel::ChecksumRule& rule : rules) {
        if (!quarnel::RuleMisfit(rule, size).empty()) {
            Application->MessageBox(QStringLiteral("ﾁｪｯｸｻﾑ %1 はﾌｧｲﾙ%2(%3ﾊﾞｲﾄ)に収まりません。")
                                        .arg(RuleText(rule))
                                        .arg(number)
                                        .arg(size));
            return std::nullopt;
        }
        for (const std::uint64_t offset : valueOffsets) {
            if (rule.offset < offset + valueSize && offset < rule.offset + rule.FieldBytes()) {
                Application->MessageBox(
                    QStringLiteral("ｵﾌｾｯﾄ %1 の値はﾁｪｯｸｻﾑ %2 のﾌｨｰﾙﾄﾞと重なるため、書き込めません。")
                        .arg(Offset(offset), RuleText(rule)));
                return std::nullopt;
            }
        }
    }
    std::vector<quarnel::ChecksumRule> ordered = quarnel::OrderChecksums(rules, size);
    // OrderChecksums gave back fewer rules, taken to mean no order updates every field after the
    // ranges containing it.
    if (ordered.size() != rules.size()) {
        Application->MessageBox(
            QStringLiteral("選んだﾁｪｯｸｻﾑは互いの範囲にﾌｨｰﾙﾄﾞを含むため、どの順でも保てません。"));
        return std::nullopt;
    }
    return ordered;
}
