// Reading a condition's text and writing it back.
#include "core/values/track_condition.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

#include "core/values/track_format.h"

namespace quarnel {
namespace {

constexpr std::string_view kExpected = "expected *, =V, V..W, ==, !=, >, <, +K or -K";

// The user's text inside a message, kept to one line.
std::string Quoted(std::string_view text)
{
    std::string quoted = "'";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        quoted += byte < 0x20 || byte == 0x7f ? '?' : c;
    }
    return quoted + "'";
}

// The magnitude of an integer type's smallest value (`negative`) or of its
// largest.
std::uint64_t LargestMagnitude(ValueType type, bool negative)
{
    const std::size_t bits = 8 * ValueSize(type);
    if (!IsSignedType(type)) return negative ? 0 : ~std::uint64_t{0} >> (64 - bits);
    const std::uint64_t half = std::uint64_t{1} << (bits - 1);
    return negative ? half : half - 1;
}

// The largest change of an integer type: its largest value minus its smallest.
std::uint64_t LargestChange(ValueType type)
{
    return ~std::uint64_t{0} >> (64 - 8 * ValueSize(type));
}

// The values of an integer type, e.g. "-128 to 127".
std::string TypeRange(ValueType type)
{
    const std::uint64_t low = LargestMagnitude(type, true);
    std::string range = low == 0 ? "0" : "-";
    if (low != 0) range += std::to_string(low);
    range += " to ";
    range += std::to_string(LargestMagnitude(type, false));
    return range;
}

// An integer read as a sign and a magnitude.
struct Magnitude {
    bool negative = false;
    std::uint64_t value = 0;
};

// Why a text is no number of its type.
enum class NumberFault : std::uint8_t { None, NotANumber, Hexadecimal, OutOfRange };

// Whether `text` consists of digits of `base` only.
bool AllDigits(std::string_view text, int base)
{
    for (char c : text) {
        const bool decimal = c >= '0' && c <= '9';
        const bool hex = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!decimal && !(base == 16 && hex)) return false;
    }
    return !text.empty();
}

