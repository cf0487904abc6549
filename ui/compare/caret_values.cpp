// Reading the caret's bytes as values, and the change between the files:
// integers are subtracted in 128 bits, so u64 and s64 changes are exact.
#include "ui/compare/caret_values.h"

#include <bit>
#include <cmath>
#include <optional>

#include "core/values/track_format.h"

namespace {

// Wide enough for any difference of two 64-bit values: u64 0 minus u64 18446744073709551615 needs
// 65 bits, which no 64-bit type holds.
__extension__ using Wide = __int128;

std::optional<std::uint64_t> BitsAt(std::span<const std::uint8_t> bytes, quarnel::ValueType type,
                                    quarnel::ByteOrder order)
{
    // Too few bytes left gives no value, and the cell stays empty: 3 bytes from the caret to the
    // end of the file and a u32 give nullopt.
    if (bytes.size() < quarnel::ValueSize(type)) return std::nullopt;
    return quarnel::ReadValueBits(bytes.data(), type, order);
}

Wide IntegerOf(quarnel::ValueType type, std::uint64_t bits)
{
    // Signed types go through SignedValue before widening, so s8 bits 0xFF become -1, not 255;
    // unsigned bits widen as they are.
    return quarnel::IsSignedType(type) ? static_cast<Wide>(quarnel::SignedValue(type, bits))
                                       : static_cast<Wide>(bits);
}

QString WideText(Wide value)
{
    // Zero alone has no sign; every other change gets "+" or "-".
    if (value == 0) return QStringLiteral("0");
    const bool negative = value < 0;
    // The magnitude of the most negative 128-bit value is never reached:
    // differences of 64-bit values need 65 bits.
    Wide magnitude = negative ? -value : value;
    QString digits;
    while (magnitude != 0) {
        // Digits come least significant first and are prepended: 305 builds "5", "05", "305".
        digits.prepend(QLatin1Char(static_cast<char>('0' + static_cast<int>(magnitude % 10))));
        magnitude /= 10;
    }
    return (negative ? QStringLiteral("-") : QStringLiteral("+")) + digits;
}

QString FloatChange(double a, double b)
{
    const double change = b - a;
    // Only +0.0 shows as a plain "0"; -0.0 (sign bit set) and NaN go on to ValueText.
    if (change == 0 && !std::signbit(change)) return QStringLiteral("0");
    const QString text = QString::fromStdString(
        quarnel::ValueText(quarnel::ValueType::F64, std::bit_cast<std::uint64_t>(change)));
    // Only a positive change gets a "+"; a negative one or NaN keeps ValueText's text as it is.
    return change > 0 ? QStringLiteral("+") + text : text;
}

}  // namespace

CaretValue ReadCaretValue(quarnel::ValueType type, quarnel::ByteOrder order, std::span<const std::uint8_t> a,
                          std::span<const std::uint8_t> b)
{
    CaretValue value;
    const std::optional<std::uint64_t> bitsA = BitsAt(a, type, order);
    const std::optional<std::uint64_t> bitsB = BitsAt(b, type, order);
    if (bitsA) value.a = QString::fromStdString(quarnel::ValueText(type, *bitsA));
    if (bitsB) value.b = QString::fromStdString(quarnel::ValueText(type, *bitsB));
    // Without both values there is no change, but the side that was read still shows its value.
    if (!bitsA || !bitsB) return value;
    if (quarnel::IsFloatType(type)) {
        value.change = FloatChange(quarnel::FloatValue(type, *bitsA), quarnel::FloatValue(type, *bitsB));
    } else {
        // B minus A in 128 bits, so u64 A = 1 and B = 0 give "-1" rather than wrapping.
        value.change = WideText(IntegerOf(type, *bitsB) - IntegerOf(type, *bitsA));
    }
    return value;
}
