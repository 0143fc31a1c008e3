/*
 * Adds OWL datatype axioms to a dataset's default graph. It scans the quads for known datatypes
 * that literals or rdf:type name, then writes rdf:type triples for typed nodes and their XSD
 * ancestors. It declares every known datatype plus owl:Thing, owl:Nothing and the annotation
 * properties, states owl:disjointWith between used primitive datatypes, and with `both` adds three
 * equivalences. All writes go through AxiomWriter, which buffers quads and inserts them in one
 * batch at the end, so the scan sees the dataset before anything is added. datatype_parent walks
 * the kParents table one step at a time.
 */
#include "engine/inference/axioms.hpp"

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rdf/hash_table.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::inference::axioms {

namespace {

// Local names that known_datatypes completes with the XSD namespace; the count in the type must
// equal the number of names: too many fails to compile, and too few leaves empty names that become
// the bare namespace.
constexpr std::array<std::string_view, 31> kXsdDatatypes = {"integer",
                                                            "decimal",
                                                            "nonNegativeInteger",
                                                            "nonPositiveInteger",
                                                            "negativeInteger",
                                                            "positiveInteger",
                                                            "long",
                                                            "int",
                                                            "short",
                                                            "byte",
                                                            "unsignedLong",
                                                            "unsignedInt",
                                                            "unsignedShort",
                                                            "unsignedByte",
                                                            "float",
                                                            "double",
                                                            "string",
                                                            "normalizedString",
                                                            "token",
                                                            "language",
                                                            "Name",
                                                            "NCName",
                                                            "NMTOKEN",
                                                            "boolean",
                                                            "hexBinary",
                                                            "base64Binary",
                                                            "anyURI",
                                                            "dateTimeStamp",
                                                            "dateTime",
                                                            "time",
                                                            "date"};

// Each local name's direct XSD parent. A name appears at most once as a child, since
// datatype_parent returns the first match. Chains end at a name with no entry, e.g. unsignedByte,
// unsignedShort, unsignedInt, unsignedLong, nonNegativeInteger, integer, decimal.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kParents = {{
    {"int", "long"},
    {"long", "integer"},
    {"integer", "decimal"},
    {"short", "int"},
    {"byte", "short"},
    {"nonNegativeInteger", "integer"},
    {"nonPositiveInteger", "integer"},
    {"positiveInteger", "nonNegativeInteger"},
    {"negativeInteger", "nonPositiveInteger"},
    {"unsignedLong", "nonNegativeInteger"},
    {"unsignedInt", "unsignedLong"},
    {"unsignedShort", "unsignedInt"},
    {"unsignedByte", "unsignedShort"},
    {"normalizedString", "string"},
    {"token", "normalizedString"},
    {"language", "token"},
    {"Name", "token"},
    {"NCName", "Name"},
    {"NMTOKEN", "token"},
    {"dateTimeStamp", "dateTime"},
}};

// Declared as owl:AnnotationProperty by add_declarations, together with the RDFS list below.
constexpr std::array<std::string_view, 5> kOwlAnnotationProperties = {
    "deprecated", "versionInfo", "priorVersion", "backwardCompatibleWith", "incompatibleWith"};
constexpr std::array<std::string_view, 4> kRdfsAnnotationProperties = {"label", "comment",
                                                                       "seeAlso", "isDefinedBy"};

// Joins namespace and local name with nothing added between them.
std::string name(std::string_view name_space, std::string_view local) {
  return std::string(name_space) + std::string(local);
}

// The known datatypes, in the order they are declared: the XSD ones, rdfs:Literal, then the four
// RDF ones.
std::vector<std::string> known_datatypes() {
  // The order here sets the order in which add_declarations writes the rdfs:Datatype declarations.
  std::vector<std::string> known;
  for (std::string_view local : kXsdDatatypes) known.push_back(name(rdf::vocab::kXsd, local));
  known.push_back(name(rdf::vocab::kRdfs, "Literal"));
  for (std::string_view local : {"XMLLiteral", "HTML", "langString", "PlainLiteral"}) {
    known.push_back(name(rdf::vocab::kRdf, local));
  }
  return known;
}

// Pairwise disjoint primitive datatypes, in the order pairs are written.
std::vector<std::string> disjointness_candidates() {
  // Eleven candidates; add_disjointness pairs each with every later one, so this order decides
  // which datatype is the subject of each owl:disjointWith triple.
  std::vector<std::string> candidates;
  for (std::string_view local : {"anyURI", "base64Binary", "boolean", "dateTime", "decimal",
                                 "double", "float", "hexBinary", "string"}) {
    candidates.push_back(name(rdf::vocab::kXsd, local));
  }
  candidates.push_back(name(rdf::vocab::kRdf, "PlainLiteral"));
  candidates.push_back(name(rdf::vocab::kRdf, "XMLLiteral"));
  return candidates;
}

