#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "rdf/iri.hpp"

namespace rdf {

// A reader's current base IRI, kept parsed so that each relative reference costs one parse.
class IriResolver {
 public:
  IriResolver() = default;
  IriResolver(const IriResolver&) = delete;
  IriResolver& operator=(const IriResolver&) = delete;

  // Sets the base; it must be an absolute IRI.
  std::expected<void, std::string> set_base(std::string_view base);
  bool has_base() const { return has_base_; }
  const std::string& base() const { return base_; }

  // Checks an IRI reference and resolves it; absolute references come back unchanged. The
  // result views the reference or the scratch buffer.
  std::expected<std::string_view, std::string> resolve(std::string_view reference,
                                                       std::string& scratch) const;

  // Checks an IRI reference and makes what it resolves to the new base. The base is rewritten in
  // place, so that a document of relative base directives, each resolved against the one before,
  // costs time in proportion to its text however long the base grows.
  std::expected<void, std::string> rebase(std::string_view reference);

 private:
  // Offsets of the base's components in base_.
  struct Layout {
    std::size_t scheme_end = 0;  // the ':' after the scheme
    bool has_authority = false;
    std::size_t path_begin = 0;
    std::size_t path_end = 0;
    bool has_query = false;
    std::size_t query_end = 0;  // path_end when there is no query
  };

  void adopt(const IriParts& parts);
  IriParts parts() const;
  void merge_in_place(std::string_view reference_path, bool merge);
  void append_query_and_fragment(const IriParts& reference);
  void set_path_flags();

  std::string base_;
  bool has_base_ = false;
  Layout layout_;
  // The base path holds no "." or ".." segment past the leading "/." below, so a reference
  // path merged with it needs dot segments removed from its own part only.
  bool path_without_dot_segments_ = false;
  // The path starts with the "/." that keeps a path beginning with "//" from reading as an
  // authority where the base has none.
  bool path_behind_dot_ = false;
};

}  // namespace rdf
