// Verification copies: one copy of a file with a different value written at
// each candidate offset, so that the value the user's program shows names
// the candidate. Choosing those values, splitting candidates whose bytes
// overlap over several copies, the table of which copy holds which value
// where, and writing it all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/base/search_progress.h"
#include "core/edit/patch_plan.h"
#include "core/edit/patch_save.h"
#include "core/edit/patch_source.h"
#include "core/edit/write_format.h"

namespace quarnel {

// Values as the type's bits (track_value.h).
struct ProbeValues {
    std::vector<std::uint64_t> values;  // one per candidate, in their order
    std::string error;                  // empty when chosen; else one line of English
    [[nodiscard]] bool Ok() const { return error.empty(); }
};

// The values the probe writes when the user names none: the value `held[0]`
// (the first candidate's now) plus 1, 2, 3..., passing over any value a
// candidate holds now, and, where the type's largest value comes first,
// minus 1, 2, 3... after it; so every value fits the type, differs from
// the others and from every value in `held`. f32 and f64 step by 1, or, where
// values that large lie further apart, by their spacing there; they start
// from 0 when the first value is no finite number, and compare as numbers
// (0 and -0 are one value). Refused when the type has too
// few values left (a u8 with 256 candidates).
[[nodiscard]] ProbeValues ChooseProbeValues(ValueType type, std::span<const std::uint64_t> held);

// Whether `values`, the user's, can tell the candidates apart: one per
// candidate, no two alike, and none that a candidate holds now (`held`),
// comparing as ChooseProbeValues does. Empty when they can, else why not.
[[nodiscard]] std::string CheckProbeValues(ValueType type, std::span<const std::uint64_t> values,
                                           std::span<const std::uint64_t> held);

// Which copy (from 0) each candidate's value goes into, so that no copy
// writes two values that share a byte: candidates at `offsets`, each `size`
// bytes, split over as few copies as that allows (the most candidates that
// share one byte), each taking the first copy free at its place in offset order.
[[nodiscard]] std::vector<std::size_t> SplitOverlapping(std::span<const std::uint64_t> offsets,
                                                        std::size_t size);

// One row of the probe's table: the copy's file name (no folder), the
// value written, and where.
struct ProbeRow {
    std::string copy;
    std::uint64_t value = 0;  // the type's bits
    std::uint64_t offset = 0;
};

// What the probe writes: its copies (one, `out`, or "OUT.1", "OUT.2"... when
// candidates overlap) each with its plan, and the table, a row per candidate
// in the order given.
struct ProbePlan {
    struct Copy {
        std::string path;
        PatchPlan plan;
    };
    std::vector<Copy> copies;
    std::vector<ProbeRow> rows;
};

// Plans the probe of `format`'s values `values` at `offsets` (one each, no
// offset twice), into `out`.
[[nodiscard]] ProbePlan PlanProbe(const std::string& out, const NumberFormat& format,
                                  std::span<const std::uint64_t> offsets,
                                  std::span<const std::uint64_t> values);

// The table as CSV: "copy,value,offset", then a record per row, the value
// and offset in decimal, quoted as RFC 4180 has it; records end in `lineEnd`.
[[nodiscard]] std::string ProbeTableCsv(std::span<const ProbeRow> rows, ValueType type,
                                        std::string_view lineEnd = "\r\n");

// Writes every copy of `plan` from `source` in one pass, then the table
// `table` to `tablePath`; each file is begun before a byte is written and
// saved old-or-new. On failure or a stop no copy has changed, except that
// copies named before a later one failed to be named stay (the failure names
// that one). `progress` as SavePatchedCopy's.
[[nodiscard]] EditOutcome SaveProbe(PatchSource& source, const ProbePlan& plan, const std::string& tablePath,
                                    const std::string& table, SearchProgress* progress = nullptr);

}  // namespace quarnel
