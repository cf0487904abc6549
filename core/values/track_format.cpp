// Writing a tracking search's values as text.
#include "core/values/track_format.h"

#include <bit>
#include <charconv>

#include "core/values/number_column.h"

namespace quarnel {
namespace {

struct IntegerColumn {
    std::size_t decimal;  // width of the decimal, right-aligned
    std::size_t hex;      // hexadecimal digits, zero-padded
};

// The decimal width is that of the type's longest value, e.g. "-32768" for s16.
IntegerColumn IntegerColumnOf(ValueType type)
{
    switch (type) {
    case ValueType::U8:
    case ValueType::S8:
    case ValueType::U16: return {5, 4};
    case ValueType::S16: return {6, 4};
    case ValueType::U32: return {10, 8};
    case ValueType::S32: return {11, 8};
    case ValueType::U64:
    case ValueType::S64: return {20, 16};
    case ValueType::F32:
    case ValueType::F64: break;
    }
    return {0, 0};
}

// The longest shortest text: a sign, 9 (f32) or 17 (f64) digits, a point and
// an exponent such as "e-38" or "e-308".
constexpr std::size_t kF32Width = 15;
constexpr std::size_t kF64Width = 24;

void AppendPadded(std::string& out, std::string_view text, std::size_t width)
{
    if (text.size() < width) out.append(width - text.size(), ' ');
    out.append(text);
}

}  // namespace

std::string ValueText(ValueType type, std::uint64_t bits)
{
    char text[32];
    std::to_chars_result result{};
    if (type == ValueType::F32)
        result =
            std::to_chars(text, text + sizeof text, std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    else if (type == ValueType::F64)
        result = std::to_chars(text, text + sizeof text, std::bit_cast<double>(bits));
    else if (IsSignedType(type))
        result = std::to_chars(text, text + sizeof text, SignedValue(type, bits));
    else
        result = std::to_chars(text, text + sizeof text, bits);
    return std::string(text, result.ptr);
}

std::size_t ValueColumnWidth(ValueType type)
{
    if (type == ValueType::F32) return kF32Width;
    if (type == ValueType::F64) return kF64Width;
    const IntegerColumn column = IntegerColumnOf(type);
    return column.decimal + 3 + column.hex + 1;
}

void AppendValueColumn(std::string& out, ValueType type, std::uint64_t bits)
{
    if (IsFloatType(type)) {
        AppendPadded(out, ValueText(type, bits), ValueColumnWidth(type));
        return;
    }
    const IntegerColumn column = IntegerColumnOf(type);
    AppendPadded(out, ValueText(type, bits), column.decimal);
    char hex[16];
    const auto end = std::to_chars(hex, hex + sizeof hex, bits, 16).ptr;
    const auto digits = static_cast<std::size_t>(end - hex);
    out.append("(0x");
    if (digits < column.hex) out.append(column.hex - digits, '0');
    out.append(hex, digits);
    out.push_back(')');
}

void AppendCandidateLine(std::string& out, std::uint64_t offset, ValueType type,
                         std::span<const std::uint64_t> values)
{
    AppendNumberColumn(out, offset);
    out.push_back('|');
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out.push_back(' ');
        AppendValueColumn(out, type, values[i]);
    }
}

void AppendCsvField(std::string& out, std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (char c : field) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void AppendCsvHeader(std::string& out, std::span<const std::string> snapshotNames)
{
    out.append("offset");
    for (const std::string& name : snapshotNames) {
        out.push_back(',');
        AppendCsvField(out, name);
    }
    out.append(kCsvLineEnd);
}

void AppendCsvRow(std::string& out, std::uint64_t offset, ValueType type,
                  std::span<const std::uint64_t> values)
{
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, offset).ptr);
    for (std::uint64_t bits : values) {
        out.push_back(',');
        out.append(ValueText(type, bits));
    }
    out.append(kCsvLineEnd);
}

}  // namespace quarnel
