// The checksums themselves: each algorithm's value of "123456789" as the
// common catalogues give it, the same value whatever pieces the bytes come
// in, the field's bytes in both orders, and rules read and written.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/checksum/checksum_algorithm.h"
#include "core/checksum/checksum_rule.h"
#include "core/checksum/checksum_state.h"

namespace {

using quarnel::ChecksumAlgorithm;
using quarnel::ChecksumRangeKind;
using quarnel::ChecksumRule;

// `name` is the text ChecksumNamed looks up.
struct CheckValue {
    const char* name;
    std::uint32_t check;  // of the nine bytes "123456789"
};

// The CRCs', Adler-32's and Fletcher's are the published check values; the
// sums and XORs are worked out by hand from the bytes 0x31..0x39 (their sum
// is 0x1dd; as little-endian 16-bit words 0x3231 + 0x3433 + 0x3635 + 0x3837 +
// 0x0039 = 0xd509).
constexpr CheckValue kCheckValues[] = {
    {"crc32", 0xCBF43926},
    {"crc32c", 0xE3069283},
    {"crc16-ccitt-false", 0x29B1},
    {"crc16-xmodem", 0x31C3},
    {"crc16-kermit", 0x2189},
    {"crc16-arc", 0xBB3D},
    {"crc16-modbus", 0x4B37},
    {"adler32", 0x091E01DE},
    {"fletcher16", 0x1EDE},
    {"fletcher32", 0xDF09D509},
    {"sum8", 0xDD},
    {"negsum8", 0x23},
    {"notsum8", 0x22},
    {"sum16", 0x01DD},
    {"negsum16", 0xFE23},
    {"notsum16", 0xFE22},
    {"sum32", 0x000001DD},
    {"negsum32", 0xFFFFFE23},
    {"notsum32", 0xFFFFFE22},
    {"sum16-w16le", 0xD509},
    {"negsum16-w16le", 0x2AF7},
    {"notsum16-w16le", 0x2AF6},
    {"sum16-w16be", 0x09D4},
    {"negsum16-w16be", 0xF62C},
    {"notsum16-w16be", 0xF62B},
    {"sum32-w16le", 0x0000D509},
    {"negsum32-w16le", 0xFFFF2AF7},
    {"notsum32-w16le", 0xFFFF2AF6},
    {"sum32-w16be", 0x000109D4},
    {"negsum32-w16be", 0xFFFEF62C},
    {"notsum32-w16be", 0xFFFEF62B},
    {"sum32-w32le", 0x6C6A689F},
    {"negsum32-w32le", 0x93959761},
    {"notsum32-w32le", 0x93959760},
    {"sum32-w32be", 0x9F686A6C},
    {"negsum32-w32be", 0x60979594},
    {"notsum32-w32be", 0x60979593},
    {"xor8", 0x31},
    {"xor16le", 0x0839},
    {"xor16be", 0x3908},
    {"xor32le", 0x0C04043D},
    {"xor32be", 0x3D04040C},
};

const std::vector<std::uint8_t> kNine = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(Checksum, EveryAlgorithmGivesItsCheckValue)
{
    // Ties the table's size to the algorithm count, so adding an algorithm without its check value
    // fails here.
    EXPECT_EQ(std::size(kCheckValues), quarnel::kChecksumAlgorithmCount)
        << "every algorithm has a check value";
    for (const CheckValue& c : kCheckValues) {
        SCOPED_TRACE(c.name);
        const std::optional<ChecksumAlgorithm> algorithm = quarnel::ChecksumNamed(c.name);
        // A name that ChecksumNamed does not know ends the whole test here, since ASSERT returns
        // from the test body.
        ASSERT_TRUE(algorithm);
        EXPECT_EQ(quarnel::ChecksumOf(*algorithm, kNine), c.check);
    }
}

TEST(Checksum, FletcherThirtyTwoOfAbcde)
{
    // The other published value, over an odd length: "abcde" -> 0xF04FC729.
    const std::vector<std::uint8_t> abcde = {'a', 'b', 'c', 'd', 'e'};
    EXPECT_EQ(quarnel::ChecksumOf(ChecksumAlgorithm::Fletcher32, abcde), 0xF04FC729u);
}

TEST(Checksum, PiecesGiveTheValueOfTheWhole)
{
    // Words straddle the cuts; zlib's and the tables' registers carry over.
    std::vector<std::uint8_t> bytes(1000);
    // A linear congruential generator over uint32 with wrap-around; its upper bits are taken as
    // each byte, so the bytes are the same in every run.
    std::uint32_t seed = 12345;
    for (std::uint8_t& byte : bytes) {
        seed = seed * 1103515245 + 12345;
        byte = static_cast<std::uint8_t>(seed >> 16);
    }
    for (const quarnel::ChecksumInfo& info : quarnel::ChecksumAlgorithms()) {
        SCOPED_TRACE(std::string(info.name));
        const std::uint32_t whole = quarnel::ChecksumOf(info.algorithm, bytes);
        // Cuts at 0 and 1000 leave an empty piece first or last; 1, 3, 501 and 998 fall inside 16-
        // and 32-bit words, so words are split between the two updates.
        for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{501},
                                      std::size_t{998}, std::size_t{1000}}) {
            // A fresh state for each cut, fed in two pieces; its Value must equal the checksum of
            // all 1000 bytes taken at once.
            quarnel::ChecksumState state(info.algorithm);
            state.Update(std::span(bytes).first(cut));
            state.Update(std::span(bytes).subspan(cut));
            EXPECT_EQ(state.Value(), whole) << "cut at " << cut;
        }
    }
}

