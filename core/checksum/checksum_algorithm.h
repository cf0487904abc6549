// The checksums Quarnel knows: each by the short name reports, rules and
// --algorithms use, with the width of the field that holds it and how it is
// worked out (sums and XORs of bytes or words, CRCs, Adler, Fletcher).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quarnel {

// In the order reports list them, the stronger first.
enum class ChecksumAlgorithm : std::uint8_t {
    Crc32,
    Crc32c,
    Adler32,
    Fletcher32,
    Crc16CcittFalse,
    Crc16Xmodem,
    Crc16Kermit,
    Crc16Arc,
    Crc16Modbus,
    Fletcher16,
    Sum32,
    NegSum32,
    NotSum32,
    Sum32Words16Le,
    NegSum32Words16Le,
    NotSum32Words16Le,
    Sum32Words16Be,
    NegSum32Words16Be,
    NotSum32Words16Be,
    Sum32Words32Le,
    NegSum32Words32Le,
    NotSum32Words32Le,
    Sum32Words32Be,
    NegSum32Words32Be,
    NotSum32Words32Be,
    Xor32Le,
    Xor32Be,
    Sum16,
    NegSum16,
    NotSum16,
    Sum16Words16Le,
    NegSum16Words16Le,
    NotSum16Words16Le,
    Sum16Words16Be,
    NegSum16Words16Be,
    NotSum16Words16Be,
    Xor16Le,
    Xor16Be,
    Sum8,
    NegSum8,
    NotSum8,
    Xor8,
};
inline constexpr std::size_t kChecksumAlgorithmCount = 42;

enum class ChecksumKind : std::uint8_t { Sum, Xor, Crc, Adler, Fletcher };

// What a sum's field holds: the sum itself, its two's complement (so that
// sum + field is 0) or its one's complement (sum + field is all ones).
enum class SumComplement : std::uint8_t { None, Twos, Ones };

// The parameters of one CRC in the usual model: width in bits, polynomial
// without its top bit, initial register, whether bytes and the result are
// taken bit-reversed, and the value XORed into the result.
struct CrcModel {
    unsigned width;
    std::uint32_t poly;
    std::uint32_t init;
    bool reflected;
    std::uint32_t xorOut;
};

struct ChecksumInfo {
    ChecksumAlgorithm algorithm;
    std::string_view name;
    unsigned fieldBytes;  // 1, 2 or 4: the field that holds it
    ChecksumKind kind;
    // Sums and XORs (and Fletcher-32): the unit added, 1, 2 or 4 bytes, and
    // a word's byte order; an odd tail is a word padded with zeros.
    unsigned wordBytes = 1;
    bool bigEndianWords = false;
    SumComplement complement = SumComplement::None;
    CrcModel crc{};  // Crc only
};

// Every algorithm, in the enum's order.
[[nodiscard]] std::span<const ChecksumInfo> ChecksumAlgorithms();
[[nodiscard]] const ChecksumInfo& InfoOf(ChecksumAlgorithm algorithm);
// The algorithm of a short name ("crc32", "sum16"...); nothing for another.
[[nodiscard]] std::optional<ChecksumAlgorithm> ChecksumNamed(std::string_view name);
// Every short name, separated by ", ", for a message.
[[nodiscard]] std::string ChecksumNames();

// A set of algorithms, one bit each.
class ChecksumSet {
public:
    [[nodiscard]] static ChecksumSet All();
    void Add(ChecksumAlgorithm algorithm) { m_bits |= Bit(algorithm); }
    [[nodiscard]] bool Has(ChecksumAlgorithm algorithm) const { return (m_bits & Bit(algorithm)) != 0; }
    [[nodiscard]] bool Empty() const { return m_bits == 0; }

private:
    static std::uint64_t Bit(ChecksumAlgorithm algorithm)
    {
        return std::uint64_t{1} << static_cast<unsigned>(algorithm);
    }
    std::uint64_t m_bits = 0;
};

// The list of --algorithms, names separated by commas; an unknown or empty
// name gives nothing and `error` says which.
[[nodiscard]] std::optional<ChecksumSet> ParseChecksumList(std::string_view list, std::string& error);

}  // namespace quarnel
