// Choosing probe values, splitting overlapping candidates, and writing the
// copies with their table.
#include "core/edit/probe.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <variant>

#include "core/edit/copy_names.h"
#include "core/edit/copy_writer.h"
#include "core/io/results_file_writer.h"
#include "core/io/save_target.h"
#include "core/values/track_format.h"

namespace quarnel {
namespace {

std::string TooFewValues(ValueType type, std::size_t wanted)
{
    return std::string(ValueTypeName(type)) + " has too few values to give " + std::to_string(wanted) +
           " candidates each its own, unlike what they hold now";
}

// The integers of `type` as T (std::uint64_t for unsigned types, std::int64_t
// for signed ones), walked up from the first held value, then down.
template <class T>
ProbeValues ChooseIntegers(ValueType type, std::span<const std::uint64_t> held)
{
    const std::size_t bits = 8 * ValueSize(type);
    const std::uint64_t mask = ~std::uint64_t{0} >> (64 - bits);
    T low = 0, high = 0;
    if constexpr (std::is_signed_v<T>) {
        high = static_cast<T>(mask >> 1);
        low = -high - 1;
    } else {
        high = static_cast<T>(mask);
    }
    std::vector<std::uint64_t> taken(held.begin(), held.end());
    for (std::uint64_t& value : taken) value &= mask;
    std::sort(taken.begin(), taken.end());
    const auto isTaken = [&](T value) {
        return std::binary_search(taken.begin(), taken.end(), static_cast<std::uint64_t>(value) & mask);
    };
    const T base = static_cast<T>(SignedValue(type, held.front() & mask));
    ProbeValues chosen;
    // Each step either takes a value or passes a held one, so the walk is
    // as long as the candidates and the held values together.
    for (T value = base; chosen.values.size() < held.size() && value != high;) {
        ++value;
        if (!isTaken(value)) chosen.values.push_back(static_cast<std::uint64_t>(value) & mask);
    }
    for (T value = base; chosen.values.size() < held.size() && value != low;) {
        --value;
        if (!isTaken(value)) chosen.values.push_back(static_cast<std::uint64_t>(value) & mask);
    }
    if (chosen.values.size() < held.size()) chosen = {{}, TooFewValues(type, held.size())};
    return chosen;
}

// A double rounded to the float type, as a double again; past the type's
// largest value, an infinity (a conversion out of range would be undefined).
double Rounded(ValueType type, double value)
{
    if (type != ValueType::F32) return value;
    if (std::fabs(value) > std::numeric_limits<float>::max()) return value > 0 ? HUGE_VAL : -HUGE_VAL;
    return static_cast<double>(static_cast<float>(value));
}

// The distance from a value of the type to the next one nearer to zero:
// the least step that changes it.
double Spacing(ValueType type, double value)
{
    const double magnitude = std::fabs(value);
    if (type == ValueType::F32) {
        const auto single = static_cast<float>(magnitude);
        return static_cast<double>(single - std::nextafter(single, 0.0f));
    }
    return magnitude - std::nextafter(magnitude, 0.0);
}

std::uint64_t FloatBits(ValueType type, double value)
{
    if (type == ValueType::F32) return std::bit_cast<std::uint32_t>(static_cast<float>(value));
    return std::bit_cast<std::uint64_t>(value);
}

// The held values as numbers, NaNs left out (no value equals them), sorted.
std::vector<double> HeldNumbers(ValueType type, std::span<const std::uint64_t> held)
{
    std::vector<double> numbers;
    for (const std::uint64_t bits : held) {
        const double value = FloatValue(type, bits);
        if (!std::isnan(value)) numbers.push_back(value);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

bool Contains(const std::vector<double>& sorted, double value)
{
    // 0 and -0 compare equal, so either finds the other.
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), value);
    return at != sorted.end() && *at == value;
}

ProbeValues ChooseFloats(ValueType type, std::span<const std::uint64_t> held)
{
    const std::vector<double> taken = HeldNumbers(type, held);
    const double first = FloatValue(type, held.front());
    const double base = std::isfinite(first) ? first : 0.0;
    // 1, unless values this large lie further apart.
    const double step = std::max(1.0, Spacing(type, base));
    ProbeValues chosen;
    for (const double direction : {1.0, -1.0}) {
        double last = base;
        for (double k = 1; chosen.values.size() < held.size(); ++k) {
            const double value = Rounded(type, base + direction * k * step);
            if (!std::isfinite(value)) break;
            // Past 2^24 (f32) a step can round to the value before.
            if (value == last || Contains(taken, value)) continue;
            last = value;
            chosen.values.push_back(FloatBits(type, value));
        }
    }
    if (chosen.values.size() < held.size()) chosen = {{}, TooFewValues(type, held.size())};
    return chosen;
}

// Whether two values of `type` are one number.
bool SameNumber(ValueType type, std::uint64_t a, std::uint64_t b)
{
    if (IsFloatType(type)) return FloatValue(type, a) == FloatValue(type, b);
    const std::uint64_t mask = ~std::uint64_t{0} >> (64 - 8 * ValueSize(type));
    return (a & mask) == (b & mask);
}

}  // namespace

ProbeValues ChooseProbeValues(ValueType type, std::span<const std::uint64_t> held)
{
    if (held.empty()) return {};
    if (IsFloatType(type)) return ChooseFloats(type, held);
    if (IsSignedType(type)) return ChooseIntegers<std::int64_t>(type, held);
    return ChooseIntegers<std::uint64_t>(type, held);
}

std::string CheckProbeValues(ValueType type, std::span<const std::uint64_t> values,
                             std::span<const std::uint64_t> held)
{
    if (values.size() != held.size()) {
        return std::to_string(values.size()) + (values.size() == 1 ? " value" : " values") + " for " +
               std::to_string(held.size()) + (held.size() == 1 ? " candidate" : " candidates") +
               "; give one value per candidate";
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (SameNumber(type, values[i], values[j]))
                return "the value " + ValueText(type, values[i]) +
                       " is given twice; the copy could not tell " + "its candidates apart";
        }
        for (const std::uint64_t now : held) {
            if (SameNumber(type, values[i], now))
                return "a candidate holds " + ValueText(type, values[i]) + " now; the copy could not tell " +
                       "it from one left as it was";
        }
    }
    return {};
}

