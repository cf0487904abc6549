// What a search request derives from its fields.
#include "core/search/search_request.h"

namespace quarnel {

int ChangeAmount(const SearchRequest& request)
{
    if (request.direction == ChangeDirection::Increase) return request.valueA;
    return static_cast<int>(0u - static_cast<unsigned>(request.valueA));
}

}  // namespace quarnel
