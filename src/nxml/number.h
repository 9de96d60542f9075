// Text forms of numbers. Integers in decimal with a minus sign when negative.
// Floating-point numbers with the shortest digits that read back to the same
// value at the given precision (32 or 64 bits): plain notation when the
// decimal exponent lies in -4..5, otherwise a mantissa, "e", a sign and at
// least two exponent digits (333, 0.5, 1.5e+06, 1e-05; NaN, +Inf, -Inf).
#pragma once

#include <cstdint>
#include <string>

namespace vesk::nxml::detail {

void AppendInt(std::string& out, int64_t v);
void AppendUint(std::string& out, uint64_t v);
void AppendFloat(std::string& out, double v, int bits);

}  // namespace vesk::nxml::detail
