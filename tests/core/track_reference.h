// A brute-force reference for tracking searches, written from the rules
// rather than from the code: values decoded by hand from their bytes and
// compared as __int128 and long double, conditions as the rules state them,
// and values written into fixtures in either byte order. The kernel and
// search tests both check against it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/values/track_value.h"

namespace quarnel::track_reference {

// GCC's 128-bit integers hold every difference of two 64-bit values exactly.
__extension__ typedef __int128 Int;
__extension__ typedef unsigned __int128 UInt;
using Real = long double;
using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------
// The reference: what a value is and what a condition means, from the rules.

struct TypeInfo {
    ValueType type;
    int size;
    bool isSigned;
    bool isFloat;
};

inline TypeInfo Info(ValueType type)
{
    switch (type) {
    case ValueType::U8: return {type, 1, false, false};
    case ValueType::S8: return {type, 1, true, false};
    case ValueType::U16: return {type, 2, false, false};
    case ValueType::S16: return {type, 2, true, false};
    case ValueType::U24: return {type, 3, false, false};
    case ValueType::S24: return {type, 3, true, false};
    case ValueType::U32: return {type, 4, false, false};
    case ValueType::S32: return {type, 4, true, false};
    case ValueType::U64: return {type, 8, false, false};
    case ValueType::S64: return {type, 8, true, false};
    case ValueType::F32: return {type, 4, false, true};
    case ValueType::F64: return {type, 8, false, true};
    }
    return {type, 1, false, false};
}

inline Int MinOf(const TypeInfo& t)
{
    return t.isSigned ? -(Int{1} << (8 * t.size - 1)) : 0;
}

inline Int MaxOf(const TypeInfo& t)
{
    return t.isSigned ? (Int{1} << (8 * t.size - 1)) - 1 : (Int{1} << (8 * t.size)) - 1;
}

// The stored bytes as an unsigned number, most significant first for Big.
inline UInt RawAt(const TypeInfo& t, bool big, const std::uint8_t* p)
{
    UInt raw = 0;
    for (int k = 0; k < t.size; ++k) raw = raw << 8 | p[big ? k : t.size - 1 - k];
    return raw;
}

inline Int IntegerAt(const TypeInfo& t, bool big, const std::uint8_t* p)
{
    const UInt raw = RawAt(t, big, p);
    const bool negative = t.isSigned && (raw >> (8 * t.size - 1)) != 0;
    return negative ? static_cast<Int>(raw) - (Int{1} << (8 * t.size)) : static_cast<Int>(raw);
}

// IEEE 754 binary32/binary64 from sign, exponent and fraction fields.
inline Real FloatAt(const TypeInfo& t, bool big, const std::uint8_t* p)
{
    const UInt raw = RawAt(t, big, p);
    const int fractionBits = t.size == 4 ? 23 : 52;
    const int exponentBits = t.size == 4 ? 8 : 11;
    const int bias = t.size == 4 ? 127 : 1023;
    const bool negative = (raw >> (fractionBits + exponentBits)) != 0;
    const auto exponent = static_cast<int>((raw >> fractionBits) & ((1u << exponentBits) - 1));
    const auto fraction = static_cast<std::uint64_t>(raw & ((static_cast<UInt>(1) << fractionBits) - 1));
    Real value;
    if (exponent == (1 << exponentBits) - 1)
        value = fraction != 0 ? NAN : INFINITY;
    else if (exponent == 0)
        value = std::ldexp(static_cast<Real>(fraction), 1 - bias - fractionBits);
    else
        value = std::ldexp(static_cast<Real>(fraction | std::uint64_t{1} << fractionBits),
                           exponent - bias - fractionBits);
    return negative ? -value : value;
}

// A condition as the reference reads it: the kind's text and its numbers.
struct RefCondition {
    std::string op;  // "*", "=", "..", "==", "!=", ">", "<", "+", "-"
    Int a = 0, b = 0;
    Real fa = 0, fb = 0;
    // The snapshot a relative condition compares with, from 0; -1 for the
    // one before ("@k" names snapshot k - 1).
    int reference = -1;
    // A text's "=": its bytes.
    std::string text;
};

// The snapshot condition j compares with.
inline std::size_t ReferenceOf(const RefCondition& c, std::size_t j)
{
    return c.reference >= 0 ? static_cast<std::size_t>(c.reference) : j - 1;
}

inline bool Near(Real x, Real target)
{
    return std::isfinite(x) && std::isfinite(target) &&
           std::fabs(x - target) <= 1e-6L * std::max(std::fabs(x), std::fabs(target));
}

inline bool IntegerHolds(const RefCondition& c, Int x, Int y)
{
    if (c.op == "*") return true;
    if (c.op == "=") return x == c.a;
    if (c.op == "..") return c.a <= x && x <= c.b;
    if (c.op == "==") return x == y;
    if (c.op == "!=") return x != y;
    if (c.op == ">") return x > y;
    if (c.op == "<") return x < y;
    if (c.op == "+") return x - y == c.a;
    if (c.op == "-") return y - x == c.a;
    ADD_FAILURE() << "unknown op " << c.op;
    return false;
}

inline bool FloatHolds(const RefCondition& c, Real x, Real y)
{
    if (c.op == "*") return true;
    if (std::isnan(x)) return false;
    if (c.op == "=") return Near(x, c.fa);
    if (c.op == "..") return c.fa <= x && x <= c.fb;
    if (std::isnan(y)) return false;
    if (c.op == "==") return x == y;
    if (c.op == "!=") return x != y;
    if (c.op == ">") return x > y;
    if (c.op == "<") return x < y;
    if (c.op == "+") return x > y && Near(x, y + c.fa);
    if (c.op == "-") return x < y && Near(x, y - c.fa);
    ADD_FAILURE() << "unknown op " << c.op;
    return false;
}

// How many of the first conditions hold at `offset`, in the snapshots'
// order (all of them for a candidate), when the offset is looked at.
inline std::size_t RefDepth(const TypeInfo& t, bool big, const std::vector<Bytes>& s,
                            const std::vector<RefCondition>& conditions, std::size_t offset)
{
    for (std::size_t j = 0; j < conditions.size(); ++j) {
        const std::uint8_t* now = s[j].data() + offset;
        const std::uint8_t* before = j > 0 ? s[ReferenceOf(conditions[j], j)].data() + offset : now;
        const bool holds =
            t.isFloat ? FloatHolds(conditions[j], FloatAt(t, big, now), FloatAt(t, big, before))
                      : IntegerHolds(conditions[j], IntegerAt(t, big, now), IntegerAt(t, big, before));
        if (!holds) return j;
    }
    return conditions.size();
}

// Whether `offset` is a candidate in snapshots `s` (each long enough).
inline bool RefCandidate(const TypeInfo& t, bool big, bool aligned, const std::vector<Bytes>& s,
                         const std::vector<RefCondition>& conditions, std::size_t offset)
{
    if (aligned && offset % static_cast<std::size_t>(t.size) != 0) return false;
    return RefDepth(t, big, s, conditions, offset) == conditions.size();
}

// The same for a text of `length` bytes: "=" the same bytes as the
// condition's text, "==" and "!=" the same bytes as the other snapshot's.
inline std::size_t RefTextDepth(std::size_t length, const std::vector<Bytes>& s,
                                const std::vector<RefCondition>& conditions, std::size_t offset)
{
    for (std::size_t j = 0; j < conditions.size(); ++j) {
        const RefCondition& c = conditions[j];
        const std::string now(s[j].begin() + static_cast<std::ptrdiff_t>(offset),
                              s[j].begin() + static_cast<std::ptrdiff_t>(offset + length));
        bool holds = true;
        if (c.op == "=") holds = now == c.text;
        if (c.op == "==" || c.op == "!=") {
            const Bytes& other = s[ReferenceOf(c, j)];
            const bool same =
                std::equal(now.begin(), now.end(), other.begin() + static_cast<std::ptrdiff_t>(offset),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
            holds = c.op == "==" ? same : !same;
        }
        if (!holds) return j;
    }
    return conditions.size();
}

// Counts as a counting search gives them over `offsets` looked at: for each
// k, the offsets whose depth passes k; then the offsets themselves.
inline std::vector<std::uint64_t> RefCounts(const std::vector<std::size_t>& depths, std::size_t snapshots)
{
    std::vector<std::uint64_t> counts(snapshots + 1);
    for (const std::size_t depth : depths) {
        for (std::size_t k = 0; k < depth; ++k) ++counts[k];
        ++counts[snapshots];
    }
    return counts;
}

// ---------------------------------------------------------------------------
// Fixtures: values written by hand in either byte order.

inline void PutRaw(const TypeInfo& t, bool big, UInt raw, std::uint8_t* p)
{
    for (int k = 0; k < t.size; ++k) p[big ? t.size - 1 - k : k] = static_cast<std::uint8_t>(raw >> (8 * k));
}

inline void PutInteger(const TypeInfo& t, bool big, Int value, std::uint8_t* p)
{
    const Int modulus = Int{1} << (8 * t.size);
    PutRaw(t, big, static_cast<UInt>(((value % modulus) + modulus) % modulus), p);
}

inline UInt FloatRaw(const TypeInfo& t, Real value)
{
    if (t.size == 4) {
        const float f = static_cast<float>(value);
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return bits;
    }
    const double d = static_cast<double>(value);
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}

inline std::string IntegerText(Int value, bool hex)
{
    const bool negative = value < 0;
    UInt magnitude = negative ? -static_cast<UInt>(value) : value;
    std::string digits;
    const unsigned base = hex ? 16 : 10;
    do {
        digits.insert(digits.begin(), "0123456789abcdef"[static_cast<unsigned>(magnitude % base)]);
        magnitude /= base;
    } while (magnitude != 0);
    return (negative ? "-" : "") + std::string(hex ? "0x" : "") + digits;
}

// The text of a float number that reads back as exactly `value` (a double).
inline std::string RealText(Real value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
    return text;
}

}  // namespace quarnel::track_reference
