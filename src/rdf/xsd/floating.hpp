#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rdf::xsd {

// The float and double lexical space: an optional sign, then either digits with an optional dot
// and an optional exponent (at least one digit before the exponent), or one of INF, +INF, -INF
// and NaN exactly. Magnitudes past the type's range become infinity or zero.
std::optional<double> parse_double(std::string_view text);
std::optional<float> parse_float(std::string_view text);

// Canonical forms: a mantissa with one digit before the dot, "E" and the exponent ("1.5E2",
// "0.0E0", "-INF", "NaN"), with the fewest digits that read back as the same value.
std::string canonical_double(double value);
std::string canonical_float(float value);

// The cast-to-string forms: plain decimal notation for magnitudes from 1e-6 up to 1e6 ("100",
// "0.5", "-0"), the canonical form otherwise.
std::string double_to_string(double value);
std::string float_to_string(float value);

}  // namespace rdf::xsd
