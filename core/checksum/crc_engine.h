// One CRC of the usual model, two ways: table-driven steps over bytes in the
// algorithm's own bit order, for working a CRC out; and the arithmetic of its
// polynomial in plain bit order (bit i the coefficient of x^i), in which the
// finder shifts, joins and compares CRCs of ranges without reading them again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/checksum/checksum_algorithm.h"

namespace quarnel {

class CrcEngine {
public:
    explicit CrcEngine(const CrcModel& model);

    [[nodiscard]] const CrcModel& Model() const { return m_model; }

    // The register in the algorithm's own order: Start, then Update over the
    // bytes in order, then Finish gives the CRC.
    [[nodiscard]] std::uint32_t Start() const { return m_model.init & m_mask; }
    [[nodiscard]] std::uint32_t Update(std::uint32_t reg, const std::uint8_t* bytes, std::size_t size) const;
    [[nodiscard]] std::uint32_t Step(std::uint32_t reg, std::uint8_t byte) const
    {
        return m_model.reflected
                   ? (reg >> 8) ^ m_table[(reg ^ byte) & 0xFF]
                   : ((reg << 8) ^ m_table[((reg >> (m_model.width - 8)) ^ byte) & 0xFF]) & m_mask;
    }
    [[nodiscard]] std::uint32_t Finish(std::uint32_t reg) const { return (reg ^ m_model.xorOut) & m_mask; }

    // Plain order. A message's register (with initial value I) there is
    // I*X^n + sum of byte_k * x^W * X^(n-1-k), X = x^8, all mod the
    // polynomial; a byte enters bit-reversed where the CRC is reflected.
    [[nodiscard]] std::uint32_t PlainByte(std::uint8_t byte) const
    {
        return m_model.reflected ? m_reverse8[byte] : byte;
    }
    // A CRC (the algorithm's result) as the plain register it comes from,
    // and back.
    [[nodiscard]] std::uint32_t PlainOfCrc(std::uint32_t crc) const;
    [[nodiscard]] std::uint32_t CrcOfPlain(std::uint32_t plain) const;
    // The initial register in plain order.
    [[nodiscard]] std::uint32_t PlainInit() const { return m_model.init & m_mask; }
    // reg * X + byte * x^W: one byte into a plain register.
    [[nodiscard]] std::uint32_t PlainStep(std::uint32_t reg, std::uint8_t plainByte) const
    {
        return ((reg << 8) ^ m_plainTable[((reg >> (m_model.width - 8)) ^ plainByte) & 0xFF]) & m_mask;
    }
    // reg * X^-1.
    [[nodiscard]] std::uint32_t TimesInverseX(std::uint32_t reg) const
    {
        return (reg >> 8) ^ m_inverseTable[reg & 0xFF];
    }
    // plainByte * reg, the byte read as a polynomial of degree below 8.
    [[nodiscard]] std::uint32_t TimesByte(std::uint32_t reg, std::uint8_t plainByte) const;
    [[nodiscard]] std::uint32_t Times(std::uint32_t a, std::uint32_t b) const;
    // X^n and X^-n.
    [[nodiscard]] std::uint32_t PowerOfX(std::uint64_t n) const;
    [[nodiscard]] std::uint32_t PowerOfInverseX(std::uint64_t n) const;
    // x^W mod the polynomial: the register a byte of 1 adds.
    [[nodiscard]] std::uint32_t TopTerm() const { return m_model.poly & m_mask; }

private:
    [[nodiscard]] std::uint32_t Reduce(std::uint64_t product) const;
    [[nodiscard]] std::uint32_t Power(std::uint32_t base, std::uint64_t n) const;

    CrcModel m_model;
    std::uint32_t m_mask;
    std::array<std::uint32_t, 256> m_table{};         // the algorithm's own order
    std::array<std::uint32_t, 256> m_plainTable{};    // t * x^W
    std::array<std::uint32_t, 256> m_inverseTable{};  // t * X^-1
    std::array<std::uint8_t, 256> m_reverse8{};
    std::uint32_t m_x = 0;         // X
    std::uint32_t m_inverseX = 0;  // X^-1
};

// The engine of each CRC algorithm, made once.
[[nodiscard]] const CrcEngine& CrcEngineOf(ChecksumAlgorithm algorithm);

}  // namespace quarnel
