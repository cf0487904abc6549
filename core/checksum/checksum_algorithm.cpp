// The table of checksums and their names.
#include "core/checksum/checksum_algorithm.h"

#include <array>

namespace quarnel {
namespace {

using A = ChecksumAlgorithm;
using K = ChecksumKind;
using C = SumComplement;

// Builds a CRC entry whose field holds width / 8 bytes (a 32-bit model gives 4, a 16-bit one gives
// 2), read a byte at a time, with no complement and with the model kept for the CRC pass.
constexpr ChecksumInfo Crc(A algorithm, std::string_view name, CrcModel model)
{
    return {algorithm, name, model.width / 8, K::Crc, 1, false, C::None, model};
}

// Builds a sum entry: `field` is the width of the stored value and `word` the unit added, so
// sum16-w16be is a 2-byte field adding 2-byte big-endian words, while sum32 adds single bytes into
// 4 bytes.
constexpr ChecksumInfo Sum(A algorithm, std::string_view name, unsigned field, unsigned word, bool big,
                           C complement)
{
    return {algorithm, name, field, K::Sum, word, big, complement, {}};
}

// Builds an XOR entry whose word is as wide as its field, so each word XORed lands directly in the
// field; the CRC model stays zeroed.
constexpr ChecksumInfo Xor(A algorithm, std::string_view name, unsigned word, bool big)
{
    return {algorithm, name, word, K::Xor, word, big, C::None, {}};
}

// The CRCs' parameters as the common catalogues give them.
constexpr std::array<ChecksumInfo, kChecksumAlgorithmCount> kTable = {{
    Crc(A::Crc32, "crc32", {32, 0x04C11DB7, 0xFFFFFFFF, true, 0xFFFFFFFF}),
    Crc(A::Crc32c, "crc32c", {32, 0x1EDC6F41, 0xFFFFFFFF, true, 0xFFFFFFFF}),
    {A::Adler32, "adler32", 4, K::Adler, 1, false, C::None, {}},
    {A::Fletcher32, "fletcher32", 4, K::Fletcher, 2, false, C::None, {}},
    Crc(A::Crc16CcittFalse, "crc16-ccitt-false", {16, 0x1021, 0xFFFF, false, 0}),
    Crc(A::Crc16Xmodem, "crc16-xmodem", {16, 0x1021, 0, false, 0}),
    Crc(A::Crc16Kermit, "crc16-kermit", {16, 0x1021, 0, true, 0}),
    Crc(A::Crc16Arc, "crc16-arc", {16, 0x8005, 0, true, 0}),
    Crc(A::Crc16Modbus, "crc16-modbus", {16, 0x8005, 0xFFFF, true, 0}),
    {A::Fletcher16, "fletcher16", 2, K::Fletcher, 1, false, C::None, {}},
    Sum(A::Sum32, "sum32", 4, 1, false, C::None),
    Sum(A::NegSum32, "negsum32", 4, 1, false, C::Twos),
    Sum(A::NotSum32, "notsum32", 4, 1, false, C::Ones),
    Sum(A::Sum32Words16Le, "sum32-w16le", 4, 2, false, C::None),
    Sum(A::NegSum32Words16Le, "negsum32-w16le", 4, 2, false, C::Twos),
    Sum(A::NotSum32Words16Le, "notsum32-w16le", 4, 2, false, C::Ones),
    Sum(A::Sum32Words16Be, "sum32-w16be", 4, 2, true, C::None),
    Sum(A::NegSum32Words16Be, "negsum32-w16be", 4, 2, true, C::Twos),
    Sum(A::NotSum32Words16Be, "notsum32-w16be", 4, 2, true, C::Ones),
    Sum(A::Sum32Words32Le, "sum32-w32le", 4, 4, false, C::None),
    Sum(A::NegSum32Words32Le, "negsum32-w32le", 4, 4, false, C::Twos),
    Sum(A::NotSum32Words32Le, "notsum32-w32le", 4, 4, false, C::Ones),
    Sum(A::Sum32Words32Be, "sum32-w32be", 4, 4, true, C::None),
    Sum(A::NegSum32Words32Be, "negsum32-w32be", 4, 4, true, C::Twos),
    Sum(A::NotSum32Words32Be, "notsum32-w32be", 4, 4, true, C::Ones),
    Xor(A::Xor32Le, "xor32le", 4, false),
    Xor(A::Xor32Be, "xor32be", 4, true),
    Sum(A::Sum16, "sum16", 2, 1, false, C::None),
    Sum(A::NegSum16, "negsum16", 2, 1, false, C::Twos),
    Sum(A::NotSum16, "notsum16", 2, 1, false, C::Ones),
    Sum(A::Sum16Words16Le, "sum16-w16le", 2, 2, false, C::None),
    Sum(A::NegSum16Words16Le, "negsum16-w16le", 2, 2, false, C::Twos),
    Sum(A::NotSum16Words16Le, "notsum16-w16le", 2, 2, false, C::Ones),
    Sum(A::Sum16Words16Be, "sum16-w16be", 2, 2, true, C::None),
    Sum(A::NegSum16Words16Be, "negsum16-w16be", 2, 2, true, C::Twos),
    Sum(A::NotSum16Words16Be, "notsum16-w16be", 2, 2, true, C::Ones),
    Xor(A::Xor16Le, "xor16le", 2, false),
    Xor(A::Xor16Be, "xor16be", 2, true),
    Sum(A::Sum8, "sum8", 1, 1, false, C::None),
    Sum(A::NegSum8, "negsum8", 1, 1, false, C::Twos),
    Sum(A::NotSum8, "notsum8", 1, 1, false, C::Ones),
    Xor(A::Xor8, "xor8", 1, false),
}};

// Checks that entry i names the algorithm whose enum value is i, which is what lets InfoOf index
// the table directly; a misplaced entry then fails the build through the static_assert below
// rather than returning another algorithm's parameters.
constexpr bool InEnumOrder()
{
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        if (static_cast<std::size_t>(kTable[i].algorithm) != i) return false;
    }
    return true;
}
static_assert(InEnumOrder(), "the table lists the algorithms in the enum's order");

}  // namespace

