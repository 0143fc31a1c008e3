#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.hpp"
#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/term.hpp"

// Lookups of a node's properties in the default graph of a dataset. Shapes readers use them on
// the shapes graph; validation uses them on data graphs through the union view. Quads in named
// graphs are invisible to them. Results are owned copies in the dataset's scan order.
namespace engine::graph {

// The namespace text followed by the local name; nothing is checked.
std::string iri(std::string_view namespace_text, std::string_view local_name);

// The objects of (subject, predicate, ?). The predicate text is used as an IRI as it stands.
std::vector<rdf::Term> objects(const rdf::Dataset& dataset, rdf::TermView subject,
                               std::string_view predicate);
// objects() with the predicate sh:<local_name>.
std::vector<rdf::Term> values(const rdf::Dataset& dataset, rdf::TermView subject,
                              std::string_view local_name);
// The single value of sh:<local_name>, or nothing; two or more values are an error.
Result<std::optional<rdf::Term>> one(const rdf::Dataset& dataset, rdf::TermView subject,
                                     std::string_view local_name);
// The value of sh:<local_name> read as an xsd:boolean; false when absent.
Result<bool> boolean(const rdf::Dataset& dataset, rdf::TermView subject,
                     std::string_view local_name);
// The term as a subject: an IRI or a blank node.
Result<rdf::Term> subject(rdf::TermView term);
// The distinct subjects of (?, predicate, object), or of (?, predicate, ?) without an object.
std::vector<rdf::Term> subjects(const rdf::Dataset& dataset, std::string_view predicate,
                                std::optional<rdf::TermView> object = std::nullopt);
// The SHACL instances of a class: the subjects of rdf:type the class or any transitive
// rdfs:subClassOf subclass of it.
rdf::HashSet<rdf::Term> instances(const rdf::Dataset& dataset, rdf::TermView class_term);
// Inserts (subject, predicate, object) into the default graph; a literal subject is refused and
// nothing is written.
Result<void> add(rdf::Dataset& dataset, const rdf::Term& subject, std::string predicate,
                 rdf::Term object);

}  // namespace engine::graph