// Plain literals are strings too, and XML literals are plain literals, so these pairs overlap.
bool overlapping(std::string_view a, std::string_view b) {
  // Only these two ordered pairs are excluded. One direction suffices because add_disjointness
  // always passes the earlier candidate first, and string comes before PlainLiteral, which comes
  // before XMLLiteral, in the candidate list.
  const std::string plain = name(rdf::vocab::kRdf, "PlainLiteral");
  return (a == name(rdf::vocab::kXsd, "string") && b == plain) ||
         (a == plain && b == name(rdf::vocab::kRdf, "XMLLiteral"));
}

// Buffers default-graph quads by id and inserts them only at commit; the IRIs are interned at
// once, so each add may touch the dataset's terms but never its quads.
class AxiomWriter {
 public:
  explicit AxiomWriter(rdf::Dataset& dataset) : dataset_(dataset) {}

  // An object given as text is always taken as an IRI.
  void add(rdf::TermId subject, std::string_view predicate, std::string_view object) {
    add(subject, predicate, dataset_.intern(rdf::TermView::iri(object)));
  }
  void add(rdf::TermId subject, std::string_view predicate, rdf::TermId object) {
    triples_.push_back(
        {subject, dataset_.intern(rdf::TermView::iri(predicate)), object, rdf::kDefaultGraph});
  }
  void add(std::string_view subject, std::string_view predicate, std::string_view object) {
    add(dataset_.intern(rdf::TermView::iri(subject)), predicate, object);
  }
  // No buffered quad reaches the dataset without this call.
  void commit() { dataset_.insert_all(triples_); }

 private:
  rdf::Dataset& dataset_;
  std::vector<rdf::QuadIds> triples_;
};

// What the data says about datatypes: the known datatypes it uses (with their XSD ancestors) and
// the nodes it gives a datatype, through owl:sameAs a literal or rdf:type a datatype.
struct DatatypeUse {
  // Full IRIs of the used known datatypes; std::less<> lets contains take a string_view without
  // building a string.
  std::set<std::string, std::less<>> used;
  // Node id and datatype IRI; the set drops duplicates and fixes the order in which add_ancestors
  // writes them.
  std::set<std::pair<rdf::TermId, std::string>> typed;
};

DatatypeUse scan_datatypes(const rdf::Dataset& dataset,
                           const rdf::HashSet<std::string_view>& known) {
  DatatypeUse use;
  // find, not intern: when the dataset never mentions owl:sameAs or rdf:type the id stays empty,
  // and then no quad's predicate compares equal to it.
  const std::optional<rdf::TermId> same_as =
      dataset.find(rdf::TermView::iri(name(rdf::vocab::kOwl, "sameAs")));
  const std::optional<rdf::TermId> type = dataset.find(rdf::TermView::iri(rdf::vocab::kRdfType));
  auto note = [&](std::optional<rdf::TermId> subject, std::string_view datatype) {
    // The check avoids building a std::string when the name is already present.
    if (!use.used.contains(datatype)) use.used.emplace(datatype);
    if (subject) use.typed.emplace(*subject, std::string(datatype));
  };
  dataset.for_each({}, [&](const rdf::QuadIds& q) {
    const rdf::TermView object = dataset.term(q.o);
    // A simple literal records no datatype here.
    if (object.is_literal() && !object.is_simple_literal()) {
      const std::string_view datatype = object.effective_datatype();
      if (known.contains(datatype)) {
        // A literal types its subject only through owl:sameAs: for ex:a owl:sameAs "5"^^xsd:int,
        // ex:a is typed xsd:int; under any other predicate the datatype is only marked as used.
        note(q.p == same_as ? std::optional(q.s) : std::nullopt, datatype);
      }
    } else if (q.p == type && object.is_iri() && known.contains(object.value)) {
      note(q.s, object.value);
    }
  });
  return use;
}

