// CRC tables and the polynomial arithmetic behind them.
#include "core/checksum/crc_engine.h"

#include <map>
#include <mutex>

namespace quarnel {
namespace {

// Mirrors the low `bits` bits and drops any above them: Reverse(0b0011, 4) is 0b1100.
std::uint32_t Reverse(std::uint32_t value, unsigned bits)
{
    std::uint32_t reversed = 0;
    for (unsigned i = 0; i < bits; ++i) reversed |= ((value >> i) & 1U) << (bits - 1 - i);
    return reversed;
}

}  // namespace

CrcEngine::CrcEngine(const CrcModel& model)
    : m_model(model), m_mask(model.width == 32 ? 0xFFFFFFFFU : (1U << model.width) - 1)
{
    const unsigned w = model.width;
    const std::uint32_t top = 1U << (w - 1);
    // Each plain entry places t in the register's top byte and runs it through eight
    // shift-and-reduce steps, the full polynomial being x^W plus poly.
    for (std::uint32_t t = 0; t < 256; ++t) {
        // Plain order: t * x^W, t's bits shifted out of the top one by one.
        std::uint32_t reg = t << (w - 8);
        for (int bit = 0; bit < 8; ++bit) reg = ((reg & top) ? (reg << 1) ^ model.poly : reg << 1) & m_mask;
        m_plainTable[t] = reg;
        // Plain order: t * x^-8, t's bits shifted out of the bottom.
        std::uint32_t low = t;
        // When the low bit is set, the full polynomial x^W + poly is added before shifting right,
        // and its x^W term lands in the top bit as x^(W-1).
        for (int bit = 0; bit < 8; ++bit) low = (low & 1U) ? ((low ^ model.poly) >> 1) | top : low >> 1;
        m_inverseTable[t] = low;
        m_reverse8[t] = static_cast<std::uint8_t>(Reverse(t, 8));
    }
    for (std::uint32_t t = 0; t < 256; ++t) {
        // A reflected CRC's table is the plain one mirrored: entry t is the plain entry of t
        // reversed, reversed back over W bits.
        m_table[t] = model.reflected ? Reverse(m_plainTable[m_reverse8[t]], w) : m_plainTable[t];
    }
    m_x = Reduce(std::uint64_t{1} << 8);
    m_inverseX = TimesInverseX(1);
}

std::uint32_t CrcEngine::Update(std::uint32_t reg, const std::uint8_t* bytes, std::size_t size) const
{
    if (m_model.reflected) {
        // Reflected registers shift right with the byte meeting the low end; plain ones shift left
        // with the byte meeting the top byte.
        for (std::size_t i = 0; i < size; ++i) reg = (reg >> 8) ^ m_table[(reg ^ bytes[i]) & 0xFF];
        return reg;
    }
    const unsigned shift = m_model.width - 8;
    for (std::size_t i = 0; i < size; ++i)
        reg = ((reg << 8) ^ m_table[((reg >> shift) ^ bytes[i]) & 0xFF]) & m_mask;
    return reg;
}

std::uint32_t CrcEngine::PlainOfCrc(std::uint32_t crc) const
{
    const std::uint32_t reg = (crc ^ m_model.xorOut) & m_mask;
    return m_model.reflected ? Reverse(reg, m_model.width) : reg;
}

std::uint32_t CrcEngine::CrcOfPlain(std::uint32_t plain) const
{
    const std::uint32_t reg = m_model.reflected ? Reverse(plain, m_model.width) : plain;
    return (reg ^ m_model.xorOut) & m_mask;
}

std::uint32_t CrcEngine::Reduce(std::uint64_t product) const
{
    const unsigned w = m_model.width;
    // Every set bit from 63 down to W is cleared by adding the full polynomial shifted under it; a
    // product of two W-bit registers stays below 2W bits, so 64 bits hold it.
    const std::uint64_t full = (std::uint64_t{1} << w) | m_model.poly;
    for (int bit = 63; bit >= static_cast<int>(w); --bit) {
        if ((product >> bit) & 1U) product ^= full << (bit - static_cast<int>(w));
    }
    return static_cast<std::uint32_t>(product) & m_mask;
}

std::uint32_t CrcEngine::TimesByte(std::uint32_t reg, std::uint8_t plainByte) const
{
    std::uint64_t product = 0;
    for (int bit = 0; bit < 8; ++bit) {
        // Carry-less multiply: the subtraction makes an all-ones mask when the byte's bit is set,
        // so reg shifted by that bit is XORed in without a branch.
        product ^= (std::uint64_t{reg} << bit) & (0 - static_cast<std::uint64_t>((plainByte >> bit) & 1U));
    }
    // The bits from x^W up, at most seven, fold back through the table.
    const unsigned w = m_model.width;
    return (static_cast<std::uint32_t>(product) & m_mask) ^ m_plainTable[(product >> w) & 0xFF];
}

std::uint32_t CrcEngine::Times(std::uint32_t a, std::uint32_t b) const
{
    std::uint64_t product = 0;
    for (unsigned bit = 0; bit < m_model.width; ++bit) {
        if ((b >> bit) & 1U) product ^= std::uint64_t{a} << bit;
    }
    return Reduce(product);
}

// Square and multiply: n = 5 takes base once and base^4 once, about log2 n squarings; n = 0 gives
// 1.
std::uint32_t CrcEngine::Power(std::uint32_t base, std::uint64_t n) const
{
    std::uint32_t result = 1;
    while (n != 0) {
        if (n & 1U) result = Times(result, base);
        base = Times(base, base);
        n >>= 1;
    }
    return result;
}

std::uint32_t CrcEngine::PowerOfX(std::uint64_t n) const
{
    return Power(m_x, n);
}

std::uint32_t CrcEngine::PowerOfInverseX(std::uint64_t n) const
{
    return Power(m_inverseX, n);
}

// References handed out stay valid when later engines are added, as std::map never moves its
// nodes.
const CrcEngine& CrcEngineOf(ChecksumAlgorithm algorithm)
{
    // Made on first use, from any thread; never removed.
    static std::mutex lock;
    static std::map<ChecksumAlgorithm, CrcEngine> engines;
    const std::lock_guard<std::mutex> held(lock);
    auto found = engines.find(algorithm);
    if (found == engines.end()) found = engines.emplace(algorithm, CrcEngine(InfoOf(algorithm).crc)).first;
    return found->second;
}

}  // namespace quarnel
