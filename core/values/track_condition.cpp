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

// The list of forms that ends the message for an empty or unrecognised numeric condition, shared
// by both of those refusals.
constexpr std::string_view kExpected = "expected *, =V, V..W, ==, !=, >, <, +K or -K";

// The user's text inside a message, kept to one line.
std::string Quoted(std::string_view text)
{
    // Control bytes (below 0x20, and 0x7f) become '?' so that a typed line break or tab cannot
    // split the one-line message. Bytes from 0x80 up pass through, so UTF-8 text stays readable.
    std::string quoted = "'";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        quoted += byte < 0x20 || byte == 0x7f ? '?' : c;
    }
    return quoted + "'";
}

// Sets `parse`'s error and fault, and returns it.
ConditionParse& Fail(ConditionParse& parse, ConditionFault fault, std::string error,
                     std::string_view detail = {})
{
    // Sets all three fields together and returns the same object, so callers can write "return
    // Fail(...)". A refusal without a detail clears any earlier one.
    parse.fault = fault;
    parse.error = std::move(error);
    parse.detail = std::string(detail);
    return parse;
}

// The magnitude of an integer type's smallest value (`negative`) or of its
// largest.
std::uint64_t LargestMagnitude(ValueType type, bool negative)
{
    // For s8, bits is 8 and half is 128, giving 128 for the negative side and 127 for the
    // positive. For u8 the shift keeps the low 8 bits, giving 255, and the negative side is 0.
    const std::size_t bits = 8 * ValueSize(type);
    if (!IsSignedType(type)) return negative ? 0 : ~std::uint64_t{0} >> (64 - bits);
    const std::uint64_t half = std::uint64_t{1} << (bits - 1);
    return negative ? half : half - 1;
}

