// What a written value is: a number of a tracking type in a byte order, or a
// text in an encoding; reading the value from the user's text into the bytes
// it is stored as, and showing stored bytes as a value again.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/values/track_text.h"
#include "core/values/track_value.h"

namespace quarnel {

// A number of `type`, stored in ValueSize(type) bytes in `order`.
struct NumberFormat {
    ValueType type = ValueType::U8;
    ByteOrder order = ByteOrder::Little;
};

// A text, stored as its bytes in `encoding` with no terminator.
struct TextFormat {
    TextEncoding encoding = TextEncoding::Utf8;
};

using WriteFormat = std::variant<NumberFormat, TextFormat>;

// The bytes a value is stored as, or why the text is no such value.
struct EncodedValue {
    std::string bytes;
    std::string error;  // empty when read; else one line of English, no line end
    [[nodiscard]] bool Ok() const { return error.empty(); }
};

// Reads `text` as a value of `format` and encodes it. A number is read as a
// tracking condition's "=V" reads one (decimal or 0x for integers, where 0x
// gives a number, never a bit pattern: 0xFF does not fit s8; decimal with an
// optional exponent for f32 and f64, within the type's finite range); it must
// fit the type. A text is UTF-8, encoded strictly (EncodeText) and not empty.
// `whole` is the argument that holds `text` ("16=1200"), quoted in messages.
// Any integer width ValueSize gives is encoded alike.
[[nodiscard]] EncodedValue EncodeValue(std::string_view whole, std::string_view text,
                                       const WriteFormat& format);

// The value stored as `bytes` (as many as the value takes) in `format`, as
// UTF-8 for showing: a number as the tracking report's decimal text
// ("-128", "3.5"), a text between double quotes with what does not decode as
// "?" ("\"あい\"").
[[nodiscard]] std::string ShowValue(std::string_view bytes, const WriteFormat& format);

// "4b 04 00 00": bytes in lower-case hexadecimal (as the number column), separated by spaces.
[[nodiscard]] std::string ShowBytes(std::string_view bytes);

// How many bytes a value of `format` takes: the type's size, or nothing for
// a text, whose length is its own.
[[nodiscard]] std::optional<std::size_t> FixedSize(const WriteFormat& format);

}  // namespace quarnel
