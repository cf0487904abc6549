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
    AppendNumberColumn(text, static_cast<std::uint32_t>(value));
    return text;
}

// "に、%4d(0x%02x%s)変化しているオフセットを検索します。" with the amount, its
// size and the direction word.
std::string ChangeSentence(const SearchRequest& request)
{
    const int amount = ChangeAmount(request);
    const unsigned magnitude =
        amount < 0 ? 0u - static_cast<unsigned>(amount) : static_cast<unsigned>(amount);
    char numbers[48];
    const int size = std::snprintf(numbers, sizeof numbers, "%4d(0x%02x", amount, magnitude);
    const std::string_view word =
        request.direction == ChangeDirection::Decrease ? texts::kDecrease : texts::kIncrease;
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
    auto path = [&](FileSlot slot) { return PathLine(request.Path(slot)); };
    switch (request.mode) {
    case SearchMode::SingleValue:
        return {path(request.target),
                Concat({texts::kKara, ValueColumn(request.valueA), texts::kSearchOffsets})};
    case SearchMode::ValuePair:
        return {path(FileSlot::A), Concat({texts::kGa, ValueColumn(request.valueA), texts::kKatsu}),
                path(FileSlot::B), Concat({texts::kGa, ValueColumn(request.valueB), texts::kSearchOffsets})};
    case SearchMode::Match:
        return {path(FileSlot::A), path(FileSlot::B), std::string(texts::kSearchMatching)};
    case SearchMode::Change:
        return {path(FileSlot::A), std::string(texts::kKara), path(FileSlot::B), ChangeSentence(request)};
    case SearchMode::Difference:
        return {path(FileSlot::A), path(FileSlot::B), std::string(texts::kSearchDiffering)};
    }
    return {};
}

std::vector<std::string> TrackDescriptionLines(const TrackRequest& request)
{
    const TrackSpec& spec = request.spec;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < request.paths.size(); ++i) {
        lines.push_back(PathLine(request.paths[i]));
        const TrackCondition condition = i < spec.conditions.size() ? spec.conditions[i] : TrackCondition{};
        lines.push_back(Concat({texts::kCondition, ConditionText(condition, spec.type)}));
    }
    const std::string size = std::to_string(ValueSize(spec.type));
    lines.push_back(Concat(
        {ValueTypeName(spec.type), spec.order == ByteOrder::Big ? texts::kBigEndian : texts::kLittleEndian,
         spec.aligned ? std::string_view(size) : std::string_view(),
         spec.aligned ? texts::kMultipleOffsets : texts::kEveryOffset, texts::kTrackValues}));
    return lines;
}

std::vector<std::string> RangesDescriptionLines(const RangesRequest& request)
{
    return {PathLine(request.paths[0]), PathLine(request.paths[1]),
            Concat({texts::kSearchRanges, std::to_string(request.mergeGap), texts::kBytesClosed})};
}

}  // namespace quarnel
