// Checksums over bytes given piece by piece.
#include "core/checksum/checksum_state.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "core/checksum/crc_engine.h"

namespace quarnel {
namespace {

// zlib counts in uInt: a larger piece goes in parts.
constexpr std::size_t kZlibPiece = std::size_t{1} << 30;

// Spelled out for four bytes because shifting a 32-bit unsigned by 32 is undefined; one byte gives
// 0xFF, two give 0xFFFF.
std::uint32_t Mask(unsigned bytes)
{
    return bytes == 4 ? 0xFFFFFFFFU : (1U << (8 * bytes)) - 1;
}

}  // namespace

ChecksumState::ChecksumState(ChecksumAlgorithm algorithm) : m_info(&InfoOf(algorithm))
{
    // CRC-32 runs through zlib with m_crc left null, which Update and Value test to tell it from
    // the table-driven CRCs; Fletcher, Sum and Xor start from the zeroed members.
    switch (m_info->kind) {
    case ChecksumKind::Crc:
        if (algorithm == ChecksumAlgorithm::Crc32) {
            m_a = crc32(0L, Z_NULL, 0);
        } else {
            m_crc = &CrcEngineOf(algorithm);
            m_a = m_crc->Start();
        }
        break;
    case ChecksumKind::Adler: m_a = adler32(0L, Z_NULL, 0); break;
    default: break;
    }
}

void ChecksumState::Update(std::span<const std::uint8_t> bytes)
{
    switch (m_info->kind) {
    case ChecksumKind::Crc:
        if (m_crc) {
            m_a = m_crc->Update(static_cast<std::uint32_t>(m_a), bytes.data(), bytes.size());
            return;
        }
        // zlib takes a uInt length, so a span of 3 GiB goes in as three calls of 1 GiB each, the
        // register carried from one to the next.
        for (std::size_t done = 0; done < bytes.size(); done += kZlibPiece) {
            const std::size_t piece = std::min(kZlibPiece, bytes.size() - done);
            m_a = crc32(static_cast<uLong>(m_a), bytes.data() + done, static_cast<uInt>(piece));
        }
        return;
    case ChecksumKind::Adler:
        for (std::size_t done = 0; done < bytes.size(); done += kZlibPiece) {
            const std::size_t piece = std::min(kZlibPiece, bytes.size() - done);
            m_a = adler32(static_cast<uLong>(m_a), bytes.data() + done, static_cast<uInt>(piece));
        }
        return;
    case ChecksumKind::Fletcher:
        if (m_info->wordBytes == 1) {
            // Reduced every MiB, well before the second sum could pass 2^64.
            std::size_t i = 0;
            while (i < bytes.size()) {
                const std::size_t end = std::min(bytes.size(), i + (std::size_t{1} << 20));
                for (; i < end; ++i) {
                    m_a += bytes[i];
                    m_b += m_a;
                }
                // Reducing only at block ends gives the same sums as reducing after each byte,
                // since modular addition can be put off.
                m_a %= 255;
                m_b %= 255;
            }
            return;
        }
        // Fletcher-32: little-endian 16-bit words.
        for (const std::uint8_t byte : bytes) {
            // m_lane and m_word persist between calls, so a word whose two bytes arrive in
            // separate pieces is still joined; bytes 0x01 then 0x02 make the word 0x0201.
            m_word |= std::uint32_t{byte} << (8 * m_lane);
            if (++m_lane == 2) {
                m_a = (m_a + m_word) % 65535;
                m_b = (m_b + m_a) % 65535;
                m_lane = 0;
                m_word = 0;
            }
        }
        return;
    case ChecksumKind::Sum:
    case ChecksumKind::Xor: {
        const unsigned word = m_info->wordBytes;
        const bool sum = m_info->kind == ChecksumKind::Sum;
        for (const std::uint8_t byte : bytes) {
            // Big-endian words put lane 0 in the top byte: for two-byte words lane 0 shifts by 8
            // and lane 1 by 0, and little-endian is the reverse.
            const unsigned shift = 8 * (m_info->bigEndianWords ? word - 1 - m_lane : m_lane);
            const std::uint64_t placed = std::uint64_t{byte} << shift;
            // Sums keep their carries past the field width in m_a; Value masks them off at the
            // end.
            m_a = sum ? m_a + placed : m_a ^ placed;
            if (++m_lane == word) m_lane = 0;
        }
        return;
    }
    }
}

std::uint32_t ChecksumState::Value() const
{
    const std::uint32_t mask = Mask(m_info->fieldBytes);
    switch (m_info->kind) {
    case ChecksumKind::Crc:
        return m_crc ? m_crc->Finish(static_cast<std::uint32_t>(m_a)) : static_cast<std::uint32_t>(m_a);
    case ChecksumKind::Adler: return static_cast<std::uint32_t>(m_a);
    case ChecksumKind::Fletcher:
        // The second sum goes in the high byte: a first sum of 0x12 and a second of 0x34 give
        // 0x3412.
        if (m_info->wordBytes == 1) return static_cast<std::uint32_t>((m_b << 8) | m_a);
        // Worked out on locals, leaving the state as it was, so more bytes may still be taken
        // after this.
        if (m_lane != 0) {
            // The odd last byte: a word padded with a zero.
            const std::uint64_t a = (m_a + m_word) % 65535;
            return static_cast<std::uint32_t>((((m_b + a) % 65535) << 16) | a);
        }
        return static_cast<std::uint32_t>((m_b << 16) | m_a);
    case ChecksumKind::Xor: return static_cast<std::uint32_t>(m_a) & mask;
    case ChecksumKind::Sum: {
        const std::uint32_t sum = static_cast<std::uint32_t>(m_a) & mask;
        switch (m_info->complement) {
        case SumComplement::None: return sum;
        // For a one-byte field with sum 0x03, the two's complement is 0xFD and the ones'
        // complement 0xFC.
        case SumComplement::Twos: return (0U - sum) & mask;
        case SumComplement::Ones: return ~sum & mask;
        }
    }
    }
    // Reached only for a kind or complement that no case above handles.
    return 0;
}

std::uint32_t ChecksumOf(ChecksumAlgorithm algorithm, std::span<const std::uint8_t> bytes)
{
    ChecksumState state(algorithm);
    state.Update(bytes);
    return state.Value();
}

// Byte 0 is most significant when big-endian: bytes 12 34 read as 0x1234, or as 0x3412
// little-endian.
std::uint32_t ReadField(const std::uint8_t* bytes, unsigned fieldBytes, bool bigEndian)
{
    std::uint32_t value = 0;
    for (unsigned i = 0; i < fieldBytes; ++i) {
        const unsigned at = bigEndian ? i : fieldBytes - 1 - i;
        value = (value << 8) | bytes[at];
    }
    return value;
}

// i counts value bytes from the least significant, so big-endian puts the value's low byte at the
// field's end: 0x1234 over two bytes is written 12 34.
void WriteField(std::uint32_t value, std::uint8_t* bytes, unsigned fieldBytes, bool bigEndian)
{
    for (unsigned i = 0; i < fieldBytes; ++i) {
        const unsigned at = bigEndian ? fieldBytes - 1 - i : i;
        bytes[at] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace quarnel
