// The sentences that open each search's report.
#include "core/search/search_description.h"

#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "core/base/texts.h"
#include "core/report/report_lines.h"
#include "core/values/number_column.h"
#include "core/values/track_format.h"

namespace quarnel {
namespace {

// Joins the parts in the given order with no separator; an empty list gives an empty string.
std::string Concat(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (std::string_view part : parts) text += part;
    return text;
}

// "%5lu(0x%04x)" of a value as a 32-bit unsigned number, as the sentences
// print it (a value outside 0..255 never reaches them from the windows).
std::string ValueColumn(int value)
{
    std::string text;
    // The cast wraps a negative value instead of rejecting it: -1 is printed as 4294967295 in the
    // column.
    AppendNumberColumn(text, static_cast<std::uint32_t>(value));
    return text;
}

// "に、%4d(0x%02x%s)変化しているオフセットを検索します。" with the amount, its
// size and the direction word.
std::string ChangeSentence(const SearchRequest& request)
{
    const int amount = ChangeAmount(request);
    // The magnitude is taken in unsigned arithmetic so that the most negative int does not
    // overflow; an amount of -5 gives 5 and prints "  -5(0x05".
    const unsigned magnitude =
        amount < 0 ? 0u - static_cast<unsigned>(amount) : static_cast<unsigned>(amount);
    char numbers[48];
    // The count snprintf returns sizes the view below, so only the written characters are used; 48
    // bytes hold the longest int and eight hex digits.
    const int size = std::snprintf(numbers, sizeof numbers, "%4d(0x%02x", amount, magnitude);
    const std::string_view word =
        request.direction == ChangeDirection::Decrease ? texts::kDecrease : texts::kIncrease;
    // The closing parenthesis comes after the direction word, so the number, its hex form and the
    // word all sit inside one pair of parentheses.
    return Concat({texts::kNi, std::string_view(numbers, static_cast<std::size_t>(size)), word, ")",
                   texts::kSearchChanged});
}

}  // namespace

int ColumnsOf(SearchMode mode)
{
    return mode == SearchMode::SingleValue ? 1 : 2;
}

std::vector<std::string> DescriptionLines(const SearchRequest& request)
{
    // Each call turns one slot's path into its CP932 path line.
    auto path = [&](FileSlot slot) { return PathLine(request.Path(slot)); };
    switch (request.mode) {
    case SearchMode::SingleValue:
        // Only the target file's path is shown, since single-value search reads just that file.
        return {path(request.target),
                Concat({texts::kKara, ValueColumn(request.valueA), texts::kSearchOffsets})};
    case SearchMode::ValuePair:
        return {path(FileSlot::A), Concat({texts::kGa, ValueColumn(request.valueA), texts::kKatsu}),
                path(FileSlot::B), Concat({texts::kGa, ValueColumn(request.valueB), texts::kSearchOffsets})};
    case SearchMode::Match:
        return {path(FileSlot::A), path(FileSlot::B), std::string(texts::kSearchMatching)};
    case SearchMode::Change:
        // The word between the two paths joins them, as in "A から B"; the sentence with the amount
        // follows.
        return {path(FileSlot::A), std::string(texts::kKara), path(FileSlot::B), ChangeSentence(request)};
    case SearchMode::Difference:
        return {path(FileSlot::A), path(FileSlot::B), std::string(texts::kSearchDiffering)};
    }
    // Reached only for a mode value outside the five named ones.
    return {};
}

namespace {

// "、リトルエンディアン、" and the like, for the byte orders searched.
std::string_view OrdersText(ByteOrders orders)
{
    switch (orders) {
    case ByteOrders::Little: return texts::kLittleEndian;
    case ByteOrders::Big: return texts::kBigEndian;
    case ByteOrders::Both: return texts::kBothEndians;
    }
    // A value outside the three orders is described as both.
    return texts::kBothEndians;
}

// The sentences naming the types a search of every type left out, one per
// reason: "u8、s8は1200を表せないため、除外しました。"
std::vector<std::string> LeftOutLines(const TrackQuery& query)
{
    std::vector<std::string> lines;
    // `told` marks entries already named in an earlier sentence. For example, u8 and s8 sharing a
    // fault and the detail "1200", followed by f32 with a hex fault, give two lines: "u8、s8…" and
    // then "f32…". The sentences follow the order in which each group first appears.
    std::vector<bool> told(query.leftOut.size());
    for (std::size_t i = 0; i < query.leftOut.size(); ++i) {
        if (told[i]) continue;
        const LeftOutType& first = query.leftOut[i];
        std::string types;
        // The scan starts at i, so the first entry of a group is always among its types.
        for (std::size_t k = i; k < query.leftOut.size(); ++k) {
            const LeftOutType& other = query.leftOut[k];
            if (told[k] || other.fault != first.fault || other.detail != first.detail) continue;
            told[k] = true;
            if (!types.empty()) types += texts::kComma;
            types += ValueTypeName(other.type);
        }
        // The number as typed, kept to one line of CP932.
        const std::string number = PathLine(first.detail);
        // Any fault other than these two uses the plain "cannot hold" sentence.
        switch (first.fault) {
        case ConditionFault::Hexadecimal:
            lines.push_back(
                Concat({types, texts::kWa, texts::kHexadecimalNumber, number, texts::kDoNotRead}));
            break;
        case ConditionFault::AmountOutOfRange:
            lines.push_back(Concat({types, texts::kWa, texts::kDifference, number, texts::kCannotHold}));
            break;
        default: lines.push_back(Concat({types, texts::kWa, number, texts::kCannotHold})); break;
        }
    }
    return lines;
}

// The encoding's name as the heading gives it: "CP932", "UTF-16LE".
std::string EncodingCaption(TextEncoding encoding)
{
    std::string name(TextEncodingName(encoding));
    // Only ASCII a to z are raised; other bytes, such as '-' and digits, stay as they are, so
    // "utf-16le" becomes "UTF-16LE".
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return name;
}

}  // namespace

std::vector<std::string> TrackDescriptionLines(const TrackRequest& request)
{
    const TrackQuery& query = request.query;
    std::vector<std::string> lines;
    // Each snapshot adds two lines, its path and then its condition.
    for (std::size_t i = 0; i < request.paths.size(); ++i) {
        lines.push_back(PathLine(request.paths[i]));
        std::string condition;
        if (query.subject == TrackSubject::EveryType) {
            // As given: it was read for several types.
            condition = i < query.conditionTexts.size() ? PathLine(query.conditionTexts[i]) : "*";
        } else {
            // A snapshot with no parsed condition is described with a default-built condition.
            const TrackCondition read = i < query.conditions.size() ? query.conditions[i] : TrackCondition{};
            condition = query.subject == TrackSubject::Text
                            ? PathLine(TextConditionText(read, query.encoding))
                            : ConditionText(read, query.type);
        }
        lines.push_back(Concat({texts::kCondition, condition}));
    }
    switch (query.subject) {
    case TrackSubject::OneType: {
        // `size` is a named local, so the view built from it stays valid until Concat has copied
        // it. It appears only for aligned searches, such as "4" for a four-byte type.
        const std::string size = std::to_string(ValueSize(query.type));
        lines.push_back(
            Concat({ValueTypeName(query.type),
                    query.order == ByteOrder::Big ? texts::kBigEndian : texts::kLittleEndian,
                    query.aligned ? std::string_view(size) : std::string_view(),
                    query.aligned ? texts::kMultipleOffsets : texts::kEveryOffset, texts::kTrackValues}));
        break;
    }
    case TrackSubject::EveryType: {
        lines.push_back(Concat({texts::kEveryType, OrdersText(query.orders),
                                query.aligned ? texts::kTypeSizeMultipleOffsets : texts::kEveryOffset,
                                texts::kTrackValues}));
        // Sentences for left-out types follow the type sentence, one per distinct fault and
        // detail.
        for (std::string& line : LeftOutLines(query)) lines.push_back(std::move(line));
        break;
    }
    case TrackSubject::Text: {
        // The code unit size names the alignment step, for example 2 for UTF-16. It is shown only
        // when the search is aligned.
        const std::string unit = std::to_string(CodeUnitSize(query.encoding));
        lines.push_back(
            Concat({EncodingCaption(query.encoding), texts::kTextOf, std::to_string(TextLength(query)),
                    texts::kBytesClose, query.aligned ? std::string_view(unit) : std::string_view(),
                    query.aligned ? texts::kMultipleOffsets : texts::kEveryOffset, texts::kTrackValues}));
        break;
    }
    }
    return lines;
}

std::vector<std::string> RangesDescriptionLines(const RangesRequest& request)
{
    // The gap is printed in decimal bytes, and a gap of 0 prints "0".
    return {PathLine(request.paths[0]), PathLine(request.paths[1]),
            Concat({texts::kSearchRanges, std::to_string(request.mergeGap), texts::kBytesClosed})};
}

}  // namespace quarnel
