// Working out one checksum over bytes given piece by piece: the range of a
// rule, or its two pieces around the field for "all". CRC-32 and Adler-32
// come from zlib; the others are worked out here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/checksum/checksum_algorithm.h"

namespace quarnel {

class CrcEngine;

class ChecksumState {
public:
    explicit ChecksumState(ChecksumAlgorithm algorithm);

    // Takes the next bytes of the message; a word that straddles two
    // pieces is joined as if they were one.
    void Update(std::span<const std::uint8_t> bytes);
    // The checksum of every byte taken so far, as its field holds it (a
    // sum kept to the field's width, complemented as the algorithm says).
    [[nodiscard]] std::uint32_t Value() const;

private:
    const ChecksumInfo* m_info;
    const CrcEngine* m_crc = nullptr;
    std::uint64_t m_a = 0;  // a sum, XOR, CRC register, or Adler and Fletcher's first sum
    std::uint64_t m_b = 0;  // Adler and Fletcher's second sum
    // Sums and XORs of words, and Fletcher-32: where the next byte falls in
    // its word, and the word so far.
    unsigned m_lane = 0;
    std::uint32_t m_word = 0;
};

// The checksum of `bytes` in one go.
[[nodiscard]] std::uint32_t ChecksumOf(ChecksumAlgorithm algorithm, std::span<const std::uint8_t> bytes);

// The field's value as `fieldBytes` bytes in the given order.
[[nodiscard]] std::uint32_t ReadField(const std::uint8_t* bytes, unsigned fieldBytes, bool bigEndian);
void WriteField(std::uint32_t value, std::uint8_t* bytes, unsigned fieldBytes, bool bigEndian);

}  // namespace quarnel