// The values of an integer type, e.g. "-128 to 127".
std::string TypeRange(ValueType type)
{
    return TypeRangeText(type, " to ");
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

// The same "0x"/"0X" test that ParseOffset makes, shared here by integers and by the refusal of
// hexadecimal floats.
bool HasHexPrefix(std::string_view text)
{
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// An integer: an optional "-" (when `allowSign`), then decimal digits or "0x"
// and hexadecimal digits, making up all of `text`, of magnitude below 2^64.
NumberFault ParseInteger(std::string_view text, bool allowSign, Magnitude& number)
{
    // The "-" is taken before the prefix, so "-0x10" reads as negative with magnitude 16. "0x-10"
    // leaves "-10", which AllDigits refuses.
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
    // Once AllDigits has passed, from_chars can fail only on a magnitude of 2^64 or more, so any
    // error here is out of range.
    return error == std::errc() ? NumberFault::None : NumberFault::OutOfRange;
}

// A decimal number of f32 or f64 (f32 read as float, so its rounding is the
// type's own), finite and within the type's range.
NumberFault ParseDecimal(std::string_view text, ValueType type, double& value)
{
    // The hex and first-character checks look past one leading "-". from_chars is still given the
    // whole text, and it reads the sign itself.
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
        // The float is widened back to a double, so `value` holds the number already rounded to
        // f32.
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
    // A message reads like "'=abc': 'abc' is not a decimal or 0x hexadecimal number". Integer
    // out-of-range messages add the type's range, such as "(-128 to 127)".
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

ConditionFault FaultOf(NumberFault fault)
{
    // Maps the number parser's reason to the public fault. None falls through to
    // ConditionFault::None.
    switch (fault) {
    case NumberFault::None: break;
    case NumberFault::NotANumber: return ConditionFault::NotANumber;
    case NumberFault::Hexadecimal: return ConditionFault::Hexadecimal;
    case NumberFault::OutOfRange: return ConditionFault::OutOfRange;
    }
    return ConditionFault::None;
}

// Refuses number `text` of condition `whole` in `parse`.
void RefuseNumber(ConditionParse& parse, std::string_view whole, std::string_view text, ValueType type,
                  NumberFault fault, bool amount)
{
    parse.error = NumberMessage(whole, text, type, fault);
    // An out-of-range K gets its own fault, so the window can word it apart from an out-of-range V
    // or W.
    parse.fault =
        amount && fault == NumberFault::OutOfRange ? ConditionFault::AmountOutOfRange : FaultOf(fault);
    parse.detail = std::string(text);
}

// Whether a decimal number's digits before any exponent are all zeros.
bool AllZero(std::string_view text)
{
    // "1e-50" checks only "1" and so is not all zeros, while "0e5" and "-0.0" are. This lets a
    // typed zero through and refuses a tiny number that rounded to zero.
    for (char c : text.substr(0, text.find_first_of("eE"))) {
        if (c >= '1' && c <= '9') return false;
    }
    return true;
}

// A value V or W of `type` in condition `whole`, as the type's bits.
std::optional<std::uint64_t> ParseValue(std::string_view whole, std::string_view text, ValueType type,
                                        ConditionParse& parse)
{
    if (IsFloatType(type)) {
        double value = 0;
        NumberFault fault = ParseDecimal(text, type, value);
        // A number that rounds to zero would silently search for zero.
        if (fault == NumberFault::None && value == 0 && !AllZero(text)) fault = NumberFault::OutOfRange;
        if (fault != NumberFault::None) {
            RefuseNumber(parse, whole, text, type, fault, false);
            return std::nullopt;
        }
        // For f32 the 32 bits are returned widened into the 64-bit result.
        if (type == ValueType::F32) return std::bit_cast<std::uint32_t>(static_cast<float>(value));
        return std::bit_cast<std::uint64_t>(value);
    }
    Magnitude number;
    NumberFault fault = ParseInteger(text, true, number);
    // "-0" passes for unsigned types, since both the magnitude and the negative limit are 0. "-1"
    // for u8 exceeds the limit of 0 and is refused.
    if (fault == NumberFault::None && number.value > LargestMagnitude(type, number.negative))
        fault = NumberFault::OutOfRange;
    if (fault != NumberFault::None) {
        RefuseNumber(parse, whole, text, type, fault, false);
        return std::nullopt;
    }
    // Negation in 64 bits is two's complement. Masking to the type's width then gives its own bit
    // pattern: s8 "-1" gives 0xFF, and s16 "-2" gives 0xFFFE.
    const std::uint64_t bits = number.negative ? std::uint64_t{0} - number.value : number.value;
    return bits & LargestChange(type);
}

// The K of "+K" or "-K" (`text` is what follows the sign), as
// TrackCondition::amount holds it.
std::optional<std::uint64_t> ParseAmount(std::string_view whole, std::string_view text, ValueType type,
                                         ConditionParse& parse)
{
    if (IsFloatType(type)) {
        // K is a difference, kept as a double for f32 too.
        double value = 0;
        // `text` is what follows the condition's own sign, so a further "-" (as in "--5") is
        // refused as no number. The number is read as f64, even for f32.
        NumberFault fault = !text.empty() && text.front() == '-' ? NumberFault::NotANumber
                                                                 : ParseDecimal(text, ValueType::F64, value);
        const double largest =
            type == ValueType::F32 ? std::numeric_limits<float>::max() : std::numeric_limits<double>::max();
        // A K above the f32 maximum could never be reached by an f32 value, so it is refused even
        // though a double holds it.
        if (fault == NumberFault::None && value > largest) fault = NumberFault::OutOfRange;
        if (fault != NumberFault::None) {
            RefuseNumber(parse, whole, text, type, fault, true);
            return std::nullopt;
        }
        // Only an exact zero is refused here; "0.0" and "0e3" land here.
        if (value == 0) {
            Fail(parse, ConditionFault::AmountZero, Quoted(whole) + ": the amount must be greater than 0",
                 text);
            return std::nullopt;
        }
        return std::bit_cast<std::uint64_t>(value);
    }
    Magnitude number;
    const NumberFault fault = ParseInteger(text, false, number);
    // Only "no number" keeps the number message. Both an overflowing magnitude and one above the
    // type's largest change become one AmountOutOfRange message, "(1 to 255)" for u8 and s8.
    if (fault == NumberFault::NotANumber) {
        RefuseNumber(parse, whole, text, type, fault, true);
        return std::nullopt;
    }
    if (fault == NumberFault::None && number.value == 0) {
        Fail(parse, ConditionFault::AmountZero, Quoted(whole) + ": the amount must be at least 1", text);
        return std::nullopt;
    }
    if (fault != NumberFault::None || number.value > LargestChange(type)) {
        Fail(parse, ConditionFault::AmountOutOfRange,
             Quoted(whole) + ": the amount is out of range for " + std::string(ValueTypeName(type)) +
                 " (1 to " + std::to_string(LargestChange(type)) + ")",
             text);
        return std::nullopt;
    }
    return number.value;
}

// Whether bits `a` hold a number greater than bits `b` of `type`.
bool Greater(ValueType type, std::uint64_t a, std::uint64_t b)
{
    // Compares as the type's numbers, not as raw bits. For s8 "-1..1", low is 0xFF and high is
    // 0x01, which a raw comparison would call reversed.
    if (IsFloatType(type)) return FloatValue(type, a) > FloatValue(type, b);
    if (IsSignedType(type)) return SignedValue(type, a) > SignedValue(type, b);
    return a > b;
}

// What follows a relative kind: "@k" names the snapshot to compare with.
struct Reference {
    bool given = false;
    std::string_view text;  // what follows "@"
};

// Splits "@k" off the end of `text` (a text condition's "@" inside its
// quotes is the text's own: `searchFrom` starts past them).
std::string_view SplitReference(std::string_view text, std::size_t searchFrom, Reference& reference)
{
    // The first '@' at or after `searchFrom` splits the text. "==@1" leaves "==" with reference
    // "1", and "@" alone gives an empty reference text.
    const std::size_t at = text.find('@', searchFrom);
    if (at == std::string_view::npos) return text;
    reference.given = true;
    reference.text = text.substr(at + 1);
    return text.substr(0, at);
}

// Where the condition stands: its snapshot's place when known.
struct Place {
    bool isFirst = false;
    std::optional<std::size_t> snapshot;  // from 0
};

// Reads "@k" for a relative condition (or refuses it after any other kind).
void ReadReference(std::string_view whole, const Reference& reference, const Place& place,
                   ConditionParse& parse)
{
    // An earlier refusal wins, so only one fault is ever reported.
    if (!reference.given || !parse.Ok()) return;
    if (!IsRelative(parse.condition.kind)) {
        Fail(parse, ConditionFault::ReferenceNotRelative,
             Quoted(whole) + ": only ==, !=, >, <, +K and -K compare with another snapshot");
        return;
    }
    std::uint32_t k = 0;
    const std::string_view digits = reference.text;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), k);
    // AllDigits refuses an empty text or any sign. Zero is refused because snapshots are counted
    // from 1.
    if (!AllDigits(digits, 10) || error != std::errc() || end != digits.data() + digits.size() || k == 0) {
        Fail(parse, ConditionFault::BadReference,
             Quoted(whole) + ": '@' takes the number of an earlier snapshot (1 is the first)", digits);
        return;
    }
    // A first snapshot counts as place 0, so any k exceeds it. With no known place, as from
    // ParseCondition with isFirst false, no upper limit is checked.
    const std::optional<std::size_t> self = place.isFirst ? std::optional<std::size_t>(0) : place.snapshot;
    // At snapshot 2 (the third), k may be 1 or 2; "@3" is refused with "(1 to 2)".
    if (self && k > *self) {
        const std::string tail =
            *self == 0 ? ", and the first snapshot has none" : " (1 to " + std::to_string(*self) + ")";
        Fail(parse, ConditionFault::LaterReference,
             Quoted(whole) + ": @" + std::string(digits) + " must name an earlier snapshot" + tail, digits);
        return;
    }
    // The stored reference counts from 0, so "@1" becomes 0.
    parse.condition.reference = k - 1;
}

ConditionParse Parse(std::string_view whole, ValueType type, const Place& place)
{
    ConditionParse parse;
    TrackCondition& condition = parse.condition;
    if (whole.empty())
        return Fail(parse, ConditionFault::Empty, "empty condition; " + std::string(kExpected));
    Reference reference;
    const std::string_view text = SplitReference(whole, 0, reference);
    // Whether the kind may stand here: a relative kind needs a snapshot before.
    const bool first = place.isFirst || place.snapshot == std::size_t{0};
    // The kind is set even when refused; the public wrappers reset the condition whenever the
    // parse failed.
    const auto relative = [&](ConditionKind kind) {
        condition.kind = kind;
        if (first && !reference.given)
            Fail(parse, ConditionFault::RelativeFirst,
                 Quoted(whole) + ": compares with the previous snapshot, and the first snapshot has none");
    };
    const auto done = [&]() -> ConditionParse& {
        ReadReference(whole, reference, place, parse);
        return parse;
    };
    // The whole text was only "@k".
    if (text.empty()) {
        return Fail(parse, ConditionFault::Unknown,
                    Quoted(whole) + ": unknown condition; " + std::string(kExpected));
    }
    // "*" still goes through done(), so "*@1" is refused as ReferenceNotRelative.
    if (text == "*") return done();
    if (text == "==") {
        relative(ConditionKind::Unchanged);
        return done();
    }
    if (text == "!=") {
        relative(ConditionKind::Changed);
        return done();
    }
    if (text == ">") {
        relative(ConditionKind::Increased);
        return done();
    }
    if (text == "<") {
        relative(ConditionKind::Decreased);
        return done();
    }

    // "=" is tested before "..", so "=1..2" reads as Equal and its value "1..2" is refused. The
    // ".." test comes before "+"/"-", so "-5..-1" reads as a range rather than as DecreasedBy.
    if (text.front() == '=') {
        condition.kind = ConditionKind::Equal;
        if (const auto value = ParseValue(whole, text.substr(1), type, parse)) condition.low = *value;
        return done();
    }
    // The first ".." splits the text. For a float type, "1...5" reads as 1 to .5 and is then
    // refused as StartAboveEnd.
    if (const std::size_t dots = text.find(".."); dots != std::string_view::npos) {
        condition.kind = ConditionKind::Range;
        const auto low = ParseValue(whole, text.substr(0, dots), type, parse);
        // A failing value has already set the refusal, so the reference is not examined.
        if (!low) return parse;
        const auto high = ParseValue(whole, text.substr(dots + 2), type, parse);
        if (!high) return parse;
        if (Greater(type, *low, *high))
            return Fail(parse, ConditionFault::StartAboveEnd,
                        Quoted(whole) + ": the start is greater than the end");
        condition.low = *low;
        condition.high = *high;
        return done();
    }
    if (text.front() == '+' || text.front() == '-') {
        relative(text.front() == '+' ? ConditionKind::IncreasedBy : ConditionKind::DecreasedBy);
        // RelativeFirst is reported before any fault in K.
        if (!parse.Ok()) return parse;
        if (const auto amount = ParseAmount(whole, text.substr(1), type, parse)) condition.amount = *amount;
        return done();
    }
    return Fail(parse, ConditionFault::Unknown,
                Quoted(whole) + ": unknown condition; " + std::string(kExpected));
}

// The list of forms for a text search's unknown condition.
constexpr std::string_view kTextExpected = "expected *, =\"...\", == or !=";

ConditionParse ParseText(std::string_view whole, TextEncoding encoding, std::size_t snapshot)
{
    ConditionParse parse;
    TrackCondition& condition = parse.condition;
    if (whole.empty())
        return Fail(parse, ConditionFault::Empty, "empty condition; " + std::string(kTextExpected));
    const Place place{false, snapshot};
    Reference reference;
    // ="TEXT": the text runs from the first double quote to the last.
    const bool quoted = whole.size() >= 2 && whole[0] == '=' && whole[1] == '"';
    const std::size_t close = quoted ? whole.rfind('"') : std::string_view::npos;
    // Here the only quote is the opening one, as in "=\"abc".
    if (quoted && close == 1) {
        return Fail(parse, ConditionFault::TextNotQuoted,
                    Quoted(whole) + ": a text is written between double quotes: =\"...\"");
    }
    // Searching for '@' starts after the closing quote, so "=\"a@b\"@1" keeps "a@b" as the text.
    const std::string_view text = SplitReference(whole, quoted ? close + 1 : 0, reference);
    if (quoted) {
        // Anything after the closing quote other than "@k", as in "=\"a\"x", leaves text longer
        // than the quoted part.
        if (text.size() != close + 1) {
            return Fail(parse, ConditionFault::TextNotQuoted,
                        Quoted(whole) + ": a text is written between double quotes: =\"...\"");
        }
        condition.kind = ConditionKind::Equal;
        // Inner quotes are kept, so "=\"a\"b\"" searches for a"b.
        const std::string_view typed = text.substr(2, close - 2);
        if (typed.empty())
            return Fail(parse, ConditionFault::TextEmpty, Quoted(whole) + ": the text is empty");
        const EncodedText bytes = EncodeText(typed, encoding);
        const std::string name(TextEncodingName(encoding));
        if (!bytes.Ok()) {
            return Fail(parse, ConditionFault::TextNotStored,
                        Quoted(whole) + ": " + name + " cannot store every character of the text", typed);
        }
        // The limit is counted in encoded bytes rather than typed characters, so the same text may
        // pass in one encoding and fail in another.
        if (bytes.bytes.size() > kMaxTextBytes) {
            return Fail(parse, ConditionFault::TextTooLong,
                        Quoted(whole) + ": the text takes more than " + std::to_string(kMaxTextBytes) +
                            " bytes in " + name,
                        typed);
        }
        condition.text = bytes.bytes;
        // Equal is not relative, so a trailing "@k" is refused here as ReferenceNotRelative.
        ReadReference(whole, reference, place, parse);
        return parse;
    }
    if (text == "*" || text == "==" || text == "!=") {
        condition.kind = text == "*"    ? ConditionKind::Any
                         : text == "==" ? ConditionKind::Unchanged
                                        : ConditionKind::Changed;
        // Unlike Parse, this check does not stop at a given reference; ReadReference then refuses
        // a reference on snapshot 0.
        if (condition.kind != ConditionKind::Any && snapshot == 0 && !reference.given) {
            return Fail(
                parse, ConditionFault::RelativeFirst,
                Quoted(whole) + ": compares with the previous snapshot, and the first snapshot has none");
        }
        ReadReference(whole, reference, place, parse);
        return parse;
    }
    // A value without quotes, such as "=abc".
    if (!text.empty() && text.front() == '=') {
        return Fail(parse, ConditionFault::TextNotQuoted,
                    Quoted(whole) + ": a text is written between double quotes: =\"...\"");
    }
    // These forms are recognised only so they can get a clearer refusal than Unknown.
    if (text == ">" || text == "<" || text.find("..") != std::string_view::npos ||
        (!text.empty() && (text.front() == '+' || text.front() == '-'))) {
        return Fail(parse, ConditionFault::NotForText,
                    Quoted(whole) + ": a text search takes only *, =\"...\", == and !=");
    }
    return Fail(parse, ConditionFault::Unknown,
                Quoted(whole) + ": unknown condition; " + std::string(kTextExpected));
}

}  // namespace

