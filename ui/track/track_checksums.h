// The tracking window's checksums: finding them in its snapshots on the
// progress runner, telling what went wrong in the program's words, and the
// lists in which the write dialogs offer the fields found, ticked.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <vector>

#include "core/checksum/checksum_finder.h"
#include "ui/track/track_saves.h"

class QListWidget;
class QWidget;

// Reads the snapshots at `paths` and finds their checksums on a worker
// thread under the progress runner (the dialog over `parent` past a moment,
// which can stop it). Returns the result, or nothing having told why: fewer
// than two snapshots, one that cannot be opened or read ("ﾌｧｲﾙ2が開けません。"),
// snapshots too large for memory, or a stop.
[[nodiscard]] std::optional<quarnel::FindResult> FindSnapshotChecksums(QWidget* parent,
                                                                       const QStringList& paths,
                                                                       const TrackSaveProgress& progress);

// The columns a finding shows: offset, field, algorithm, range, changes
// (of the comparisons between snapshots), rule; and the note on where else
// its range may end and what else holds, empty when there is none.
[[nodiscard]] QStringList FindingCells(const quarnel::ChecksumFinding& finding, std::size_t snapshots);
[[nodiscard]] QString FindingNote(const quarnel::ChecksumFinding& finding);

// Fills `list` with a row per finding, each with a tick box: ticked for the
// first finding of each field (the likeliest, as the finder orders them).
void FillChecksumChoice(QListWidget& list, std::span<const quarnel::ChecksumFinding> findings);
// The rules ticked in `list`, in its order; nothing with `error` saying why
// when two of them write one field's bytes.
[[nodiscard]] std::optional<std::vector<quarnel::ChecksumRule>> TickedChecksums(
    const QListWidget& list, std::span<const quarnel::ChecksumFinding> findings, QString& error);

// The checksums worked out one after another so that each sees those its
// range holds; nothing, having told why in the message box, when they do not
// fit the snapshot `number` of `size` bytes, share bytes with the values
// written at `valueOffsets` (each `valueSize` bytes), or hold each other's
// fields in a circle.
[[nodiscard]] std::optional<std::vector<quarnel::ChecksumRule>> ChecksumsToWrite(
    std::span<const quarnel::ChecksumRule> rules, std::uint64_t size, int number,
    std::span<const std::uint64_t> valueOffsets, std::uint64_t valueSize);
