// Checksums worked out over patched bytes, and written.
#include "core/edit/checksum_writes.h"

#include <algorithm>
#include <cstring>

#include "core/checksum/checksum_state.h"

namespace quarnel {
namespace {

bool Overlap(std::uint64_t a, std::uint64_t aSize, std::uint64_t b, std::uint64_t bSize)
{
    // Half-open ranges [a, a+aSize) and [b, b+bSize) share a byte: (10, 4) and (13, 2) overlap
    // since 10 < 15 and 13 < 14; (10, 4) and (14, 2) do not, since 14 < 14 fails.
    return a < b + bSize && b < a + aSize;
}

std::string Named(std::span<const ChecksumRule> rules, std::size_t i)
{
    std::string named(1, '\'');
    named += FormatRule(rules[i]);
    named += '\'';
    return named;
}

}  // namespace

std::string ChecksumPlanProblem(std::span<const ChecksumRule> rules, const PatchPlan& plan,
                                std::uint64_t size)
{
    // Every rule's fit is checked before any pair is compared, so a misfit is reported ahead of
    // any overlap.
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const std::string misfit = RuleMisfit(rules[i], size);
        if (!misfit.empty()) return Named(rules, i) + ": " + misfit + " (" + std::to_string(size) + " bytes)";
    }
    for (std::size_t i = 0; i < rules.size(); ++i) {
        for (const ByteWrite& write : plan.writes) {
            if (Overlap(rules[i].offset, rules[i].FieldBytes(), write.offset, write.bytes.size()))
                return Named(rules, i) + "'s field and a value at " + std::to_string(write.offset) +
                       " write the same bytes";
        }
        // Each pair is compared once, with i before j. CoversField(i, j) is a problem because i is
        // worked out first and j's later write would then change bytes inside i's range.
        for (std::size_t j = i + 1; j < rules.size(); ++j) {
            if (Overlap(rules[i].offset, rules[i].FieldBytes(), rules[j].offset, rules[j].FieldBytes()))
                return Named(rules, i) + " and " + Named(rules, j) + " write the same bytes";
            if (CoversField(rules[i], rules[j], size))
                return Named(rules, i) + " covers the field of " + Named(rules, j) +
                       ", which would change it: give " + Named(rules, j) + " first";
        }
    }
    return {};
}

std::vector<ChecksumRule> OrderChecksums(std::span<const ChecksumRule> rules, std::uint64_t size)
{
    std::vector<ChecksumRule> left(rules.begin(), rules.end());
    std::vector<ChecksumRule> ordered;
    // Each pass takes the earliest remaining rule whose range covers no remaining rule's field.
    // Example: A covers B's field, B covers nothing: B goes first, then A; if A and B cover each
    // other's fields, no rule qualifies.
    while (!left.empty()) {
        // The first rule whose range holds none of the others' fields.
        const auto next = std::find_if(left.begin(), left.end(), [&](const ChecksumRule& rule) {
            return std::none_of(left.begin(), left.end(), [&](const ChecksumRule& other) {
                // The address test keeps a rule from being compared with itself.
                return &other != &rule && CoversField(rule, other, size);
            });
        });
        // An empty `rules` also gives an empty result, the same as a circle.
        if (next == left.end()) return {};
        ordered.push_back(*next);
        left.erase(next);
    }
    return ordered;
}

std::error_code WorkOutChecksum(const PatchSource& source, const PatchPlan& plan, const ChecksumRule& rule,
                                std::uint32_t& value, SearchProgress* progress)
{
    constexpr std::uint64_t kPiece = std::uint64_t{1} << 20;
    const RulePieces pieces = PiecesOf(rule, source.Size());
    ChecksumState state(rule.algorithm);
    // The total is the bytes of the rule's pieces, not the file's size, so progress counts only
    // what is read.
    SearchProgressInfo info{0, pieces.Bytes(), 0};
    if (progress && !progress->Continue(info)) return std::make_error_code(std::errc::operation_canceled);
    std::string bytes;
    for (int p = 0; p < pieces.count; ++p) {
        for (std::uint64_t at = pieces.begin[p]; at < pieces.end[p]; at += kPiece) {
            const std::size_t size = static_cast<std::size_t>(std::min(kPiece, pieces.end[p] - at));
            if (const std::error_code error = source.Read(at, size, bytes)) return error;
            // The plan's writes are put over each chunk, so the checksum sees the patched bytes; a
            // write at 100 of 4 bytes over a chunk at 102 copies its bytes 2..3 into chunk bytes
            // 0..1. Later writes overwrite earlier ones on shared bytes.
            for (const ByteWrite& write : plan.writes) {
                if (!Overlap(write.offset, write.bytes.size(), at, size)) continue;
                const std::uint64_t from = std::max(write.offset, at);
                const std::uint64_t to = std::min(write.offset + write.bytes.size(), at + size);
                std::memcpy(bytes.data() + (from - at), write.bytes.data() + (from - write.offset),
                            to - from);
            }
            state.Update({reinterpret_cast<const std::uint8_t*>(bytes.data()), size});
            info.done += size;
            if (progress && !progress->Continue(info))
                return std::make_error_code(std::errc::operation_canceled);
        }
    }
    // `value` is set only when every chunk was read and the hook never said stop.
    value = state.Value();
    return {};
}

