// The value types a tracking search reads from its snapshots: their names,
// sizes and byte orders, and the reading of one stored value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quarnel {

// U24 and S24 came later and are numbered after the others; kValueTypes
// gives the order users see.
enum class ValueType : std::uint8_t { U8, S8, U16, S16, U32, S32, U64, S64, F32, F64, U24, S24 };

// How a value wider than a byte is stored.
enum class ByteOrder : std::uint8_t { Little, Big };

// Every type, in the order the companion's help and the window list them.
inline constexpr ValueType kValueTypes[] = {ValueType::U8,  ValueType::S8,  ValueType::U16, ValueType::S16,
                                            ValueType::U24, ValueType::S24, ValueType::U32, ValueType::S32,
                                            ValueType::U64, ValueType::S64, ValueType::F32, ValueType::F64};

// The type named exactly "u8", "s8", "u16", "s16", "u24", "s24", "u32", "s32",
// "u64", "s64", "f32" or "f64" (lower case, nothing around it); empty for
// anything else.
[[nodiscard]] std::optional<ValueType> ParseValueType(std::string_view name);
// The name ParseValueType takes, e.g. "u32".
[[nodiscard]] std::string_view ValueTypeName(ValueType type);

// The size of a stored value in bytes: 1, 2, 3, 4 or 8.
[[nodiscard]] constexpr std::size_t ValueSize(ValueType type)
{
    switch (type) {
    case ValueType::U8:
    case ValueType::S8: return 1;
    case ValueType::U16:
    case ValueType::S16: return 2;
    case ValueType::U24:
    case ValueType::S24: return 3;
    case ValueType::U32:
    case ValueType::S32:
    case ValueType::F32: return 4;
    case ValueType::U64:
    case ValueType::S64:
    case ValueType::F64: return 8;
    }
    return 1;
}

[[nodiscard]] constexpr bool IsSignedType(ValueType type)
{
    return type == ValueType::S8 || type == ValueType::S16 || type == ValueType::S24 ||
           type == ValueType::S32 || type == ValueType::S64;
}

[[nodiscard]] constexpr bool IsFloatType(ValueType type)
{
    return type == ValueType::F32 || type == ValueType::F64;
}

// A value is carried as its type's bits: the ValueSize(type) bytes read in
// their byte order into the low bits of a std::uint64_t, the rest zero. So a
// s8 -1 is 0xff, a f32 1.0 is 0x3f800000. Every bit pattern is a value.

// The bits of the value stored at `bytes` (ValueSize(type) bytes, any
// alignment).
[[nodiscard]] std::uint64_t ReadValueBits(const std::uint8_t* bytes, ValueType type, ByteOrder order);
// The inverse: stores the type's bits of `bits` at `bytes`.
void StoreValueBits(std::uint8_t* bytes, ValueType type, ByteOrder order, std::uint64_t bits);

// The value of a signed type's bits (sign-extended). An unsigned type's value
// is its bits.
[[nodiscard]] std::int64_t SignedValue(ValueType type, std::uint64_t bits);
// The value of f32 or f64 bits as a double (a f32 widens exactly).
[[nodiscard]] double FloatValue(ValueType type, std::uint64_t bits);

}  // namespace quarnel
