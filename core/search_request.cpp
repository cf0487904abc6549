// The conversions a search request needs from the windows' terms.
#include "core/search_request.h"

namespace quarnel {

std::optional<SearchMode> ModeOfTab(int index)
{
    switch (index) {
    case 0: return SearchMode::SingleValue;
    case 1: return SearchMode::ValuePair;
    case 2: return SearchMode::Match;
    case 3: return SearchMode::Change;
    case 4: return SearchMode::Difference;
    default: return std::nullopt;
    }
}

int ChangeAmount(const SearchRequest& request)
{
    if (request.direction == ChangeDirection::Increase) return request.valueA;
    return static_cast<int>(0u - static_cast<unsigned>(request.valueA));
}

}  // namespace quarnel