bool HasHexPrefix(std::string_view text)
{
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// An integer: an optional "-" (when `allowSign`), then decimal digits or "0x"
// and hexadecimal digits, making up all of `text`, of magnitude below 2^64.
NumberFault ParseInteger(std::string_view text, bool allowSign, Magnitude& number)
{
    if (allowSign && !text.empty() && text.front() == '-') {
        number.negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    if (HasHexPrefix(text)) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars alone would also take a sign of its own; the digits are checked first.
    if (!AllDigits(text, base)) return NumberFault::NotANumber;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number.value, base);
    return error == std::errc() ? NumberFault::None : NumberFault::OutOfRange;
}

// A decimal number of f32 or f64 (f32 read as float, so its rounding is the
// type's own), finite and within the type's range.
NumberFault ParseDecimal(std::string_view text, ValueType type, double& value)
{
    const std::string_view magnitude = !text.empty() && text.front() == '-' ? text.substr(1) : text;
    if (HasHexPrefix(magnitude)) return NumberFault::Hexadecimal;
    // from_chars also reads "inf", "nan" and "infinity": only a digit or a
    // point may start a number here.
    const char first = magnitude.empty() ? '\0' : magnitude.front();
    if (!((first >= '0' && first <= '9') || first == '.')) return NumberFault::NotANumber;
    const char* const last = text.data() + text.size();
    std::from_chars_result parsed{};
    if (type == ValueType::F32) {
        float single = 0;
        parsed = std::from_chars(text.data(), last, single);
        value = single;
    } else {
        parsed = std::from_chars(text.data(), last, value);
    }
    if (parsed.ec == std::errc::result_out_of_range) return NumberFault::OutOfRange;
    if (parsed.ec != std::errc() || parsed.ptr != last) return NumberFault::NotANumber;
    if (!std::isfinite(value)) return NumberFault::OutOfRange;
    return NumberFault::None;
}

// The message for a number `number` of condition `whole` that is none.
std::string NumberMessage(std::string_view whole, std::string_view number, ValueType type, NumberFault fault)
{
    const std::string name(ValueTypeName(type));
    std::string message = Quoted(whole) + ": ";
    switch (fault) {
    case NumberFault::None: break;
    case NumberFault::NotANumber:
        return message + Quoted(number) +
               (IsFloatType(type) ? " is not a decimal number"
                                  : " is not a decimal or 0x hexadecimal number");
    case NumberFault::Hexadecimal: return message + name + " takes decimal numbers, not hexadecimal";
    case NumberFault::OutOfRange:
        return message + Quoted(number) + " is out of range for " + name +
               (IsFloatType(type) ? "" : " (" + TypeRange(type) + ")");
    }
    return message;
}

// Whether a decimal number's digits before any exponent are all zeros.
bool AllZero(std::string_view text)
{
    for (char c : text.substr(0, text.find_first_of("eE"))) {
        if (c >= '1' && c <= '9') return false;
    }
    return true;
}

// A value V or W of `type` in condition `whole`, as the type's bits.
std::optional<std::uint64_t> ParseValue(std::string_view whole, std::string_view text, ValueType type,
                                        std::string& error)
{
    if (IsFloatType(type)) {
        double value = 0;
        NumberFault fault = ParseDecimal(text, type, value);
        // A number that rounds to zero would silently search for zero.
        if (fault == NumberFault::None && value == 0 && !AllZero(text)) fault = NumberFault::OutOfRange;
        if (fault != NumberFault::None) {
            error = NumberMessage(whole, text, type, fault);
            return std::nullopt;
        }
        if (type == ValueType::F32) return std::bit_cast<std::uint32_t>(static_cast<float>(value));
        return std::bit_cast<std::uint64_t>(value);
    }
    Magnitude number;
    NumberFault fault = ParseInteger(text, true, number);
    if (fault == NumberFault::None && number.value > LargestMagnitude(type, number.negative))
        fault = NumberFault::OutOfRange;
    if (fault != NumberFault::None) {
        error = NumberMessage(whole, text, type, fault);
        return std::nullopt;
    }
    const std::uint64_t bits = number.negative ? std::uint64_t{0} - number.value : number.value;
    return bits & LargestChange(type);
}

// The K of "+K" or "-K" (`text` is what follows the sign), as
// TrackCondition::amount holds it.
std::optional<std::uint64_t> ParseAmount(std::string_view whole, std::string_view text, ValueType type,
                                         std::string& error)
{
    if (IsFloatType(type)) {
        // K is a difference, kept as a double for f32 too.
        double value = 0;
        NumberFault fault = !text.empty() && text.front() == '-' ? NumberFault::NotANumber
                                                                 : ParseDecimal(text, ValueType::F64, value);
        const double largest =
            type == ValueType::F32 ? std::numeric_limits<float>::max() : std::numeric_limits<double>::max();
        if (fault == NumberFault::None && value > largest) fault = NumberFault::OutOfRange;
        if (fault != NumberFault::None) {
            error = NumberMessage(whole, text, type, fault);
            return std::nullopt;
        }
        if (value == 0) {
            error = Quoted(whole) + ": the amount must be greater than 0";
            return std::nullopt;
        }
        return std::bit_cast<std::uint64_t>(value);
    }
    Magnitude number;
    const NumberFault fault = ParseInteger(text, false, number);
    if (fault == NumberFault::NotANumber) {
        error = NumberMessage(whole, text, type, fault);
        return std::nullopt;
    }
    if (fault == NumberFault::None && number.value == 0) {
        error = Quoted(whole) + ": the amount must be at least 1";
        return std::nullopt;
    }
    if (fault != NumberFault::None || number.value > LargestChange(type)) {
        error = Quoted(whole) + ": the amount is out of range for " + std::string(ValueTypeName(type)) +
                " (1 to " + std::to_string(LargestChange(type)) + ")";
        return std::nullopt;
    }
    return number.value;
}

// Whether bits `a` hold a number greater than bits `b` of `type`.
bool Greater(ValueType type, std::uint64_t a, std::uint64_t b)
{
    if (IsFloatType(type)) return FloatValue(type, a) > FloatValue(type, b);
    if (IsSignedType(type)) return SignedValue(type, a) > SignedValue(type, b);
    return a > b;
}

ConditionParse Parse(std::string_view text, ValueType type, bool isFirst)
{
    ConditionParse parse;
    TrackCondition& condition = parse.condition;
    if (text.empty()) {
        parse.error = "empty condition; " + std::string(kExpected);
        return parse;
    }
    if (text == "*") return parse;

    const auto relative = [&](ConditionKind kind) {
        condition.kind = kind;
        if (isFirst)
            parse.error =
                Quoted(text) + ": compares with the previous snapshot, and the first snapshot has none";
    };
    if (text == "==") {
        relative(ConditionKind::Unchanged);
        return parse;
    }
    if (text == "!=") {
        relative(ConditionKind::Changed);
        return parse;
    }
    if (text == ">") {
        relative(ConditionKind::Increased);
        return parse;
    }
    if (text == "<") {
        relative(ConditionKind::Decreased);
        return parse;
    }

    if (text.front() == '=') {
        condition.kind = ConditionKind::Equal;
        if (const auto value = ParseValue(text, text.substr(1), type, parse.error)) condition.low = *value;
        return parse;
    }
    if (const std::size_t dots = text.find(".."); dots != std::string_view::npos) {
        condition.kind = ConditionKind::Range;
        const auto low = ParseValue(text, text.substr(0, dots), type, parse.error);
        if (!low) return parse;
        const auto high = ParseValue(text, text.substr(dots + 2), type, parse.error);
        if (!high) return parse;
        if (Greater(type, *low, *high)) {
            parse.error = Quoted(text) + ": the start is greater than the end";
            return parse;
        }
        condition.low = *low;
        condition.high = *high;
        return parse;
    }
    if (text.front() == '+' || text.front() == '-') {
        relative(text.front() == '+' ? ConditionKind::IncreasedBy : ConditionKind::DecreasedBy);
        if (!parse.Ok()) return parse;
        if (const auto amount = ParseAmount(text, text.substr(1), type, parse.error))
            condition.amount = *amount;
        return parse;
    }
    parse.error = Quoted(text) + ": unknown condition; " + std::string(kExpected);
    return parse;
}

}  // namespace

