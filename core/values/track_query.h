// What a tracking search looks for: one value type in one byte order, every
// type at once, or a text; the offsets; and one condition per snapshot, read
// from the texts the companion and the window are given in one way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/values/track_condition.h"
#include "core/values/track_text.h"
#include "core/values/track_value.h"

namespace quarnel {

// What a search reads at each offset.
enum class TrackSubject : std::uint8_t {
    OneType,    // a value of `type` in `order`
    EveryType,  // a value of each integer and float type, in the byte orders `orders` names
    Text        // a text of the conditions' length in `encoding`
};

// The byte orders a search of every type reads values in.
enum class ByteOrders : std::uint8_t { Little, Big, Both };

// One type of a search of every type, with the conditions read for it.
struct TypeConditions {
    ValueType type = ValueType::U8;
    std::vector<TrackCondition> conditions;  // one per snapshot
};

// A type left out of a search of every type: the first condition (its
// snapshot, from 0) that names a number the type cannot hold, and why, as
// the parse said (fault and the number, `detail`).
struct LeftOutType {
    ValueType type = ValueType::U8;
    std::size_t snapshot = 0;
    ConditionFault fault = ConditionFault::None;
    std::string detail;
};

// One type in one byte order that a search reads: a one-byte type has a
// single one, Little.
struct ValueVariant {
    ValueType type = ValueType::U8;
    ByteOrder order = ByteOrder::Little;

    bool operator==(const ValueVariant&) const = default;
};

// What to search for: one condition per snapshot, in the snapshots' order.
struct TrackQuery {
    ValueType type = ValueType::U8;
    ByteOrder order = ByteOrder::Little;
    // Only offsets that are multiples of the type's size (of a text's code
    // unit), counted from the files' start.
    bool aligned = false;
    // OneType: each one read for `type` (ParseCondition); the first one not
    // relative. Text: each one read for `encoding` (ParseTextCondition).
    std::vector<TrackCondition> conditions;

    TrackSubject subject = TrackSubject::OneType;
    // EveryType: the byte orders; each snapshot's condition as given; the
    // types that hold every number the conditions name, each with them read
    // for it; and the others, in kValueTypes' order.
    ByteOrders orders = ByteOrders::Both;
    std::vector<std::string> conditionTexts;
    std::vector<TypeConditions> types;
    std::vector<LeftOutType> leftOut;
    // Text: how the text is stored.
    TextEncoding encoding = TextEncoding::Cp932;
};

// The snapshots the query has a condition for.
[[nodiscard]] std::size_t SnapshotCount(const TrackQuery& query);

// The types and byte orders the search reads, in the order a candidate's
// lines come at one offset: by type as kValueTypes lists them, little-endian
// first. One for OneType (its type and order) and for Text (U8, Little).
[[nodiscard]] std::vector<ValueVariant> SearchedVariants(const TrackQuery& query);

// A text search's length: the bytes of its "=" texts; 0 when it has none.
[[nodiscard]] std::size_t TextLength(const TrackQuery& query);

// Why `query` cannot be searched, as one line of English; empty when it can:
// no snapshot, a first condition that compares with a previous snapshot, a
// condition that compares with a snapshot not before its own, a search of
// every type with no type left, a text search with no "=" text or "=" texts
// of different lengths.
[[nodiscard]] std::string TrackQueryError(const TrackQuery& query);

// Why conditions' texts make no search, beyond a single condition's fault.
enum class QueryFault : std::uint8_t {
    None,
    Condition,          // one condition does not read (for any type): see `fault`
    NoTypeHoldsAll,     // every condition reads for some type, but no type reads them all
    NoText,             // a text search with no ="..." condition: its length is unknown
    TextLengthsDiffer,  // the ="..." texts' stored lengths differ: see `snapshots`
};

// How reading the conditions' texts went.
struct ConditionsRead {
    std::string error;  // empty when read; else one line of English, no line end
    QueryFault queryFault = QueryFault::None;
    // Condition: the snapshot (from 0) whose condition does not read, and
    // the parse's fault and detail (for EveryType, of the type whose reason
    // says most).
    std::size_t snapshot = 0;
    ConditionFault fault = ConditionFault::None;
    std::string detail;
    // TextLengthsDiffer: the snapshots (from 0) with a ="..." text.
    std::vector<std::size_t> snapshots;

    [[nodiscard]] bool Ok() const { return error.empty(); }
};

// Reads one condition text per snapshot into `query` for its subject (its
// type, its encoding, or every type), filling `conditions`, or for
// EveryType `conditionTexts`, `types` and `leftOut`. The companion and the
// window both read conditions this way. On failure `query`'s conditions are
// left empty.
//
// Every type: a type is left out when some condition names a number it
// cannot hold (=1200 and u8, =-5 and an unsigned type, =3.5 and an integer,
// a K beyond its largest change, a 0x number and f32 or f64); a condition
// that no type reads is refused with its reason.
[[nodiscard]] ConditionsRead ReadConditions(TrackQuery& query, std::span<const std::string> texts);

}  // namespace quarnel
