/*
 * Implements parse_rdf, which reads RDF text in a given syntax and returns a tuple of its N-Quads
 * text and its prefixes. rdf::read_rdf streams quads into NQuadsWriter, which appends each one to
 * a string. When the format asks for a store snapshot, each quad first passes through store_quad.
 * Parsing runs inside without_interpreter_lock and touches no Python object. Python strings are
 * built only after it returns.
 */
#include <expected>
#include <string>

#include "engine/graph/parse.hpp"
#include "engine/graph/serialize.hpp"
#include "python/call.hpp"
#include "python/functions.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/reader.hpp"
#include "rdf/try.hpp"

namespace native {

namespace {

// The third argument is OptionalText and becomes the base passed to reader_options.
const Parameters<Text, Text, OptionalText> kParameters{"parse_rdf()",
                                                       {"source", "rdf_format", "base"}};

struct ParsedText {
  std::string nquads;
  rdf::Prefixes prefixes;
};

// Writes each quad the moment the reader hands it over, so the output keeps document order and
// repeated statements, and no dataset is ever built.
class NQuadsWriter final : public rdf::QuadSink {
 public:
  // The writer keeps a reference to out, so the string must outlive it; here that string is
  // parsed.nquads.
  NQuadsWriter(std::string& out, bool store_snapshot) : out_(out), snapshot_(store_snapshot) {}

  void on_quad(const rdf::QuadView& quad) override {
    rdf::write_quad(out_, snapshot_ ? engine::graph::store_quad(quad) : quad);
  }

 private:
  std::string& out_;
  bool snapshot_;
};

// Every failure here reaches Python as a ValueError carrying the failing part's own message.
std::expected<ParsedText, std::string> parse_to_nquads(Text source, RdfFormat format,
                                                       OptionalText base) {
  auto options = VB_TRY(engine::graph::reader_options(format.syntax, base, true));
  ParsedText parsed;
  // store_snapshot decides for the whole document whether quads are written as read or in
  // store_quad's form.
  NQuadsWriter writer(parsed.nquads, format.store_snapshot);
  auto prefixes = rdf::read_rdf(source, format.syntax, options, writer);
  // On failure, any quads already written are dropped along with parsed, and only the reader's
  // message goes back.
  if (!prefixes) return std::unexpected(std::move(prefixes.error().message));
  // The whole output is checked once after writing, so an invalid byte sequence becomes this
  // function's error and reaches Python as a ValueError.
  if (auto checked = engine::graph::check_utf8(parsed.nquads); !checked) {
    return std::unexpected(checked.error().message());
  }
  // The prefixes are moved in only after every check has passed.
  parsed.prefixes = std::move(*prefixes);
  return parsed;
}

}  // namespace

PyObject* parse_rdf(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return fenced([&] {
    return with_format(kParameters, CallArguments::from_vector(args, nargs, kwnames),
                       [](RdfFormat format, Text source, Text, OptionalText base) -> PyObject* {
                         auto parsed = without_interpreter_lock(
                             [&] { return parse_to_nquads(source, format, base); });
                         if (!parsed) return raise_message(PyExc_ValueError, parsed.error());
                         // The tuple's first item is the N-Quads text and its second the prefixes.
                         return tuple_of([&] { return to_python(parsed->nquads); },
                                         [&] { return to_python(parsed->prefixes); });
                       });
  });
}

}  // namespace native