ConditionParse ParseCondition(std::string_view text, ValueType type, bool isFirst)
{
    // With no snapshot index, only isFirst decides whether a relative kind may stand, and "@k" is
    // checked only for k >= 1.
    ConditionParse parse = Parse(text, type, Place{isFirst, std::nullopt});
    if (!parse.Ok()) parse.condition = {};
    return parse;
}

std::optional<std::uint64_t> ParseTypedNumber(std::string_view whole, std::string_view number, ValueType type,
                                              std::string& error)
{
    // A scratch parse collects the refusal; its error stays empty on success, so `error` is
    // cleared then.
    ConditionParse parse;
    const std::optional<std::uint64_t> bits = ParseValue(whole, number, type, parse);
    error = std::move(parse.error);
    return bits;
}

ConditionParse ParseSnapshotCondition(std::string_view text, ValueType type, std::size_t snapshot)
{
    ConditionParse parse = Parse(text, type, Place{false, snapshot});
    if (!parse.Ok()) parse.condition = {};
    return parse;
}

ConditionParse ParseTextCondition(std::string_view text, TextEncoding encoding, std::size_t snapshot)
{
    ConditionParse parse = ParseText(text, encoding, snapshot);
    if (!parse.Ok()) parse.condition = {};
    return parse;
}

