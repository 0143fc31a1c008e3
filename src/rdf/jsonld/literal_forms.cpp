/*
 * Turns JSON numbers into RDF lexical forms with their default datatypes, and checks the shape of
 * language tags. number_lexical chooses between a plain decimal and the canonical double form,
 * which xsd_double rebuilds from std::to_chars scientific output.
 */
#include "rdf/jsonld/literal_forms.hpp"

#include <charconv>
#include <cmath>

#include "rdf/vocabulary.hpp"

namespace rdf::jsonld {

namespace {

// The canonical xsd:double form: one digit before the point, at least one after, "E" and the
// exponent without padding ("1.1E1").
std::string xsd_double(double value) {
  char buffer[32];
  // The exponent always has a sign: 11.0 gives "1.1e+01", which ends as "1.1E1", and 1.0 gives
  // "1e+00", which ends as "1.0E0".
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const auto e = text.find('e');
  std::string out(text.substr(0, e));
  if (out.find('.') == std::string::npos) out += ".0";
  out += 'E';
  std::string_view exponent = text.substr(e + 1);
  if (exponent.starts_with('-')) out += '-';
  exponent.remove_prefix(1);
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  out += exponent;
  return out;
}

template <typename Number>
std::string decimal(Number number) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
  return std::string(buffer, end);
}

}  // namespace

std::string number_lexical(const Value& number, std::string_view& datatype) {
  const double value = number.as_double();
  const bool fractional = number.is_number_float() && value != std::trunc(value);
  // E.g. 2.5 gives "2.5E0", and 3 typed xsd:double gives "3.0E0". A datatype already given is kept
  // whichever form is chosen.
  if (fractional || datatype == vocab::kXsdDouble || std::fabs(value) >= 1e21) {
    if (datatype.empty()) datatype = vocab::kXsdDouble;
    return xsd_double(value);
  }
  if (datatype.empty()) datatype = vocab::kXsdInteger;
  if (number.kind() == Value::Kind::Integer) return decimal(number.as_int64());
  if (number.kind() == Value::Kind::Unsigned) return decimal(number.as_uint64());
  if (value == 0) return "0";  // no "-0" for a negative zero
  char buffer[32];
  // A whole double below 10^21 is written in full with no fraction: 1e20 gives a 1 followed by
  // twenty zeros.
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0).ptr;
  return std::string(buffer, end);
}

bool well_formed_language(std::string_view tag) {
  std::size_t run = 0;
  bool first = true;
  for (std::size_t i = 0; i <= tag.size(); ++i) {
    if (i == tag.size() || tag[i] == '-') {
      // Empty or overlong subtags fail, so "" and "en--us" are refused.
      if (run == 0 || run > 8) return false;
      run = 0;
      first = false;
      continue;
    }
    const char c = tag[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Digits are refused only in the first subtag: "en-419" passes and "1en" does not.
    if (!letter && !(!first && c >= '0' && c <= '9')) return false;
    ++run;
  }
  return true;
}

}  // namespace rdf::jsonld