ConditionParse ParseCondition(std::string_view text, ValueType type, bool isFirst)
{
    ConditionParse parse = Parse(text, type, isFirst);
    if (!parse.Ok()) parse.condition = {};
    return parse;
}

std::optional<std::uint64_t> ParseTypedNumber(std::string_view whole, std::string_view number, ValueType type,
                                              std::string& error)
{
    return ParseValue(whole, number, type, error);
}

std::string ConditionText(const TrackCondition& condition, ValueType type)
{
    switch (condition.kind) {
    case ConditionKind::Any: return "*";
    case ConditionKind::Equal: return std::string("=").append(ValueText(type, condition.low));
    case ConditionKind::Range: return ValueText(type, condition.low) + ".." + ValueText(type, condition.high);
    case ConditionKind::Unchanged: return "==";
    case ConditionKind::Changed: return "!=";
    case ConditionKind::Increased: return ">";
    case ConditionKind::Decreased: return "<";
    case ConditionKind::IncreasedBy:
    case ConditionKind::DecreasedBy: {
        std::string text = condition.kind == ConditionKind::IncreasedBy ? "+" : "-";
        text += IsFloatType(type) ? ValueText(ValueType::F64, condition.amount)
                                  : std::to_string(condition.amount);
        return text;
    }
    }
    return "*";
}

}  // namespace quarnel