std::vector<std::size_t> SplitOverlapping(std::span<const std::uint64_t> offsets, std::size_t size)
{
    std::vector<std::size_t> order(offsets.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return offsets[a] < offsets[b]; });
    // Where each copy's last value ends. Taken in offset order, a candidate
    // finds a copy free unless as many copies as candidates share its first
    // byte, so first fit uses no more copies than needed.
    std::vector<std::uint64_t> copyEnds;
    std::vector<std::size_t> copies(offsets.size(), 0);
    for (const std::size_t i : order) {
        std::size_t copy = 0;
        while (copy < copyEnds.size() && copyEnds[copy] > offsets[i]) ++copy;
        if (copy == copyEnds.size()) copyEnds.push_back(0);
        copyEnds[copy] = offsets[i] + size;
        copies[i] = copy;
    }
    return copies;
}

ProbePlan PlanProbe(const std::string& out, const NumberFormat& format,
                    std::span<const std::uint64_t> offsets, std::span<const std::uint64_t> values)
{
    const std::size_t size = ValueSize(format.type);
    const std::vector<std::size_t> copies = SplitOverlapping(offsets, size);
    const std::size_t count = copies.empty() ? 0 : *std::max_element(copies.begin(), copies.end()) + 1;
    ProbePlan plan;
    for (std::size_t copy = 0; copy < count; ++copy)
        plan.copies.push_back({count == 1 ? out : SplitCopyName(out, copy + 1), {}});
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        ProbePlan::Copy& copy = plan.copies[copies[i]];
        ByteWrite write{offsets[i], std::string(size, '\0')};
        StoreValueBits(reinterpret_cast<std::uint8_t*>(write.bytes.data()), format.type, format.order,
                       values[i]);
        copy.plan.writes.push_back(std::move(write));
        plan.rows.push_back({NameOf(copy.path), values[i], offsets[i]});
    }
    return plan;
}

std::string ProbeTableCsv(std::span<const ProbeRow> rows, ValueType type, std::string_view lineEnd)
{
    std::string csv = "copy,value,offset";
    csv += lineEnd;
    for (const ProbeRow& row : rows) {
        AppendCsvField(csv, row.copy);
        csv += ',';
        csv += ValueText(type, row.value);
        csv += ',';
        csv += std::to_string(row.offset);
        csv += lineEnd;
    }
    return csv;
}

EditOutcome SaveProbe(PatchSource& source, const ProbePlan& plan, const std::string& tablePath,
                      const std::string& table, SearchProgress* progress)
{
    const auto failed = [](EditEnd end, std::error_code error, const std::string& path) {
        EditOutcome outcome;
        outcome.end = end;
        outcome.error = error;
        outcome.path = path;
        return outcome;
    };
    // Every file is begun, and the table written unseen, before the copies:
    // a target that cannot be written is told with nothing changed.
    std::vector<ResultsFileWriter> writers;
    writers.reserve(plan.copies.size());
    for (const ProbePlan::Copy& copy : plan.copies) {
        std::variant<ResultsFileWriter, std::error_code> begun =
            ResultsFileWriter::Begin(copy.path, source.Size());
        if (const std::error_code* error = std::get_if<std::error_code>(&begun))
            return failed(EditEnd::CannotSave, *error, copy.path);
        writers.push_back(std::move(std::get<ResultsFileWriter>(begun)));
    }
    std::variant<ResultsFileWriter, std::error_code> begun =
        ResultsFileWriter::Begin(tablePath, table.size());
    if (const std::error_code* error = std::get_if<std::error_code>(&begun))
        return failed(EditEnd::CannotSave, *error, tablePath);
    ResultsFileWriter& tableWriter = std::get<ResultsFileWriter>(begun);
    if (const std::error_code error = tableWriter.Write(table))
        return failed(EditEnd::CannotSave, error, tablePath);

    std::vector<CopyJob> jobs;
    for (std::size_t i = 0; i < plan.copies.size(); ++i) jobs.push_back({&writers[i], &plan.copies[i].plan});
    const CopyOutcome copied = WriteCopies(source, jobs, {progress, 0, source.Size()});
    EditOutcome outcome;
    switch (copied.end) {
    case CopyEnd::Written: break;
    case CopyEnd::ReadFailed: outcome = failed(EditEnd::CannotRead, copied.error, source.Path()); break;
    case CopyEnd::WriteFailed:
        outcome = failed(EditEnd::CannotSave, copied.error, plan.copies[copied.job].path);
        break;
    case CopyEnd::Stopped: outcome = failed(EditEnd::Stopped, copied.error, {}); break;
    }
    if (copied.partlyWritten) outcome.partlyWritten = plan.copies[*copied.partlyWritten].path;
    if (!outcome.Ok()) return outcome;
    if (const std::error_code error = tableWriter.Commit())
        return failed(EditEnd::CannotSave, error, tablePath);
    return outcome;
}

}  // namespace quarnel