std::error_code AppendChecksumWrites(const PatchSource& source, PatchPlan& plan,
                                     std::span<const ChecksumRule> rules, SearchProgress* progress)
{
    const std::uint64_t total = ChecksumBytes(rules, source.Size());
    std::uint64_t before = 0;
    for (const ChecksumRule& rule : rules) {
        // Each rule's progress starts after the bytes of the ranges before it, so the hook sees
        // one running count out of `total`.
        ShareOfProgress share(progress, before, total);
        std::uint32_t value = 0;
        if (const std::error_code error =
                WorkOutChecksum(source, plan, rule, value, progress ? &share : nullptr))
            return error;
        std::string bytes(rule.FieldBytes(), '\0');
        // The field is laid out by WriteField in the rule's byte order and appended like any other
        // write.
        WriteField(value, reinterpret_cast<std::uint8_t*>(bytes.data()), rule.FieldBytes(), rule.bigEndian);
        // On a failure further on, `plan` keeps the fields already appended for the rules before
        // it.
        plan.writes.push_back({rule.offset, std::move(bytes)});
        before += PiecesOf(rule, source.Size()).Bytes();
    }
    return {};
}

std::uint64_t ChecksumBytes(std::span<const ChecksumRule> rules, std::uint64_t size)
{
    std::uint64_t bytes = 0;
    for (const ChecksumRule& rule : rules) bytes += PiecesOf(rule, size).Bytes();
    return bytes;
}

namespace {

EditOutcome NotWorkedOut(const PatchSource& source, std::error_code error)
{
    EditOutcome outcome;
    outcome.error = error;
    // A stop carries no path; any other error is reported as the source being unreadable, naming
    // it.
    if (error == std::errc::operation_canceled) {
        outcome.end = EditEnd::Stopped;
    } else {
        outcome.end = EditEnd::CannotRead;
        outcome.path = source.Path();
    }
    return outcome;
}

}  // namespace

EditOutcome SavePatchWithChecksums(PatchSource& source, PatchPlan& plan, std::span<const ChecksumRule> rules,
                                   const std::optional<std::string>& copyTarget, SearchProgress* progress)
{
    const std::uint64_t reading = ChecksumBytes(rules, source.Size());
    // The save is weighted as one pass over the source for a copy and two in place: a 10 MiB file
    // whose rules cover 4 MiB gives a total of 14 MiB with a copy and 24 MiB without.
    const std::uint64_t total = reading + source.Size() * (copyTarget ? 1 : 2);
    ShareOfProgress first(progress, 0, total);
    if (const std::error_code error = AppendChecksumWrites(source, plan, rules, progress ? &first : nullptr))
        return NotWorkedOut(source, error);
    // The save's progress starts where the checksums' reading ended.
    ShareOfProgress then(progress, reading, total);
    SearchProgress* hook = progress ? &then : nullptr;
    return copyTarget ? SavePatchedCopy(source, plan, *copyTarget, hook) : PatchInPlace(source, plan, hook);
}

EditOutcome SaveProbeWithChecksums(PatchSource& source, ProbePlan& plan, std::span<const ChecksumRule> rules,
                                   const std::string& tablePath, const std::string& table,
                                   SearchProgress* progress)
{
    // Every copy works out every rule, so the reading is the rules' bytes times the number of
    // copies.
    const std::uint64_t reading = ChecksumBytes(rules, source.Size()) * plan.copies.size();
    const std::uint64_t total = reading + source.Size();
    std::uint64_t before = 0;
    for (ProbePlan::Copy& copy : plan.copies) {
        ShareOfProgress share(progress, before, total);
        // Each copy's own plan is used, so its checksums are summed over that copy's values.
        if (const std::error_code error =
                AppendChecksumWrites(source, copy.plan, rules, progress ? &share : nullptr))
            return NotWorkedOut(source, error);
        before += ChecksumBytes(rules, source.Size());
    }
    ShareOfProgress then(progress, reading, total);
    return SaveProbe(source, plan, tablePath, table, progress ? &then : nullptr);
}

}  // namespace quarnel
