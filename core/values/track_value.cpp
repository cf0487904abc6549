// Value types' names and the reading and storing of one value in either byte
// order.
#include "core/values/track_value.h"

#include <bit>
#include <cstring>

namespace quarnel {

// Searches kValueTypes for the type whose ValueTypeName equals `name`, so a name is taken only if
// ValueTypeName gives it back; the match is exact and case-sensitive.
std::optional<ValueType> ParseValueType(std::string_view name)
{
    for (ValueType type : kValueTypes) {
        if (ValueTypeName(type) == name) return type;
    }
    return std::nullopt;
}

std::string_view ValueTypeName(ValueType type)
{
    switch (type) {
    case ValueType::U8: return "u8";
    case ValueType::S8: return "s8";
    case ValueType::U16: return "u16";
    case ValueType::S16: return "s16";
    case ValueType::U24: return "u24";
    case ValueType::S24: return "s24";
    case ValueType::U32: return "u32";
    case ValueType::S32: return "s32";
    case ValueType::U64: return "u64";
    case ValueType::S64: return "s64";
    case ValueType::F32: return "f32";
    case ValueType::F64: return "f64";
    }
    // Reached only for a value outside the enumerators, which is then named as u8.
    return "u8";
}

// In little-endian order byte i lands at bit 8*i; in big-endian order the first byte is the
// highest. For example, u16 bytes 12 34 read as 0x1234 big-endian and 0x3412 little-endian.
std::uint64_t ReadValueBits(const std::uint8_t* bytes, ValueType type, ByteOrder order)
{
    const std::size_t size = ValueSize(type);
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t shift = order == ByteOrder::Little ? 8 * i : 8 * (size - 1 - i);
        bits |= std::uint64_t{bytes[i]} << shift;
    }
    return bits;
}

// Only the low ValueSize(type) bytes of `bits` are written; higher bits are dropped.
void StoreValueBits(std::uint8_t* bytes, ValueType type, ByteOrder order, std::uint64_t bits)
{
    const std::size_t size = ValueSize(type);
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t shift = order == ByteOrder::Little ? 8 * i : 8 * (size - 1 - i);
        bytes[i] = static_cast<std::uint8_t>(bits >> shift);
    }
}

std::int64_t SignedValue(ValueType type, std::uint64_t bits)
{
    if (!IsSignedType(type)) return static_cast<std::int64_t>(bits);
    // For s24 with bits 0xFFFFFF, `unused` is 40: shifting left gives 0xFFFFFF0000000000, and
    // shifting back right 40 gives -1.
    const std::size_t unused = 64 - 8 * ValueSize(type);
    // Shifting the sign bit to the top and back extends it.
    return static_cast<std::int64_t>(bits << unused) >> unused;
}

// Every type other than F32 is read as f64 bits; F32 uses only the low 32 bits.
double FloatValue(ValueType type, std::uint64_t bits)
{
    if (type == ValueType::F32) return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    return std::bit_cast<double>(bits);
}

}  // namespace quarnel
