// The compare window's value table: the bytes at the caret in file A and
// file B read as each tracking type (u8 to f64) in the chosen byte order, and
// the change from A to B.
#pragma once

#include <QString>
#include <cstdint>
#include <span>

#include "core/values/track_value.h"

// One type's line of the value table. A file whose bytes end before the value
// does shows nothing for it, and then there is no change either.
struct CaretValue {
    QString a;
    QString b;
    QString change;  // B - A: "+5", "-3", "0"; exact for integers of any width
};

// The value of `type` at the start of `a` and of `b` (each the bytes the file
// has from the caret on, as many as it has).
[[nodiscard]] CaretValue ReadCaretValue(quarnel::ValueType type, quarnel::ByteOrder order,
                                        std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
