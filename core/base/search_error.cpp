// The words for the failures the system has no error number for.
#include "core/base/search_error.h"

#include <string>

namespace quarnel {
namespace {

class SearchErrorCategoryImpl final : public std::error_category {
public:
    const char* name() const noexcept override { return "quarnel.search"; }
    std::string message(int value) const override
    {
        // A value that is no SearchError falls out of the switch to the generic text below.
        switch (static_cast<SearchError>(value)) {
        case SearchError::NotARegularFile: return "Not a regular file";
        case SearchError::EndedEarly: return "File ended before its length (it shrank during the search)";
        case SearchError::ReportFull:
            return "The report can hold no more lines (memory and the temporary folder are full)";
        }
        return "Unknown search error";
    }
};

}  // namespace

const std::error_category& SearchErrorCategory()
{
    // One instance, built on first use, so every error_code of this category refers to the same
    // object; categories compare by identity.
    static const SearchErrorCategoryImpl category;
    return category;
}

std::error_code make_error_code(SearchError error)
{
    // Found by argument-dependent lookup, so a SearchError can be compared with a std::error_code.
    return {static_cast<int>(error), SearchErrorCategory()};
}

}  // namespace quarnel
