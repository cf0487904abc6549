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

QString Offset(std::uint64_t value)
{
    std::string text;
    quarnel::AppendNumberColumn(text, value);
    return QString::fromLatin1(text).trimmed();
}

QString SpecText(const quarnel::ChecksumSpec& spec)
{
    return QString::fromStdString(quarnel::FormatSpec(spec));
}

}  // namespace

std::optional<quarnel::FindResult> FindSnapshotChecksums(QWidget* parent, const QStringList& paths,
                                                         const TrackSaveProgress& progress)
{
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
    std::ignore = RunWithProgress(parent, Application->MainForm(),
                                  {QStringLiteral("検索中"), QStringLiteral("ﾁｪｯｸｻﾑを探しています。"), false},
                                  progress.tracker, [&](quarnel::ProgressTracker&) {
                                      snapshots = quarnel::ReadSnapshots(files, &progress.hook);
                                      if (snapshots.Ok())
                                          result = quarnel::FindChecksums(
                                              snapshots.Spans(), quarnel::ChecksumSet::All(), &progress.hook);
                                  });
    if (Application->Terminated()) return std::nullopt;
    if (snapshots.stopped || result.end == quarnel::FindEnd::Stopped) {
        Application->MessageBox(QStringLiteral("検索を中止しました。"));
        return std::nullopt;
    }
    if (!snapshots.Ok()) {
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

QStringList FindingCells(const quarnel::ChecksumFinding& finding, std::size_t snapshots)
{
    const quarnel::ChecksumSpec& spec = finding.spec;
    const unsigned bytes = spec.FieldBytes();
    const QString field = bytes == 1 ? QStringLiteral("1ﾊﾞｲﾄ")
                                     : QStringLiteral("%1ﾊﾞｲﾄ %2")
                                           .arg(bytes)
                                           .arg(spec.bigEndian ? QStringLiteral("BE") : QStringLiteral("LE"));
    QString range;
    switch (spec.range.kind) {
    case quarnel::ChecksumRangeKind::All: range = QStringLiteral("ﾌｨｰﾙﾄﾞ以外の全体"); break;
    case quarnel::ChecksumRangeKind::ToEnd:
        range = QStringLiteral("%1〜末尾").arg(Offset(spec.range.first));
        break;
    case quarnel::ChecksumRangeKind::Bytes:
        range = QStringLiteral("%1〜%2").arg(Offset(spec.range.first), Offset(spec.range.last));
        break;
    }
    return {Offset(spec.offset),
            field,
            QString::fromLatin1(quarnel::InfoOf(spec.algorithm).name),
            range,
            QStringLiteral("%1/%2").arg(finding.changed).arg(snapshots - 1),
            SpecText(spec)};
}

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
                     .arg(finding.spec.FieldBytes() < 4 ? QStringLiteral("(狭いﾌｨｰﾙﾄﾞは偶然にも合います)")
                                                        : QString());
    }
    return notes.join(QLatin1Char('\n'));
}

void FillChecksumChoice(QListWidget& list, std::span<const quarnel::ChecksumFinding> findings)
{
    list.clear();
    std::optional<std::pair<std::uint64_t, unsigned>> lastField;
    for (const quarnel::ChecksumFinding& finding : findings) {
        auto* item = new QListWidgetItem(SpecText(finding.spec), &list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        const std::pair field{finding.spec.offset, finding.spec.FieldBytes()};
        item->setCheckState(field != lastField ? Qt::Checked : Qt::Unchecked);
        lastField = field;
    }
}

std::optional<std::vector<quarnel::ChecksumSpec>> TickedChecksums(
    const QListWidget& list, std::span<const quarnel::ChecksumFinding> findings, QString& error)
{
    std::vector<quarnel::ChecksumSpec> ticked;
    for (int row = 0; row < list.count() && static_cast<std::size_t>(row) < findings.size(); ++row) {
        if (list.item(row)->checkState() != Qt::Checked) continue;
        const quarnel::ChecksumSpec& spec = findings[static_cast<std::size_t>(row)].spec;
        for (const quarnel::ChecksumSpec& other : ticked) {
            if (spec.offset < other.offset + other.FieldBytes() &&
                other.offset < spec.offset + spec.FieldBytes()) {
                error = QStringLiteral(
                            "ﾁｪｯｸｻﾑ %1 と %2 は同じﾊﾞｲﾄに書き込むため、一緒には更新できません。\n"
                            "ﾌｨｰﾙﾄﾞごとに1つを選んでください。")
                            .arg(SpecText(other), SpecText(spec));
                return std::nullopt;
            }
        }
        ticked.push_back(spec);
    }
    return ticked;
}

std::optional<std::vector<quarnel::ChecksumSpec>> ChecksumsToWrite(
    std::span<const quarnel::ChecksumSpec> specs, std::uint64_t size, int number,
    std::span<const std::uint64_t> valueOffsets, std::uint64_t valueSize)
{
    for (const quarnel::ChecksumSpec& spec : specs) {
        if (!quarnel::SpecMisfit(spec, size).empty()) {
            Application->MessageBox(QStringLiteral("ﾁｪｯｸｻﾑ %1 はﾌｧｲﾙ%2(%3ﾊﾞｲﾄ)に収まりません。")
                                        .arg(SpecText(spec))
                                        .arg(number)
                                        .arg(size));
            return std::nullopt;
        }
        for (const std::uint64_t offset : valueOffsets) {
            if (spec.offset < offset + valueSize && offset < spec.offset + spec.FieldBytes()) {
                Application->MessageBox(
                    QStringLiteral("ｵﾌｾｯﾄ %1 の値はﾁｪｯｸｻﾑ %2 のﾌｨｰﾙﾄﾞと重なるため、書き込めません。")
                        .arg(Offset(offset), SpecText(spec)));
                return std::nullopt;
            }
        }
    }
    std::vector<quarnel::ChecksumSpec> ordered = quarnel::OrderChecksums(specs, size);
    if (ordered.size() != specs.size()) {
        Application->MessageBox(
            QStringLiteral("選んだﾁｪｯｸｻﾑは互いの範囲にﾌｨｰﾙﾄﾞを含むため、どの順でも保てません。"));
        return std::nullopt;
    }
    return ordered;
}
