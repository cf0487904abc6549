// Why the tracking window refuses a condition or a search, in Japanese: the
// core's fault codes worded for the window, and the user's own text shown
// inside a message so that it cannot break or turn the message around.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>

#include "core/values/track_condition.h"
#include "core/values/track_query.h"

// `text` as a message shows what the user typed: each control character and
// each character that changes the writing direction as "?", as the report's
// path lines show them, and past kShownChars characters cut with "…".
inline constexpr int kShownChars = 40;
[[nodiscard]] QString ShownText(const QString& text);

// What a condition is read for: its type (or every type), or a text's encoding.
struct ConditionTarget {
    quarnel::TrackSubject subject = quarnel::TrackSubject::OneType;
    quarnel::ValueType type = quarnel::ValueType::U8;
    quarnel::TextEncoding encoding = quarnel::TextEncoding::Cp932;
};

// A condition read for a target, and the type it was read for (for every
// type: the one whose reason says most when no type reads it).
struct TargetParse {
    quarnel::ConditionParse parse;
    quarnel::ValueType type = quarnel::ValueType::U8;
};

// The condition `text` of snapshot `row` (from 0), as typed (cleaned here,
// see CleanCondition), read for `target`: for every type, Ok when some type
// reads it.
[[nodiscard]] TargetParse ParseFor(const QString& text, const ConditionTarget& target, int row);

// The Japanese reason of a refused parse, without the line naming the snapshot.
[[nodiscard]] QString FaultReason(const TargetParse& read, const ConditionTarget& target, int row);

// The whole message for the condition `typed` of snapshot `row` refused as
// `read` says: "ﾌｧｲﾙ2の条件「=abc」が正しくありません。" and the reason on
// the next line (or, for a relative condition on the first snapshot, the
// message that says why it cannot stand there).
[[nodiscard]] QString ConditionMessage(const QString& typed, const TargetParse& read,
                                       const ConditionTarget& target, int row);

// A condition as typed, made readable for the core: full-width characters
// (an input method's "＝１２００") become their ASCII forms, and blanks around
// it go; the text between the double quotes of a text's ="..." stays as
// typed (full width and all), for that is what is looked for.
[[nodiscard]] QString CleanCondition(const QString& typed);

// The message for conditions that read one by one but not together
// (`read.queryFault` is not Condition), `typed` being the conditions as listed.
[[nodiscard]] QString QueryMessage(const quarnel::ConditionsRead& read, const QStringList& typed,
                                   const ConditionTarget& target);

// A type and byte order as the window names them: "u32 le", "u8 -".
[[nodiscard]] QString VariantName(const quarnel::ValueVariant& variant);
