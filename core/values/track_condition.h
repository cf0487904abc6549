// The condition a tracking search puts on each snapshot's value: what it
// means, its text as the companion and the window take it, and that text
// read back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/values/track_value.h"

namespace quarnel {

// What one snapshot's value x must satisfy; y is the previous snapshot's
// value at the same offset. The kinds from Unchanged on compare with y, so
// the first snapshot cannot have them.
//
// Integers compare as the numbers they are, with no wrap: "+1" never takes a
// u8 from 255 to 0, and a s64 can increase by up to 2^64 - 1.
//
// f32 and f64 values compare as numbers (-0 equals +0), except that a NaN
// fails every condition but Any, as x and, for the kinds that compare with
// it, as y: an unchanged NaN is neither "==" nor "!=". Equal,
// IncreasedBy and DecreasedBy allow a relative error: x matches a target t when
// both are finite and |x - t| <= 1e-6 * max(|x|, |t|), so only a zero matches
// a target of 0. The targets are V rounded to the type, y + K and y - K
// (computed in double), and IncreasedBy also needs x > y, DecreasedBy x < y,
// so that a K too small to show at the value's size is not taken for no
// change. Range has no tolerance; its bounds are rounded to the type. An
// infinity matches no Equal, Range, IncreasedBy or DecreasedBy (their numbers
// are finite) and compares as a number otherwise.
enum class ConditionKind : std::uint8_t {
    Any,          // "*"    anything
    Equal,        // "=V"   x == V
    Range,        // "V..W" V <= x <= W
    Unchanged,    // "=="   x == y
    Changed,      // "!="   x != y
    Increased,    // ">"    x > y
    Decreased,    // "<"    x < y
    IncreasedBy,  // "+K"   x == y + K
    DecreasedBy   // "-K"   x == y - K
};

// Whether `kind` compares with the previous snapshot.
[[nodiscard]] constexpr bool IsRelative(ConditionKind kind)
{
    return kind >= ConditionKind::Unchanged;
}

// The relative error f32 and f64 values are allowed for Equal, IncreasedBy and
// DecreasedBy.
inline constexpr double kFloatTolerance = 1e-6;

// A condition for one value type (the type it was read for; its numbers mean
// nothing for another).
struct TrackCondition {
    ConditionKind kind = ConditionKind::Any;
    // Equal: V in `low`. Range: V in `low`, W in `high`. The type's bits of the
    // number (see track_value.h), for f32 and f64 the number rounded to the type.
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    // IncreasedBy and DecreasedBy: K > 0. For integer types K itself, at most
    // the type's largest change (255 for u8 and for s8); for f32 and f64 the
    // bits of K as a double, finite and at most the type's largest finite value.
    std::uint64_t amount = 0;

    bool operator==(const TrackCondition&) const = default;
};

// A condition read from its text, or why the text is none.
struct ConditionParse {
    TrackCondition condition;  // Any when the text is none
    std::string error;         // empty when the text was read; else one line of English, no line end

    [[nodiscard]] bool Ok() const { return error.empty(); }
};

// Reads one condition for a value of `type`; `isFirst` refuses the relative
// kinds. The text is one of "*", "=V", "V..W" (split at its first ".."), "==",
// "!=", ">", "<", "+K", "-K", with nothing around it. For integer types a
// number is decimal digits or "0x"/"0X" and hexadecimal digits, either one
// after an optional "-" for a negative number ("-0x10" is -16, never a bit
// pattern); it must fit the type, and K (no sign of its own) must lie from 1 to
// the type's largest change. For f32 and f64 a number is decimal (digits, an
// optional fraction and exponent, an optional "-"), finite, within the type's
// finite range, and not so small that it rounds to zero; K must be above 0.
[[nodiscard]] ConditionParse ParseCondition(std::string_view text, ValueType type, bool isFirst);

// A number V of `type` as "=V" reads it (the same rules and messages), as
// the type's bits: `whole` is the text that holds it, quoted in the message.
// Empty, with `error` set to one line of English, when it is none. The patch
// and probe commands read the values they write with it.
[[nodiscard]] std::optional<std::uint64_t> ParseTypedNumber(std::string_view whole, std::string_view number,
                                                            ValueType type, std::string& error);

// The canonical text of a condition of `type`, which ParseCondition reads
// back to the same condition: numbers in decimal, f32 and f64 in the shortest
// text that reads back to the same value. "=0x4b0" gives "=1200".
[[nodiscard]] std::string ConditionText(const TrackCondition& condition, ValueType type);

}  // namespace quarnel
