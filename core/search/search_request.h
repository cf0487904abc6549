// What one search is asked to do, as a plain value: it can be built anywhere,
// copied, and handed to whatever thread runs it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quarnel {

// The five searches, in the order of the main window's tabs.
enum class SearchMode : std::uint8_t {
    SingleValue,  // the offsets at which the target file holds value A
    ValuePair,    // file A holds value A and file B value B
    Match,        // both files hold the same byte
    Change,       // file B's byte is file A's plus or minus value A
    Difference    // the two bytes differ
};

enum class FileSlot : std::uint8_t { A, B };

// Whether change search looks for B = A + value A or B = A - value A.
enum class ChangeDirection : std::uint8_t { Increase, Decrease };

struct SearchRequest {
    SearchMode mode = SearchMode::SingleValue;
    // The paths of file A and file B as the operating system takes them
    // (bytes, usually UTF-8), of any length.
    std::array<std::string, 2> paths;
    // The values of the value fields. The windows give bytes (0..255); a
    // value outside that range is printed as given and matches nothing.
    int valueA = 0;
    int valueB = 0;
    ChangeDirection direction = ChangeDirection::Increase;
    // The file single-value search reads.
    FileSlot target = FileSlot::A;

    [[nodiscard]] const std::string& Path(FileSlot slot) const { return paths[static_cast<int>(slot)]; }
};

// Change search's amount: value A for an increase, minus value A for a
// decrease (wrapping, not overflowing, for the most negative int).
[[nodiscard]] int ChangeAmount(const SearchRequest& request);

}  // namespace quarnel
