// The offsets of a tracking search's CSV (track --csv, the tracking window's
// CSV save), for the probe to take its candidates from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

struct CandidateOffsets {
    std::vector<std::uint64_t> offsets;  // in the file's order
    std::string error;                   // empty when read; else one line of English
    [[nodiscard]] bool Ok() const { return error.empty(); }
};

// Reads `csv` as RFC 4180 has it (records ended by CR LF or LF, fields
// separated by commas, a field between double quotes holding commas, line
// ends and doubled quotes): a header record whose first field is "offset",
// then a record per candidate whose first field is its offset in decimal.
// The other fields are passed over. Refused, naming the line: a first field
// that is no offset, a quote left open, a file without the header.
[[nodiscard]] CandidateOffsets ReadCandidateCsv(std::string_view csv);

}  // namespace quarnel
