// Writing a tracking search's values as text.
#include "core/values/track_format.h"

#include <algorithm>
#include <bit>
#include <charconv>

#include "core/base/cp932.h"
#include "core/values/number_column.h"

namespace quarnel {
namespace {

// The two widths AppendValueColumn pads an integer to. ValueColumnWidth adds the 4 characters of
// "(0x" and ")", so u16 is 5 + 3 + 4 + 1 = 13, as in "65535(0xffff)".
struct IntegerColumn {
    std::size_t decimal;  // width of the decimal, right-aligned
    std::size_t hex;      // hexadecimal digits, zero-padded
};

// The decimal width is that of the type's longest value, e.g. "-32768" for s16.
IntegerColumn IntegerColumnOf(ValueType type)
{
    // Floats get {0, 0}, but ValueColumnWidth and AppendValueColumn both handle floats before
    // calling here, so the zeros are not used for them.
    switch (type) {
    case ValueType::U8:
    case ValueType::S8:
    case ValueType::U16: return {5, 4};
    case ValueType::S16: return {6, 4};
    case ValueType::U24:
    case ValueType::S24: return {8, 6};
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
// A text longer than its width is not cut: AppendPadded only leaves it unpadded.
constexpr std::size_t kF64Width = 24;

// Right-aligns `text` in `width` characters by adding spaces in front.
void AppendPadded(std::string& out, std::string_view text, std::size_t width)
{
    if (text.size() < width) out.append(width - text.size(), ' ');
    out.append(text);
}

}  // namespace

// The text runs from the buffer's start to `result.ptr`; no terminator is written. F32 reads only
// the low 32 bits of `bits`, and unsigned types print `bits` whole, so those bits must hold the
// type's value alone. `std::to_chars` with no precision gives the shortest text that reads back as
// the same float.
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

// u32 gives 10 + 3 + 8 + 1 = 22. This must match what AppendValueColumn writes, because
// VariantCandidateLine pads by the difference.
std::size_t ValueColumnWidth(ValueType type)
{
    if (type == ValueType::F32) return kF32Width;
    if (type == ValueType::F64) return kF64Width;
    const IntegerColumn column = IntegerColumnOf(type);
    return column.decimal + 3 + column.hex + 1;
}

// Writes exactly ValueColumnWidth(type) characters when the value's text fits its widths.
void AppendValueColumn(std::string& out, ValueType type, std::uint64_t bits)
{
    if (IsFloatType(type)) {
        AppendPadded(out, ValueText(type, bits), ValueColumnWidth(type));
        return;
    }
    const IntegerColumn column = IntegerColumnOf(type);
    AppendPadded(out, ValueText(type, bits), column.decimal);
    char hex[16];
    // Lowercase hexadecimal of `bits` as given. 16 characters hold any 64-bit value.
    const auto end = std::to_chars(hex, hex + sizeof hex, bits, 16).ptr;
    const auto digits = static_cast<std::size_t>(end - hex);
    out.append("(0x");
    // Zero-pads to the type's digit count. For u8 200: "  200" then "0x00c8", giving "
    // 200(0x00c8)". Wider bits are written in full, not cut.
    if (digits < column.hex) out.append(column.hex - digits, '0');
    out.append(hex, digits);
    out.push_back(')');
}

void AppendCandidateLine(std::string& out, std::uint64_t offset, ValueType type,
                         std::span<const std::uint64_t> values)
{
    AppendNumberColumn(out, offset);
    out.push_back('|');
    // Values are separated by single spaces only, so column alignment rests on each value column's
    // fixed width.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out.push_back(' ');
        AppendValueColumn(out, type, values[i]);
    }
}

// One-byte types have no byte order, so "-" is returned whatever `variant.order` holds.
std::string_view OrderName(const ValueVariant& variant)
{
    if (ValueSize(variant.type) == 1) return "-";
    return variant.order == ByteOrder::Big ? "be" : "le";
}

// Gives 0 for no variants. For u8 (13) and f64 (24) it gives 24.
std::size_t VariantValueWidth(std::span<const ValueVariant> variants)
{
    std::size_t width = 0;
    for (const ValueVariant& variant : variants) width = std::max(width, ValueColumnWidth(variant.type));
    return width;
}

void AppendVariantCandidateLine(std::string& out, std::uint64_t offset, const ValueVariant& variant,
                                std::size_t valueWidth, std::span<const std::uint64_t> values)
{
    AppendNumberColumn(out, offset);
    out.push_back('|');
    const std::string_view name = ValueTypeName(variant.type), order = OrderName(variant);
    out.append(name);
    // A name of up to 3 characters is padded to 4, e.g. "u8" plus 2 spaces or "u32" plus 1. The
    // order is then padded to 2 ("-" plus 1 space), which makes the 6-character field that
    // kVariantFieldWidth names.
    out.append(4 - std::min<std::size_t>(name.size(), 3), ' ');
    out.append(order);
    out.append(2 - std::min<std::size_t>(order.size(), 2), ' ');
    out.push_back('|');
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out.push_back(' ');
        const std::size_t width = ValueColumnWidth(variant.type);
        // Narrower types are shifted right so that they line up with the widest. A u16 column (13)
        // in a search that includes f64 (24) gets 11 spaces in front.
        if (width < valueWidth) out.append(valueWidth - width, ' ');
        AppendValueColumn(out, variant.type, values[i]);
    }
}

// With a 4-byte text and 12 snapshots this gives max(4, 8 + 2) = 10.
std::size_t TextColumnWidth(std::size_t textBytes, std::size_t snapshots)
{
    // The column header's caption: "ファイル" (8 bytes in CP932) and the number.
    return std::max(textBytes, 8 + std::to_string(snapshots).size());
}

void AppendTextCandidateLine(std::string& out, std::uint64_t offset, TextEncoding encoding,
                             std::size_t columnWidth, std::span<const std::string_view> texts)
{
    AppendNumberColumn(out, offset);
    out.push_back('|');
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out.push_back(' ');
        // Padding counts CP932 bytes, the form in which the line is written.
        const std::string shown = Utf8ToCp932(DecodeText(texts[i], encoding));
        out.append(shown);
        // The last column needs no padding: the line ends there.
        if (i + 1 < texts.size() && shown.size() < columnWidth) out.append(columnWidth - shown.size(), ' ');
    }
}