TEST(Checksum, FieldBytesInBothOrders)
{
    std::uint8_t bytes[4] = {};
    // Big-endian writes the most significant byte first: 0x12, 0x34, 0x56, 0x78.
    quarnel::WriteField(0x12345678, bytes, 4, true);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4),
              (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(quarnel::ReadField(bytes, 4, true), 0x12345678u);
    // A 2-byte write changes only bytes 0 and 1, low byte first; bytes 2 and 3 keep their earlier
    // values.
    quarnel::WriteField(0xBEEF, bytes, 2, false);
    EXPECT_EQ(bytes[0], 0xEF);
    EXPECT_EQ(bytes[1], 0xBE);
    EXPECT_EQ(quarnel::ReadField(bytes, 2, false), 0xBEEFu);
    // Reading one byte gives only bytes[0], 0xEF.
    EXPECT_EQ(quarnel::ReadField(bytes, 1, false), 0xEFu);
}

TEST(ChecksumRule, ReadsAndWritesEachRangeKind)
{
    struct Case {
        const char* text;
        ChecksumAlgorithm algorithm;
        bool big;
        std::uint64_t offset;
        ChecksumRangeKind kind;
        std::uint64_t first, last;
        const char* written;
    };
    // Offsets may be read in hex (0x10 gives 16) but are written back in decimal; a range's last
    // byte is inclusive, "end" runs to the file's end, and "all" is every byte but the field.
    const Case cases[] = {
        {"crc32:be@29=12..28", ChecksumAlgorithm::Crc32, true, 29, ChecksumRangeKind::Bytes, 12, 28,
         "crc32:be@29=12..28"},
        {"sum16:le@0=2..end", ChecksumAlgorithm::Sum16, false, 0, ChecksumRangeKind::ToEnd, 2, 0,
         "sum16:le@0=2..end"},
        {"adler32:le@0x10=all", ChecksumAlgorithm::Adler32, false, 16, ChecksumRangeKind::All, 0, 0,
         "adler32:le@16=all"},
        {"sum8:le@7=0x0..0x6", ChecksumAlgorithm::Sum8, false, 7, ChecksumRangeKind::Bytes, 0, 6,
         "sum8:le@7=0..6"},
        // A one-byte field has no order to speak of: be is taken, le written.
        {"xor8:be@3=4..4", ChecksumAlgorithm::Xor8, false, 3, ChecksumRangeKind::Bytes, 4, 4,
         "xor8:le@3=4..4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const std::optional<ChecksumRule> rule = quarnel::ParseRule(c.text, error);
        ASSERT_TRUE(rule) << error;
        EXPECT_EQ(rule->algorithm, c.algorithm);
        EXPECT_EQ(rule->bigEndian, c.big);
        EXPECT_EQ(rule->offset, c.offset);
        EXPECT_EQ(rule->range.kind, c.kind);
        EXPECT_EQ(rule->range.first, c.first);
        // `last` is checked only for Bytes ranges; for ToEnd and All the cases give no last to
        // compare.
        if (c.kind == ChecksumRangeKind::Bytes) {
            EXPECT_EQ(rule->range.last, c.last);
        }
        EXPECT_EQ(quarnel::FormatRule(*rule), c.written);
    }
}

TEST(ChecksumRule, RefusesWithItsReason)
{
    struct Case {
        const char* text;
        const char* reason;  // a part of the message
    };
    // A 4-byte field at 4 takes bytes 4..7, so the ranges 0..4, 7..9 and 2..end each contain part
    // of it; an offset of 2^64 - 2 plus the field's four bytes goes past the largest offset.
    const Case cases[] = {
        {"crc32", "expected ALGORITHM"},
        {"crc33:le@0=4..8", "unknown algorithm 'crc33'"},
        {"crc32:xe@0=4..8", "le or be"},
        {"crc32:le@-1=4..8", "is not an offset"},
        {"crc32:le@0=8..4", "first offset is past its last"},
        {"crc32:le@4=0..4", "holds the field itself"},
        {"crc32:le@4=7..9", "holds the field itself"},
        {"crc32:le@4=2..end", "holds the field itself"},
        {"crc32:le@0=4", "FIRST..LAST"},
        {"crc32:le@0=4..later", "nor end"},
        {"crc32:le@18446744073709551614=all", "past the largest offset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(quarnel::ParseRule(c.text, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(ChecksumRule, FitsAFileAndKnowsWhatItCovers)
{
    std::string error;
    // Each rule is taken straight from the optional, which relies on all three texts parsing;
    // `error` is shared by every parse.
    const ChecksumRule trailer = *quarnel::ParseRule("crc32:le@28=2..27", error);
    const ChecksumRule head = *quarnel::ParseRule("sum16:le@0=2..end", error);
    const ChecksumRule whole = *quarnel::ParseRule("xor8:le@10=all", error);
    // The trailer's field is bytes 28..31, which fits in 32 bytes but not in 31.
    EXPECT_EQ(quarnel::RuleMisfit(trailer, 32), "");
    EXPECT_EQ(quarnel::RuleMisfit(trailer, 31), "its field runs past the end");
    // A 2-byte file has no byte 2 for the head's range to start at.
    EXPECT_EQ(quarnel::RuleMisfit(head, 2), "its range starts past the end");
    // The range 1..9 needs a tenth byte, which a 9-byte file lacks.
    EXPECT_EQ(quarnel::RuleMisfit(*quarnel::ParseRule("sum8:le@0=1..9", error), 9),
              "its range runs past the end");
    // An "all" range around a one-byte field at 10 in 20 bytes gives two pieces, [0, 10) and [11,
    // 20): 19 bytes in all.
    const quarnel::RulePieces pieces = quarnel::PiecesOf(whole, 20);
    ASSERT_EQ(pieces.count, 2);
    EXPECT_EQ(pieces.end[0], 10u);
    EXPECT_EQ(pieces.begin[1], 11u);
    EXPECT_EQ(pieces.Bytes(), 19u);
    // The head's range covers the trailer's field, not the other way round.
    EXPECT_TRUE(quarnel::CoversField(head, trailer, 32));
    EXPECT_FALSE(quarnel::CoversField(trailer, head, 32));
    EXPECT_TRUE(quarnel::CoversField(whole, head, 32));
}

TEST(ChecksumList, ReadsNamesAndRefusesUnknownOnes)
{
    std::string error;
    // Names are comma-separated; those not listed stay out of the set.
    const std::optional<quarnel::ChecksumSet> set = quarnel::ParseChecksumList("crc32,sum8", error);
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->Has(ChecksumAlgorithm::Crc32));
    EXPECT_TRUE(set->Has(ChecksumAlgorithm::Sum8));
    EXPECT_FALSE(set->Has(ChecksumAlgorithm::Sum16));
    // An empty name between two commas is refused rather than skipped.
    EXPECT_FALSE(quarnel::ParseChecksumList("crc32,,sum8", error));
    EXPECT_NE(error.find("empty"), std::string::npos);
    EXPECT_FALSE(quarnel::ParseChecksumList("md5", error));
    EXPECT_NE(error.find("unknown algorithm: md5"), std::string::npos);
}

}  // namespace