// The span covers the whole constexpr table, so callers see all 42 entries in enum order and may
// keep it for the program's lifetime.
std::span<const ChecksumInfo> ChecksumAlgorithms()
{
    return kTable;
}

// A direct index by enum value, relying on the order checked at compile time.
const ChecksumInfo& InfoOf(ChecksumAlgorithm algorithm)
{
    return kTable[static_cast<std::size_t>(algorithm)];
}

// A linear scan comparing exact, case-sensitive names; the first match wins, and the table holds
// each name once.
std::optional<ChecksumAlgorithm> ChecksumNamed(std::string_view name)
{
    for (const ChecksumInfo& info : kTable) {
        if (info.name == name) return info.algorithm;
    }
    return std::nullopt;
}

// Joins the names in table order, "crc32, crc32c, adler32, ...", with no separator before the
// first.
std::string ChecksumNames()
{
    std::string names;
    for (const ChecksumInfo& info : kTable) {
        if (!names.empty()) names += ", ";
        names += info.name;
    }
    return names;
}

// Sets one bit per table entry, so 42 of the 64 bits are used.
ChecksumSet ChecksumSet::All()
{
    ChecksumSet set;
    for (const ChecksumInfo& info : kTable) set.Add(info.algorithm);
    return set;
}

// Splits on commas and looks up each piece in turn; a repeated name just sets its bit again, and
// the order given is not kept. An empty list, a leading, doubled or trailing comma each yield an
// empty piece and so an error naming the whole list.
std::optional<ChecksumSet> ParseChecksumList(std::string_view list, std::string& error)
{
    ChecksumSet set;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        // When no comma is left, comma is npos and the length comma - start is huge, so substr
        // clamps to the rest of the list: for "crc32,sum8" the second pass has start 6 and takes
        // "sum8".
        const std::string_view name = list.substr(start, comma - start);
        const std::optional<ChecksumAlgorithm> algorithm = ChecksumNamed(name);
        if (!algorithm) {
            error = name.empty()
                        ? "an empty algorithm name in '" + std::string(list) + "'"
                        : "unknown algorithm: " + std::string(name) + " (known: " + ChecksumNames() + ")";
            return std::nullopt;
        }
        set.Add(*algorithm);
        // The last piece has been added, so the set is complete.
        if (comma == std::string_view::npos) return set;
        start = comma + 1;
    }
}

}  // namespace quarnel