// Quotes only when needed. a"b,c becomes "a""b,c". A field with none of the four characters is
// copied as is.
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

namespace {

// 24 bytes hold the 20 digits of the largest 64-bit value.
void AppendOffsetField(std::string& out, std::uint64_t offset)
{
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, offset).ptr);
}

}  // namespace

void AppendVariantCsvHeader(std::string& out, std::span<const std::string> snapshotNames)
{
    out.append("offset,type,order");
    for (const std::string& name : snapshotNames) {
        out.push_back(',');
        AppendCsvField(out, name);
    }
    out.append(kCsvLineEnd);
}

void AppendVariantCsvRow(std::string& out, std::uint64_t offset, const ValueVariant& variant,
                         std::span<const std::uint64_t> values)
{
    AppendOffsetField(out, offset);
    out.push_back(',');
    out.append(ValueTypeName(variant.type));
    out.push_back(',');
    out.append(OrderName(variant));
    // ValueText gives digits, signs, points, exponents and inf/nan, none of which need quoting, so
    // values skip AppendCsvField.
    for (std::uint64_t bits : values) {
        out.push_back(',');
        out.append(ValueText(variant.type, bits));
    }
    out.append(kCsvLineEnd);
}

void AppendTextCsvRow(std::string& out, std::uint64_t offset, TextEncoding encoding,
                      std::span<const std::string_view> texts)
{
    AppendOffsetField(out, offset);
    for (const std::string_view text : texts) {
        out.push_back(',');
        // Decoded text can hold commas and double quotes, so it goes through AppendCsvField.
        AppendCsvField(out, DecodeText(text, encoding));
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