// Marks the XSD ancestors of every used datatype as used, and types each typed node with them.
void add_ancestors(DatatypeUse& use, AxiomWriter& writer) {
  // Walks datatype_parent from the local name, so xsd:short yields xsd:int, xsd:long, xsd:integer
  // and xsd:decimal; a datatype outside the XSD namespace yields none.
  auto ancestors = [](std::string_view datatype) {
    std::vector<std::string> found;
    if (!datatype.starts_with(rdf::vocab::kXsd)) return found;
    std::optional<std::string_view> local = datatype.substr(rdf::vocab::kXsd.size());
    while ((local = datatype_parent(*local))) found.push_back(name(rdf::vocab::kXsd, *local));
    return found;
  };
  const std::string type = std::string(rdf::vocab::kRdfType);
  for (const auto& [subject, datatype] : use.typed) {
    // A node typed xsd:byte gets that type and then xsd:short, xsd:int, xsd:long, xsd:integer and
    // xsd:decimal as rdf:type.
    writer.add(subject, type, datatype);
    for (const std::string& ancestor : ancestors(datatype)) writer.add(subject, type, ancestor);
  }
  // A copy is walked, so the loop visits only the datatypes found in the data and not the ones it
  // adds; one pass suffices since ancestors() already returns the whole chain.
  const auto direct = use.used;
  for (const std::string& datatype : direct) {
    for (std::string& ancestor : ancestors(datatype)) use.used.insert(std::move(ancestor));
  }
}

// Declarations are written for every known datatype whether or not the data uses it, unlike the
// ancestor and disjointness axioms.
void add_declarations(const std::vector<std::string>& known, AxiomWriter& writer) {
  const std::string type = std::string(rdf::vocab::kRdfType);
  for (const std::string& datatype : known) {
    writer.add(datatype, type, name(rdf::vocab::kRdfs, "Datatype"));
  }
  for (std::string_view local : {"Thing", "Nothing"}) {
    writer.add(name(rdf::vocab::kOwl, local), type, name(rdf::vocab::kOwl, "Class"));
  }
  const std::string annotation = name(rdf::vocab::kOwl, "AnnotationProperty");
  for (std::string_view local : kRdfsAnnotationProperties) {
    writer.add(name(rdf::vocab::kRdfs, local), type, annotation);
  }
  for (std::string_view local : kOwlAnnotationProperties) {
    writer.add(name(rdf::vocab::kOwl, local), type, annotation);
  }
}

// Writes one owl:disjointWith per unordered pair of used candidates, with the earlier candidate as
// subject. If the data uses xsd:decimal and xsd:string, it writes xsd:decimal owl:disjointWith
// xsd:string. Since used already holds ancestors, a use of xsd:int makes xsd:decimal count here.
void add_disjointness(const std::set<std::string, std::less<>>& used, AxiomWriter& writer) {
  const std::vector<std::string> candidates = disjointness_candidates();
  const std::string disjoint = name(rdf::vocab::kOwl, "disjointWith");
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (!used.contains(candidates[i])) continue;
    for (std::size_t j = i + 1; j < candidates.size(); ++j) {
      if (used.contains(candidates[j]) && !overlapping(candidates[i], candidates[j])) {
        writer.add(candidates[i], disjoint, candidates[j]);
      }
    }
  }
}

// Three fixed owl:equivalentClass triples, written only when owl is called with both set.
void add_equivalences(AxiomWriter& writer) {
  const std::string equivalent = name(rdf::vocab::kOwl, "equivalentClass");
  writer.add(name(rdf::vocab::kOwl, "Thing"), equivalent, name(rdf::vocab::kRdfs, "Resource"));
  writer.add(name(rdf::vocab::kRdfs, "Class"), equivalent, name(rdf::vocab::kOwl, "Class"));
  writer.add(name(rdf::vocab::kOwl, "DataRange"), equivalent, name(rdf::vocab::kRdfs, "Datatype"));
}

}  // namespace

// Order matters: the scan runs before any axiom is buffered, and add_ancestors must run before
// add_disjointness because it widens use.used with the ancestors that disjointness then considers.
void owl(rdf::Dataset& dataset, bool both) {
  const std::vector<std::string> known = known_datatypes();
  // The hash set holds views into `known`, which must stay alive for as long as the set is used.
  const rdf::HashSet<std::string_view> known_set(known.begin(), known.end());
  DatatypeUse use = scan_datatypes(dataset, known_set);
  AxiomWriter writer(dataset);
  add_ancestors(use, writer);
  add_declarations(known, writer);
  add_disjointness(use.used, writer);
  if (both) add_equivalences(writer);
  writer.commit();
}

// Linear search over the pairs; returns the parent's local name, or nullopt for a name with no
// parent, such as decimal, or for a name not in the table.
std::optional<std::string_view> datatype_parent(std::string_view local_name) {
  for (const auto& [child, parent] : kParents) {
    if (child == local_name) return parent;
  }
  return std::nullopt;
}

}  // namespace engine::inference::axioms