namespace {

std::string ReferenceSuffix(const TrackCondition& condition)
{
    if (!condition.reference) return {};
    char text[16] = {'@'};
    // Adding 1 in 64 bits keeps the largest uint32 reference from wrapping to 0. Ten digits and
    // the '@' fit in the 16-character buffer.
    const auto end = std::to_chars(text + 1, text + sizeof text, std::uint64_t{*condition.reference} + 1).ptr;
    return std::string(text, end);
}

std::string KindText(const TrackCondition& condition, ValueType type)
{
    switch (condition.kind) {
    case ConditionKind::Any: return "*";
    // Values print in decimal through ValueText, so "=0x4b0" comes back as "=1200".
    case ConditionKind::Equal: return std::string("=").append(ValueText(type, condition.low));
    case ConditionKind::Range: return ValueText(type, condition.low) + ".." + ValueText(type, condition.high);
    case ConditionKind::Unchanged: return "==";
    case ConditionKind::Changed: return "!=";
    case ConditionKind::Increased: return ">";
    case ConditionKind::Decreased: return "<";
    case ConditionKind::IncreasedBy:
    case ConditionKind::DecreasedBy: {
        std::string text = condition.kind == ConditionKind::IncreasedBy ? "+" : "-";
        // For float types K is stored as double bits even for f32, so it is always printed as f64.
        text += IsFloatType(type) ? ValueText(ValueType::F64, condition.amount)
                                  : std::to_string(condition.amount);
        return text;
    }
    }
    // Reached only for a kind value outside the enumerators.
    return "*";
}

}  // namespace

