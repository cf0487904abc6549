// Reading the conditions' texts for a search, and the checks they must pass
// as a whole.
#include "core/values/track_query.h"

#include <algorithm>

namespace quarnel {
namespace {

// The faults that say a type cannot hold a number, rather than that the
// number is no number at all.
bool SaysTooLarge(ConditionFault fault)
{
    // ReadEveryType prefers these faults when choosing which parse to report for a condition that
    // no type reads.
    return fault == ConditionFault::OutOfRange || fault == ConditionFault::AmountOutOfRange;
}

// Whether `fault` leaves a type out of a search of every type (the number is
// one some type holds) rather than refusing the condition outright.
bool LeavesTypeOut(ConditionFault fault)
{
    // Any other fault refuses the whole search instead of dropping one type.
    return SaysTooLarge(fault) || fault == ConditionFault::NotANumber || fault == ConditionFault::Hexadecimal;
}

// Builds a QueryFault::Condition result for snapshot `snapshot`, copying the parse's message,
// fault and detail.
ConditionsRead Refused(std::size_t snapshot, const ConditionParse& parse)
{
    ConditionsRead read;
    read.error = parse.error;
    read.queryFault = QueryFault::Condition;
    read.snapshot = snapshot;
    read.fault = parse.fault;
    read.detail = parse.detail;
    return read;
}

// Stops at the first condition that does not read. Conditions pushed before it stay until
// ReadConditions clears them.
ConditionsRead ReadOneType(TrackQuery& query, std::span<const std::string> texts)
{
    for (std::size_t j = 0; j < texts.size(); ++j) {
        const ConditionParse parse = ParseSnapshotCondition(texts[j], query.type, j);
        if (!parse.Ok()) return Refused(j, parse);
        query.conditions.push_back(parse.condition);
    }
    return {};
}

ConditionsRead ReadText(TrackQuery& query, std::span<const std::string> texts)
{
    ConditionsRead read;
    for (std::size_t j = 0; j < texts.size(); ++j) {
        const ConditionParse parse = ParseTextCondition(texts[j], query.encoding, j);
        if (!parse.Ok()) return Refused(j, parse);
        query.conditions.push_back(parse.condition);
        // Records each ="..." snapshot so that a length mismatch can list their texts.
        if (parse.condition.kind == ConditionKind::Equal) read.snapshots.push_back(j);
    }
    if (read.snapshots.empty()) {
        read.queryFault = QueryFault::NoText;
        read.error = "a text search needs at least one =\"...\" condition: it gives the length to look for";
    } else if (!TrackQueryError(query).empty()) {
        read.queryFault = QueryFault::TextLengthsDiffer;
        read.error = "the texts differ in length in " + std::string(TextEncodingName(query.encoding)) + ":";
        for (const std::size_t j : read.snapshots) {
            read.error += " " + texts[j] + " (" + std::to_string(query.conditions[j].text.size()) + " bytes)";
        }
    } else {
        // `snapshots` is meant only for TextLengthsDiffer, so it is emptied on success.
        read.snapshots.clear();
    }
    // Any failure leaves the query with no conditions.
    if (!read.Ok()) query.conditions.clear();
    return read;
}

// Leaves `query` with no conditions read.
void ForgetConditions(TrackQuery& query)
{
    query.conditions.clear();
    query.conditionTexts.clear();
    query.types.clear();
    query.leftOut.clear();
}

ConditionsRead ReadEveryType(TrackQuery& query, std::span<const std::string> texts)
{
    // Kept so that SnapshotCount can count snapshots even though conditions are held per type.
    query.conditionTexts.assign(texts.begin(), texts.end());
    for (const ValueType type : kValueTypes) {
        TypeConditions fit{type, {}};
        std::optional<LeftOutType> out;
        // The first fault that only leaves a type out ends that type's loop and becomes its
        // LeftOutType. Any other fault clears everything and refuses the search.
        for (std::size_t j = 0; j < texts.size() && !out; ++j) {
            const ConditionParse parse = ParseSnapshotCondition(texts[j], type, j);
            if (parse.Ok()) {
                fit.conditions.push_back(parse.condition);
                continue;
            }
            if (!LeavesTypeOut(parse.fault)) {
                ForgetConditions(query);
                return Refused(j, parse);
            }
            out = LeftOutType{type, j, parse.fault, parse.detail};
        }
        if (out)
            query.leftOut.push_back(*out);
        else
            query.types.push_back(std::move(fit));
    }
    if (!query.types.empty()) return {};
    // No type is left: a condition that no type reads says why best;
    // otherwise the types failed on different conditions.
    for (std::size_t j = 0; j < texts.size(); ++j) {
        std::optional<ConditionParse> told;
        bool someTypeReads = false;
        for (const ValueType type : kValueTypes) {
            const ConditionParse parse = ParseSnapshotCondition(texts[j], type, j);
            someTypeReads = someTypeReads || parse.Ok();
            if (!parse.Ok() && (!told || (SaysTooLarge(parse.fault) && !SaysTooLarge(told->fault))))
                told = parse;
        }
        if (!someTypeReads) {
            ForgetConditions(query);
            return Refused(j, *told);
        }
    }
    // Reached when every condition reads for some type, but no single type reads them all.
    ForgetConditions(query);
    ConditionsRead read;
    read.queryFault = QueryFault::NoTypeHoldsAll;
    read.error = "no type can hold every number the conditions name";
    return read;
}

}  // namespace

std::size_t SnapshotCount(const TrackQuery& query)
{
    // EveryType keeps its conditions per type, so its snapshots are counted from the texts.
    return query.subject == TrackSubject::EveryType ? query.conditionTexts.size() : query.conditions.size();
}

// With orders Both and types u8 and u16, this gives u8 le, u16 le, u16 be.
std::vector<ValueVariant> SearchedVariants(const TrackQuery& query)
{
    switch (query.subject) {
    case TrackSubject::OneType: return {{query.type, query.order}};
    case TrackSubject::Text: return {{ValueType::U8, ByteOrder::Little}};
    case TrackSubject::EveryType: break;
    }
    std::vector<ValueVariant> variants;
    for (const TypeConditions& fit : query.types) {
        if (ValueSize(fit.type) == 1) {
            variants.push_back({fit.type, ByteOrder::Little});
            continue;
        }
        if (query.orders != ByteOrders::Big) variants.push_back({fit.type, ByteOrder::Little});
        if (query.orders != ByteOrders::Little) variants.push_back({fit.type, ByteOrder::Big});
    }
    return variants;
}

// Takes the first ="..." condition. TrackQueryError requires all of them to share this length.
std::size_t TextLength(const TrackQuery& query)
{
    for (const TrackCondition& condition : query.conditions) {
        if (condition.kind == ConditionKind::Equal) return condition.text.size();
    }
    return 0;
}

std::string TrackQueryError(const TrackQuery& query)
{
    if (SnapshotCount(query) == 0) return "no snapshot to search";
    // `conditions.front()` needs a non-empty list. The SnapshotCount check and, for EveryType, the
    // per-type size check guarantee one.
    const auto checkReferences = [](const std::vector<TrackCondition>& conditions) -> std::string {
        if (IsRelative(conditions.front().kind))
            return "the first snapshot's condition compares with a previous snapshot, and there is none";
        for (std::size_t j = 1; j < conditions.size(); ++j) {
            // A relative condition must refer to an earlier snapshot. The message numbers
            // snapshots from 1.
            if (IsRelative(conditions[j].kind) && ReferenceOf(conditions[j], j) >= j) {
                return "snapshot " + std::to_string(j + 1) + "'s condition compares with snapshot " +
                       std::to_string(ReferenceOf(conditions[j], j) + 1) + ", which is not before it";
            }
        }
        return {};
    };
    switch (query.subject) {
    case TrackSubject::OneType: return checkReferences(query.conditions);
    case TrackSubject::EveryType:
        if (query.types.empty()) return "no type can hold every number the conditions name";
        for (const TypeConditions& fit : query.types) {
            if (fit.conditions.size() != query.conditionTexts.size())
                return "a type's conditions are not one per snapshot";
            if (std::string error = checkReferences(fit.conditions); !error.empty()) return error;
        }
        return {};
    case TrackSubject::Text: {
        if (std::string error = checkReferences(query.conditions); !error.empty()) return error;
        const std::size_t length = TextLength(query);
        if (length == 0) return "a text search needs at least one =\"...\" condition";
        for (const TrackCondition& condition : query.conditions) {
            if (condition.kind == ConditionKind::Equal && condition.text.size() != length)
                return "the texts differ in length";
            // Kinds that order numbers have no meaning for text, so only these four are taken.
            const bool textKind =
                condition.kind == ConditionKind::Any || condition.kind == ConditionKind::Equal ||
                condition.kind == ConditionKind::Unchanged || condition.kind == ConditionKind::Changed;
            if (!textKind) return "a text search takes only *, =\"...\", == and !=";
        }
        return {};
    }
    }
    return {};
}

ConditionsRead ReadConditions(TrackQuery& query, std::span<const std::string> texts)
{
    // Clearing first means a reused query keeps nothing from its last read.
    ForgetConditions(query);
    switch (query.subject) {
    case TrackSubject::OneType: {
        ConditionsRead read = ReadOneType(query, texts);
        // Drops the conditions that ReadOneType pushed before the failing one.
        if (!read.Ok()) query.conditions.clear();
        return read;
    }
    case TrackSubject::Text: return ReadText(query, texts);
    case TrackSubject::EveryType: return ReadEveryType(query, texts);
    }
    return {};
}

}  // namespace quarnel
