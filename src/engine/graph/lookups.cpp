/*
 * Reads property values of RDF nodes from a dataset's default graph by term id and returns owned
 * terms. objects underlies values, one and boolean, which add the SHACL namespace, a single-value
 * check and a boolean check in turn; subjects and instances scan in the reverse direction through
 * subject_ids; add writes back after the subject check.
 */
#include "engine/graph/lookups.hpp"

#include "rdf/ntriples_writer.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::graph {

namespace {

using rdf::TermId;

// Every matching quad contributes its subject, so a subject in several matches appears once per
// match; callers deduplicate when they need to.
std::vector<TermId> subject_ids(const rdf::Dataset& dataset, TermId predicate, TermId object) {
  std::vector<TermId> ids;
  dataset.for_each({.p = predicate, .o = object, .g = rdf::kDefaultGraph},
                   [&](const rdf::QuadIds& q) { ids.push_back(q.s); });
  return ids;
}

}  // namespace

// Plain concatenation; reserving first means the result is allocated once.
std::string iri(std::string_view namespace_text, std::string_view local_name) {
  std::string text;
  text.reserve(namespace_text.size() + local_name.size());
  text += namespace_text;
  text += local_name;
  return text;
}

std::vector<rdf::Term> objects(const rdf::Dataset& dataset, rdf::TermView subject,
                               std::string_view predicate) {
  std::vector<rdf::Term> found;
  auto s = dataset.find(subject);
  auto p = dataset.find(rdf::TermView::iri(predicate));
  // A subject or predicate never interned in the dataset cannot occur in any quad, so the scan is
  // skipped.
  if (!s || !p) return found;
  dataset.for_each({.s = *s, .p = *p, .g = rdf::kDefaultGraph},
                   [&](const rdf::QuadIds& q) { found.emplace_back(dataset.term(q.o)); });
  return found;
}

std::vector<rdf::Term> values(const rdf::Dataset& dataset, rdf::TermView subject,
                              std::string_view local_name) {
  return objects(dataset, subject, iri(rdf::vocab::kSh, local_name));
}

Result<std::optional<rdf::Term>> one(const rdf::Dataset& dataset, rdf::TermView subject,
                                     std::string_view local_name) {
  std::vector<rdf::Term> found = values(dataset, subject, local_name);
  if (found.empty()) return std::nullopt;
  // The subject is written in N-Triples form so the error names the node.
  if (found.size() > 1) {
    return fail(Error::invalid(rdf::to_ntriples(subject) +
                               " has multiple sh:" + std::string(local_name) + " values"));
  }
  return std::move(found.front());
}

Result<bool> boolean(const rdf::Dataset& dataset, rdf::TermView subject,
                     std::string_view local_name) {
  auto value = VB_TRY(one(dataset, subject, local_name));
  // Absent means false; a present value still has to pass both checks below.
  if (!value) return false;
  const rdf::Term& term = *value;
  // The datatype is checked before the lexical form, so "true" with any other datatype fails with
  // the datatype message.
  if (term.view().effective_datatype() != rdf::vocab::kXsdBoolean) {
    return fail(Error::invalid("sh:" + std::string(local_name) + " must be an xsd:boolean on " +
                               rdf::to_ntriples(subject)));
  }
  const std::string& lexical = term.value();
  // Only these four lexical forms are accepted; anything else, such as "TRUE", fails.
  if (lexical == "true" || lexical == "1") return true;
  if (lexical == "false" || lexical == "0") return false;
  return fail(Error::invalid("Invalid sh:" + std::string(local_name) + " boolean on " +
                             rdf::to_ntriples(subject)));
}

Result<rdf::Term> subject(rdf::TermView term) {
  if (term.is_literal()) {
    return fail(
        Error::invalid("Expected a shape IRI or blank node, got " + rdf::to_ntriples(term)));
  }
  return rdf::Term(term);
}

std::vector<rdf::Term> subjects(const rdf::Dataset& dataset, std::string_view predicate,
                                std::optional<rdf::TermView> object) {
  std::vector<rdf::Term> found;
  auto p = dataset.find(rdf::TermView::iri(predicate));
  if (!p) return found;
  // kAny matches every object.
  TermId o = rdf::kAny;
  if (object) {
    auto id = dataset.find(*object);
    if (!id) return found;
    o = *id;
  }
  // Without an object one subject can stand in several triples; it is listed once, where it
  // first appears.
  rdf::HashSet<TermId> seen;
  // A subject in several matching triples, such as a node typed twice, is listed once, at its
  // first position.
  for (TermId s : subject_ids(dataset, *p, o)) {
    if (seen.insert(s).second) found.emplace_back(dataset.term(s));
  }
  return found;
}

rdf::HashSet<rdf::Term> instances(const rdf::Dataset& dataset, rdf::TermView class_term) {
  rdf::HashSet<rdf::Term> result;
  auto start = dataset.find(class_term);
  auto type = dataset.find(rdf::TermView::iri(rdf::vocab::kRdfType));
  if (!start) return result;
  auto subclass_of = dataset.find(rdf::TermView::iri(rdf::vocab::kRdfsSubClassOf));
  // Depth-first over rdfs:subClassOf starting at the class itself, so the class's own direct
  // instances count.
  std::vector<TermId> stack{*start};
  rdf::HashSet<TermId> visited;
  while (!stack.empty()) {
    TermId current = stack.back();
    stack.pop_back();
    // The visited set stops cycles such as A subClassOf B subClassOf A from looping, and scans
    // each class once.
    if (!visited.insert(current).second) continue;
    if (type) {
      for (TermId s : subject_ids(dataset, *type, current)) result.emplace(dataset.term(s));
    }
    if (subclass_of) {
      for (TermId s : subject_ids(dataset, *subclass_of, current)) stack.push_back(s);
    }
  }
  return result;
}

Result<void> add(rdf::Dataset& dataset, const rdf::Term& subject_term, std::string predicate,
                 rdf::Term object) {
  // The subject check runs first, so a literal subject leaves the dataset unchanged.
  VB_TRY(subject(subject_term));
  // A graph of nullopt puts the triple in the default graph.
  dataset.insert(rdf::QuadView{subject_term, rdf::TermView::iri(predicate), object, std::nullopt});
  return {};
}

}  // namespace engine::graph
