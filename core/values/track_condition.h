// The condition a tracking search puts on each snapshot's value: what it
// means, its text as the companion and the window take it (one parser for
// both), and that text read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/values/track_text.h"
#include "core/values/track_value.h"

namespace quarnel {

// What one snapshot's value x must satisfy; y is the value at the same offset
// of the snapshot it is compared with: the previous one, or the one its
// reference names ("==@1": the first). The kinds from Unchanged on compare
// with y, so the first snapshot cannot have them.
//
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

// Whether `kind` compares with another snapshot.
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
    // The snapshot a relative kind compares with, from 0, when the text named
    // one ("@k" names snapshot k - 1); none: the previous snapshot.
    std::optional<std::uint32_t> reference;
    // A text search's Equal: the text's bytes as stored in the search's encoding.
    std::string text;

    bool operator==(const TrackCondition&) const = default;
};

// The snapshot (from 0) that the relative condition of snapshot `snapshot`
// (from 1, as relative conditions never stand first) compares with.
[[nodiscard]] constexpr std::size_t ReferenceOf(const TrackCondition& condition, std::size_t snapshot)
{
    return condition.reference ? *condition.reference : snapshot - 1;
}

// The longest text a text search takes, in bytes of its encoding.
inline constexpr std::size_t kMaxTextBytes = 256;

// Why a condition's text was refused, for a caller that words the reason
// itself (the window, in Japanese); `detail` says what it was about.
enum class ConditionFault : std::uint8_t {
    None,
    Empty,                 // nothing typed
    Unknown,               // no form of condition
    NotANumber,            // detail: the text that is no number of the type
    Hexadecimal,           // detail: a 0x number, which f32 and f64 do not take
    OutOfRange,            // detail: V or W, outside the type's values
    StartAboveEnd,         // V..W with V > W
    AmountZero,            // +0, -0
    AmountOutOfRange,      // detail: K, above the type's largest change
    RelativeFirst,         // a kind that compares, on the first snapshot
    BadReference,          // detail: what follows "@", which is no snapshot's number
    LaterReference,        // detail: k of "@k", which is not before this snapshot
    ReferenceNotRelative,  // "@k" after a kind that compares with nothing
    TextNotQuoted,         // a text search's "=" without the text in double quotes
    TextEmpty,             // =""
    TextNotStored,         // detail: the text, which the encoding cannot store
    TextTooLong,           // detail: the text, longer than kMaxTextBytes stored
    NotForText             // a kind that text searches do not take
};

// A condition read from its text, or why the text is none.
struct ConditionParse {
    TrackCondition condition;  // Any when the text is none
    std::string error;         // empty when the text was read; else one line of English, no line end
    ConditionFault fault = ConditionFault::None;
    std::string detail;  // the part of the text the fault is about, as typed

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
//
// A relative kind may end in "@k", k the number of the snapshot to compare
// with (1 the first), which must come before this one: "==@1", "+5@2". With
// `isFirst` false this one's place is not known, and only k >= 1 is checked
// (TrackQueryError checks the rest).
[[nodiscard]] ConditionParse ParseCondition(std::string_view text, ValueType type, bool isFirst);
// The same for the condition of snapshot `snapshot` (from 0), whose "@k" must
// name one of the snapshots before it.
[[nodiscard]] ConditionParse ParseSnapshotCondition(std::string_view text, ValueType type,
                                                    std::size_t snapshot);
// A text search's condition of snapshot `snapshot`: "*", "==", "!=" (each
// with its optional "@k") or ="TEXT", TEXT being everything between the first
// and the last double quote, UTF-8, at least one character, which `encoding`
// must be able to store in at most kMaxTextBytes bytes.
[[nodiscard]] ConditionParse ParseTextCondition(std::string_view text, TextEncoding encoding,
                                                std::size_t snapshot);

// A number V of `type` as "=V" reads it (the same rules and messages), as
// the type's bits: `whole` is the text that holds it, quoted in the message.
// Empty, with `error` set to one line of English, when it is none. The patch
// and probe commands read the values they write with it.
[[nodiscard]] std::optional<std::uint64_t> ParseTypedNumber(std::string_view whole, std::string_view number,
                                                            ValueType type, std::string& error);

// The canonical text of a condition of `type`, which ParseCondition reads
// back to the same condition: numbers in decimal, f32 and f64 in the shortest
// text that reads back to the same value, and its "@k" if it has one. "=0x4b0"
// gives "=1200".
[[nodiscard]] std::string ConditionText(const TrackCondition& condition, ValueType type);
// The same for a text search's condition: ="TEXT" with the text decoded as
// DecodeText shows it.
[[nodiscard]] std::string TextConditionText(const TrackCondition& condition, TextEncoding encoding);

// An integer type's values, e.g. "-128" + `to` + "127", and its largest
// change (K of +K and -K), e.g. 255 for u8 and for s8.
[[nodiscard]] std::string TypeRangeText(ValueType type, std::string_view to);
[[nodiscard]] std::uint64_t LargestChange(ValueType type);

}  // namespace quarnel
