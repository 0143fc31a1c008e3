#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace shacl_structural_model {

// An IRI that passed the RFC 3987 parser, held as owned text. There is no other way to make one.
class Iri {
 public:
  // The parser's error text on failure.
  static std::expected<Iri, std::string> parse(std::string text);

  const std::string& str() const { return text_; }

  friend bool operator==(const Iri&, const Iri&) = default;

 private:
  explicit Iri(std::string text) : text_(std::move(text)) {}

  std::string text_;
};

}  // namespace shacl_structural_model
