#pragma once

#include <Python.h>

#include <optional>
#include <string_view>

#include "engine/error.hpp"
#include "rdf/dataset.hpp"
#include "rdf/syntax.hpp"

namespace native {

// What a caller's format name stands for: a syntax, and whether the text is an outside store's
// N-Quads dump whose plain literals take the explicit xsd:string form.
struct RdfFormat {
  rdf::Syntax syntax;
  bool store_snapshot = false;
};

// Matches the name exactly; on an unknown name raises NotImplementedError
// "Unsupported RDF format: {name}".
std::optional<RdfFormat> rdf_format(std::string_view name);

// Parses a data text: a store snapshot as such (the base unused), anything else with named
// graphs kept.
engine::Result<rdf::Dataset> parse_data(std::string_view source, RdfFormat format,
                                        std::optional<std::string_view> base);

}  // namespace native
