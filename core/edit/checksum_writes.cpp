// Checksums worked out over patched bytes, and written.
#include "core/edit/checksum_writes.h"

#include <algorithm>
#include <cstring>

#include "core/checksum/checksum_state.h"

namespace quarnel {
namespace {

bool Overlap(std::uint64_t a, std::uint64_t aSize, std::uint64_t b, std::uint64_t bSize)
{
    return a < b + bSize && b < a + aSize;
}

std::string Named(std::span<const ChecksumSpec> specs, std::size_t i)
{
    std::string named(1, '\'');
    named += FormatSpec(specs[i]);
    named += '\'';
    return named;
}

}  // namespace

std::string ChecksumPlanProblem(std::span<const ChecksumSpec> specs, const PatchPlan& plan,
                                std::uint64_t size)
{
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const std::string misfit = SpecMisfit(specs[i], size);
        if (!misfit.empty()) return Named(specs, i) + ": " + misfit + " (" + std::to_string(size) + " bytes)";
    }
    for (std::size_t i = 0; i < specs.size(); ++i) {
        for (const ByteWrite& write : plan.writes) {
            if (Overlap(specs[i].offset, specs[i].FieldBytes(), write.offset, write.bytes.size()))
                return Named(specs, i) + "'s field and a value at " + std::to_string(write.offset) +
                       " write the same bytes";
        }
        for (std::size_t j = i + 1; j < specs.size(); ++j) {
            if (Overlap(specs[i].offset, specs[i].FieldBytes(), specs[j].offset, specs[j].FieldBytes()))
                return Named(specs, i) + " and " + Named(specs, j) + " write the same bytes";
            if (CoversField(specs[i], specs[j], size))
                return Named(specs, i) + " covers the field of " + Named(specs, j) +
                       ", which would change it: give " + Named(specs, j) + " first";
        }
    }
    return {};
}

std::vector<ChecksumSpec> OrderChecksums(std::span<const ChecksumSpec> specs, std::uint64_t size)
{
    std::vector<ChecksumSpec> left(specs.begin(), specs.end());
    std::vector<ChecksumSpec> ordered;
    while (!left.empty()) {
        // The first spec whose range holds none of the others' fields.
        const auto next = std::find_if(left.begin(), left.end(), [&](const ChecksumSpec& spec) {
            return std::none_of(left.begin(), left.end(), [&](const ChecksumSpec& other) {
                return &other != &spec && CoversField(spec, other, size);
            });
        });
        if (next == left.end()) return {};
        ordered.push_back(*next);
        left.erase(next);
    }
    return ordered;
}

std::error_code WorkOutChecksum(const PatchSource& source, const PatchPlan& plan, const ChecksumSpec& spec,
                                std::uint32_t& value, SearchProgress* progress)
{
    constexpr std::uint64_t kPiece = std::uint64_t{1} << 20;
    const SpecPieces pieces = PiecesOf(spec, source.Size());
    ChecksumState state(spec.algorithm);
    SearchProgressInfo info{0, pieces.Bytes(), 0};
    if (progress && !progress->Continue(info)) return std::make_error_code(std::errc::operation_canceled);
    std::string bytes;
    for (int p = 0; p < pieces.count; ++p) {
        for (std::uint64_t at = pieces.begin[p]; at < pieces.end[p]; at += kPiece) {
            const std::size_t size = static_cast<std::size_t>(std::min(kPiece, pieces.end[p] - at));
            if (const std::error_code error = source.Read(at, size, bytes)) return error;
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
    value = state.Value();
    return {};
}

std::error_code AppendChecksumWrites(const PatchSource& source, PatchPlan& plan,
                                     std::span<const ChecksumSpec> specs, SearchProgress* progress)
{
    const std::uint64_t total = ChecksumBytes(specs, source.Size());
    std::uint64_t before = 0;
    for (const ChecksumSpec& spec : specs) {
        ShareOfProgress share(progress, before, total);
        std::uint32_t value = 0;
        if (const std::error_code error =
                WorkOutChecksum(source, plan, spec, value, progress ? &share : nullptr))
            return error;
        std::string bytes(spec.FieldBytes(), '\0');
        WriteField(value, reinterpret_cast<std::uint8_t*>(bytes.data()), spec.FieldBytes(), spec.bigEndian);
        plan.writes.push_back({spec.offset, std::move(bytes)});
        before += PiecesOf(spec, source.Size()).Bytes();
    }
    return {};
}

std::uint64_t ChecksumBytes(std::span<const ChecksumSpec> specs, std::uint64_t size)
{
    std::uint64_t bytes = 0;
    for (const ChecksumSpec& spec : specs) bytes += PiecesOf(spec, size).Bytes();
    return bytes;
}

namespace {

EditOutcome NotWorkedOut(const PatchSource& source, std::error_code error)
{
    EditOutcome outcome;
    outcome.error = error;
    if (error == std::errc::operation_canceled) {
        outcome.end = EditEnd::Stopped;
    } else {
        outcome.end = EditEnd::CannotRead;
        outcome.path = source.Path();
    }
    return outcome;
}

}  // namespace

EditOutcome SavePatchWithChecksums(PatchSource& source, PatchPlan& plan, std::span<const ChecksumSpec> specs,
                                   const std::optional<std::string>& copyTarget, SearchProgress* progress)
{
    const std::uint64_t reading = ChecksumBytes(specs, source.Size());
    const std::uint64_t total = reading + source.Size() * (copyTarget ? 1 : 2);
    ShareOfProgress first(progress, 0, total);
    if (const std::error_code error = AppendChecksumWrites(source, plan, specs, progress ? &first : nullptr))
        return NotWorkedOut(source, error);
    ShareOfProgress then(progress, reading, total);
    SearchProgress* hook = progress ? &then : nullptr;
    return copyTarget ? SavePatchedCopy(source, plan, *copyTarget, hook) : PatchInPlace(source, plan, hook);
}

EditOutcome SaveProbeWithChecksums(PatchSource& source, ProbePlan& plan, std::span<const ChecksumSpec> specs,
                                   const std::string& tablePath, const std::string& table,
                                   SearchProgress* progress)
{
    const std::uint64_t reading = ChecksumBytes(specs, source.Size()) * plan.copies.size();
    const std::uint64_t total = reading + source.Size();
    std::uint64_t before = 0;
    for (ProbePlan::Copy& copy : plan.copies) {
        ShareOfProgress share(progress, before, total);
        if (const std::error_code error =
                AppendChecksumWrites(source, copy.plan, specs, progress ? &share : nullptr))
            return NotWorkedOut(source, error);
        before += ChecksumBytes(specs, source.Size());
    }
    ShareOfProgress then(progress, reading, total);
    return SaveProbe(source, plan, tablePath, table, progress ? &then : nullptr);
}

}  // namespace quarnel
