// SHA-256 (FIPS 180-4), fed in pieces: the snapshots' digests. Written out
// here rather than taken from a library: it is small, the same on both
// systems, and adds no runtime dependency to the package.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quarnel {

class Sha256 {
public:
    Sha256() { Reset(); }

    void Add(const void* bytes, std::size_t size);
    // The digest of everything added (32 bytes); the hasher then starts anew.
    [[nodiscard]] std::string Finish();

private:
    void Reset();
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 8> m_state{};
    std::array<std::uint8_t, 64> m_pending{};
    std::size_t m_pendingSize = 0;
    std::uint64_t m_length = 0;  // bytes added
};

}  // namespace quarnel
