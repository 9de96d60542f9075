// Integers and single-precision numbers in their JSON forms, both ways.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "json/buffer.h"

namespace vesk::json::detail {

void PutInt(int64_t v, Buffer& out);

// Writes the shortest decimal that reads back as f: plain notation for
// magnitudes in [1e-6, 1e21) and zero, otherwise d.ddde-7 / d.ddde+21 (a
// negative exponent without leading zero, a positive one with its sign and
// at least two digits). NaN and the infinities have no JSON form: an error,
// and nothing written.
Error PutFloat32(float f, Buffer& out);

// Reads the text of a JSON number. False when it is not written as an
// integer (fraction or exponent) or lies outside the 32-bit range.
bool ParseInt32(std::string_view text, int32_t& v);

// Reads the text of a JSON number as the nearest float. False when its
// magnitude lies beyond the largest float; magnitudes too small for a float
// read as zero, as IEEE rounding has them.
bool ParseFloat32(std::string_view text, float& v);

}  // namespace vesk::json::detail
