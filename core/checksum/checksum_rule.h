// A checksum field and what it covers, as one token: "crc32:be@29=12..28" is
// the CRC-32 of bytes 12 to 28 (inclusive) held big-endian at offset 29;
// "=12..end" runs to the end of the file, "=all" is the whole file but the
// field's own bytes. The finder prints them, patch and checksum take them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/checksum/checksum_algorithm.h"

namespace quarnel {

enum class ChecksumRangeKind : std::uint8_t {
    Bytes,  // first .. last
    ToEnd,  // first .. the file's last byte
    All,    // the whole file less the field, the bytes before it and after it joined
};

struct ChecksumRange {
    ChecksumRangeKind kind = ChecksumRangeKind::All;
    std::uint64_t first = 0;
    std::uint64_t last = 0;  // Bytes only

    friend bool operator==(const ChecksumRange&, const ChecksumRange&) = default;
};

struct ChecksumRule {
    ChecksumAlgorithm algorithm = ChecksumAlgorithm::Crc32;
    bool bigEndian = false;  // a one-byte field is little-endian
    std::uint64_t offset = 0;
    ChecksumRange range;

    [[nodiscard]] unsigned FieldBytes() const { return InfoOf(algorithm).fieldBytes; }
    friend bool operator==(const ChecksumRule&, const ChecksumRule&) = default;
};

// "ALG:ORDER@OFFSET=RANGE", the offsets in decimal.
[[nodiscard]] std::string FormatRule(const ChecksumRule& rule);

// Reads a rule: ALG a name of ChecksumAlgorithms, ORDER le or be, OFFSET and
// the range's offsets decimal or 0x hexadecimal, RANGE "all", "F..L" or
// "F..end". Refused, with `error` saying why in one line of English: what
// does not read, a range whose first offset is past its last, one that
// holds the field's own bytes (the field could not then be written to
// match), and offsets that run past 2^64.
[[nodiscard]] std::optional<ChecksumRule> ParseRule(std::string_view text, std::string& error);

// The bytes the checksum covers in a file of `size` bytes: one piece, or two
// around the field for All (either may be empty), each [begin, end).
struct RulePieces {
    std::uint64_t begin[2] = {0, 0};
    std::uint64_t end[2] = {0, 0};
    int count = 0;
    [[nodiscard]] std::uint64_t Bytes() const;
};
[[nodiscard]] RulePieces PiecesOf(const ChecksumRule& rule, std::uint64_t size);

// Whether the rule fits a file of `size` bytes: its field and range lie
// inside it (a range to the end must not be empty). Empty when it does,
// else why not, in one line of English.
[[nodiscard]] std::string RuleMisfit(const ChecksumRule& rule, std::uint64_t size);

// Whether `later`'s range covers `earlier`'s field, so that `later` must be
// worked out after `earlier` is written (in a file of `size` bytes).
[[nodiscard]] bool CoversField(const ChecksumRule& later, const ChecksumRule& earlier, std::uint64_t size);

}  // namespace quarnel