// ParseCondition reads this text back to the same condition.
std::string ConditionText(const TrackCondition& condition, ValueType type)
{
    return KindText(condition, type) + ReferenceSuffix(condition);
}

std::string TextConditionText(const TrackCondition& condition, TextEncoding encoding)
{
    if (condition.kind == ConditionKind::Equal)
        return "=\"" + DecodeText(condition.text, encoding) + "\"" + ReferenceSuffix(condition);
    // Text conditions other than Equal are "*", "==" or "!=", which do not depend on the value
    // type, so U8 serves only as a placeholder.
    return KindText(condition, ValueType::U8) + ReferenceSuffix(condition);
}

std::string TypeRangeText(ValueType type, std::string_view to)
{
    // For s8 this gives "-128" + to + "127". For u8 the negative side is 0, giving "0" + to +
    // "255".
    const std::uint64_t low = LargestMagnitude(type, true);
    std::string range = low == 0 ? "0" : "-";
    if (low != 0) range += std::to_string(low);
    range += to;
    range += std::to_string(LargestMagnitude(type, false));
    return range;
}

std::uint64_t LargestChange(ValueType type)
{
    // For a 1-byte type the shift is 56, giving 255 for both u8 and s8. For 8-byte types the shift
    // is 0, giving all 64 bits set.
    return ~std::uint64_t{0} >> (64 - 8 * ValueSize(type));
}

}  // namespace quarnel
