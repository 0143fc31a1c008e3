/*
 * Reads RDF/XML into quads with expat's streaming parser: expat's callbacks drive a stack of
 * frames, one per open element, each recording whether the element is a node, property, XML
 * literal or collection and which base, language and subject are in scope. Node types and property
 * attributes are emitted at the start tag; property elements whose object depends on their
 * content, collections and XML literals are emitted at the end tag. The first grammar fault is
 * recorded and stops expat, exceptions thrown in callbacks are carried past expat and rethrown,
 * and namespace declarations are collected as the prefixes returned.
 */
#include "rdf/rdfxml_reader.hpp"

#include "rdf/hash_table.hpp"
#include "rdf/language_tag.hpp"

// The system expat is built with DTD support; its header declares the entity-amplification
// limits only when told so.
#ifndef XML_DTD
#define XML_DTD 1
#endif
#include <expat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "rdf/concat.hpp"

#include "rdf/declared_prefixes.hpp"
#include "rdf/iri.hpp"
#include "rdf/parse_location.hpp"
#include "rdf/stack_guard.hpp"
#include "rdf/vocabulary.hpp"
#include "rdf/xml_canonical.hpp"
#include "rdf/xml_entity_nesting.hpp"
#include "rdf/xml_name.hpp"

namespace rdf {

namespace {

using vocab::kRdf;
using vocab::kRdfFirst;
using vocab::kRdfNil;
using vocab::kRdfRest;
using vocab::kRdfType;
constexpr std::string_view kRdfStatement = "http://www.w3.org/1999/02/22-rdf-syntax-ns#Statement";
constexpr std::string_view kRdfSubject = "http://www.w3.org/1999/02/22-rdf-syntax-ns#subject";
constexpr std::string_view kRdfPredicate = "http://www.w3.org/1999/02/22-rdf-syntax-ns#predicate";
constexpr std::string_view kRdfObject = "http://www.w3.org/1999/02/22-rdf-syntax-ns#object";
constexpr std::string_view kXmlLiteral = "http://www.w3.org/1999/02/22-rdf-syntax-ns#XMLLiteral";

// Element nesting beyond any real document; the frame stack is explicit, this bounds memory.
constexpr std::size_t kMaxDepth = 4096;
// Entity references nest no deeper than real documents do; expat recurses once per level, with
// frames of a few hundred bytes, and each level must find this much of the stack free.
constexpr std::size_t kMaxEntityNesting = 64;
// With 1024 bytes per level, 32768 free bytes of stack allow min(64, 32) = 32 levels of entity
// nesting.
constexpr std::size_t kStackPerEntityLevel = 1024;
// Expat's own guard against entity expansion bombs, made stricter than its defaults.
constexpr float kMaxEntityAmplification = 20.0f;
// Expat enforces the amplification ratio only once this many bytes, 1048576, have been produced.
constexpr unsigned long long kEntityAmplificationThreshold = 1 << 20;

// The rdf: names the grammar gives a role, and the places where each may not appear.
constexpr std::array kCoreSyntaxTerms = {"RDF",      "ID",     "about",   "parseType",
                                         "resource", "nodeID", "datatype"};
// Names from older drafts of the syntax; they are refused everywhere the core syntax terms are.
constexpr std::array kOldTerms = {"aboutEach", "aboutEachPrefix", "bagID"};

bool is_rdf_name(const XmlName& name, std::string_view local) {
  return name.ns == kRdf && name.local == local;
}

bool is_core_or_old(const XmlName& name) {
  if (name.ns != kRdf) return false;
  auto same = [&](const char* term) { return name.local == term; };
  return std::ranges::any_of(kCoreSyntaxTerms, same) || std::ranges::any_of(kOldTerms, same);
}

// rdf:Description may name a node element, but rdf:li and the syntax terms may not.
bool allowed_as_node_element(const XmlName& name) {
  return !is_core_or_old(name) && !is_rdf_name(name, "li");
}

// rdf:li may name a property element, rdf:Description may not.
bool allowed_as_property_element(const XmlName& name) {
  return !is_core_or_old(name) && !is_rdf_name(name, "Description");
}

// As attributes, rdf:li is refused too, since its numbering needs an element.
bool allowed_as_property_attribute(const XmlName& name) {
  return allowed_as_property_element(name) && !is_rdf_name(name, "li");
}

std::string display_name(const XmlName& name) {
  if (name.prefix.empty()) return std::string(name.local);
  return concat(name.prefix, ":", name.local);
}

// Compares case-insensitively, so both "xmlns" and "XMLfoo" count as starting with xml.
bool starts_with_xml(std::string_view local) {
  if (local.size() < 3) return false;
  auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
  return lower(local[0]) == 'x' && lower(local[1]) == 'm' && lower(local[2]) == 'l';
}

// Document is the bottom frame before any element and Rdf the rdf:RDF wrapper; Node and Property
// alternate down the tree, and Literal and Collection are property elements with parseType.
enum class FrameKind { Document, Rdf, Node, Property, Literal, Collection };

struct PropertyAttribute {
  std::string predicate;
  Term object;
};

// One open element and what the grammar knows about it so far.
struct Frame {
  FrameKind kind = FrameKind::Document;
  int base = -1;  // index into the reader's bases, -1 for none
  // Index into languages_, -1 for none; an entry may be empty, which means no language.
  int language = -1;
  Term subject;                   // a node element's node, or the subject of a property element
  std::string predicate;          // property, literal and collection elements
  std::string reified;            // the statement IRI that rdf:ID on a property element names
  // Each rdf:li child of this node takes the current value and increments it, giving rdf:_1,
  // rdf:_2 and so on.
  std::uint64_t next_member = 1;  // rdf:li numbering of a node element
  // Property elements whose form is only known at the end tag:
  std::optional<Term> object;  // from rdf:resource or rdf:nodeID
  // Set once a child node element has been linked as the object; its statement is then already
  // emitted and the end tag adds nothing.
  bool object_is_child = false;
  std::string datatype;
  std::vector<PropertyAttribute> property_attributes;
  // Character data gathered for a literal object; it must be whitespace when the object comes from
  // elsewhere.
  std::string text;
  std::vector<Term> items;  // collection members
};

// The attributes of one element, sorted by role.
struct Attributes {
  std::vector<std::pair<XmlName, std::string_view>> syntax;  // rdf: names the grammar knows
  std::vector<std::pair<XmlName, std::string_view>> properties;
  std::vector<CanonicalXmlWriter::Attribute> all;
  std::optional<std::string_view> lang;
  std::optional<std::string_view> base;

  std::optional<std::string_view> find(std::string_view local) const {
    for (const auto& [name, value] : syntax) {
      if (name.local == local) return value;
    }
    return std::nullopt;
  }
};

class RdfXmlReader {
 public:
  // The base option becomes bases_[0], so the Document frame starts with it in scope.
  RdfXmlReader(const ReaderOptions& options, QuadSink& sink) : options_(options), sink_(sink) {
    if (options.base) bases_.emplace_back(*options.base);
    frames_.emplace_back().base = options.base ? 0 : -1;
  }

  std::expected<Prefixes, ParseError> read(std::string_view text);

 private:
  // expat callbacks
  static void XMLCALL on_start(void* self, const XML_Char* name, const XML_Char** attributes);
  static void XMLCALL on_end(void* self, const XML_Char* name);
  static void XMLCALL on_text(void* self, const XML_Char* text, int length);
  static void XMLCALL on_processing_instruction(void* self, const XML_Char* target,
                                                const XML_Char* data);
  static void XMLCALL on_namespace(void* self, const XML_Char* prefix, const XML_Char* uri);
  static int XMLCALL on_external_entity(XML_Parser parser, const XML_Char* context,
                                        const XML_Char* base, const XML_Char* system_id,
                                        const XML_Char* public_id);
  static void XMLCALL on_skipped_entity(void* self, const XML_Char* name, int is_parameter);
  static void XMLCALL on_entity_declaration(void* self, const XML_Char* name, int is_parameter,
                                            const XML_Char* value, int length, const XML_Char* base,
                                            const XML_Char* system_id, const XML_Char* public_id,
                                            const XML_Char* notation);

  // Runs the work of a callback. An exception must not cross expat's C frames: it is kept, the
  // parse is stopped, and read() throws it once expat has returned. After one, nothing more runs.
  template <typename Work>
  static void guarded(void* self, Work&& work);

  void start_element(std::string_view raw_name, const XML_Char** raw_attributes);
  void end_element();
  void text(std::string_view text);

  std::optional<Attributes> read_attributes(const XML_Char** raw);
  bool enter_scope(Frame& frame, const Attributes& attributes);
  void start_node(const XmlName& name, const Attributes& attributes, Frame frame);
  std::optional<Term> node_subject(const Attributes& attributes, const Frame& frame);
  void link_to_parent(const Term& node);
  void start_property(const XmlName& name, const Attributes& attributes, Frame frame);
  bool read_property_attributes(const Attributes& attributes, const Frame& frame,
                                std::vector<PropertyAttribute>& out);
  void finish_property(Frame& frame);
  void finish_collection(const Frame& frame);

  std::optional<std::string> name_iri(const XmlName& name);
  std::optional<std::string> resolve(std::string_view reference, int base);
  std::optional<std::string> resolve_id(std::string_view id, int base);
  std::optional<std::string> checked_blank_label(std::string_view label);
  Term fresh_blank() { return Term::blank(std::to_string(++blank_count_)); }
  Term literal(std::string lexical, const std::string& datatype, int language) const;
  void emit(const TermView& s, std::string_view p, const TermView& o);
  void emit_statement(const Frame& frame, const TermView& object);
  ParseError located(std::string_view message) const;
  void fail(std::string_view message);

  const ReaderOptions& options_;
  QuadSink& sink_;
  std::string_view text_;
  XML_Parser parser_ = nullptr;
  std::vector<Frame> frames_;
  std::vector<std::string> bases_;
  std::vector<std::string> languages_;
  HashSet<std::string> used_ids_;
  DeclaredPrefixes prefixes_;
  CanonicalXmlWriter literal_;
  std::size_t literal_depth_ = 0;
  std::uint64_t blank_count_ = 0;
  XmlEntityNesting entity_nesting_;
  StackGuard stack_;
  std::optional<ParseError> error_;
  std::exception_ptr thrown_;
};

// At the event expat is reporting: inside a handler the start of its markup, after a failed parse
// the fault. Expat counts the offset over all chunks of the text.
ParseError RdfXmlReader::located(std::string_view message) const {
  // The byte index is negative when expat has no current event; it is clamped to 0 before the
  // conversion to size_t.
  const auto offset =
      static_cast<std::size_t>(std::max<XML_Index>(0, XML_GetCurrentByteIndex(parser_)));
  return located_error(text_, offset, offset, message);
}

void RdfXmlReader::fail(std::string_view message) {
  // Only the first fault is kept; stopping the parser makes XML_Parse fail, and read() reports
  // this message instead of expat's.
  if (error_) return;
  error_ = located(message);
  XML_StopParser(parser_, XML_FALSE);
}

void RdfXmlReader::emit(const TermView& s, std::string_view p, const TermView& o) {
  sink_.on_quad({s, TermView::iri(p), o, std::nullopt});
}

// The statement of a property element and, when it carries rdf:ID, its reification.
void RdfXmlReader::emit_statement(const Frame& frame, const TermView& object) {
  emit(frame.subject, frame.predicate, object);
  if (frame.reified.empty()) return;
  // The rdf:ID IRI names the statement, and four triples describe its type, subject, predicate and
  // object.
  const auto statement = TermView::iri(frame.reified);
  emit(statement, kRdfType, TermView::iri(kRdfStatement));
  emit(statement, kRdfSubject, frame.subject);
  emit(statement, kRdfPredicate, TermView::iri(frame.predicate));
  emit(statement, kRdfObject, object);
}

// A namespace name joined with a local name; XML leaves the namespace name unchecked, so the
// joined text may be no IRI at all.
std::optional<std::string> RdfXmlReader::name_iri(const XmlName& name) {
  std::string iri = concat(name.ns, name.local);
  if (auto checked = parse_iri(iri); !checked) {
    fail(concat("invalid IRI <", iri, ">: ", checked.error()));
    return std::nullopt;
  }
  return iri;
}

std::optional<std::string> RdfXmlReader::resolve(std::string_view reference, int base) {
  auto parts = parse_iri_reference(reference);
  if (!parts) {
    fail(concat("invalid IRI <", reference, ">: ", parts.error()));
    return std::nullopt;
  }
  // With a base in scope the reference is resolved against it; without one only an absolute IRI is
  // accepted, as it stands.
  if (base >= 0) return resolve_iri(bases_[base], reference);
  if (parts->scheme.empty()) {
    fail(concat("relative IRI <", reference, "> without a base IRI"));
    return std::nullopt;
  }
  return std::string(reference);
}

std::optional<std::string> RdfXmlReader::resolve_id(std::string_view id, int base) {
  if (!is_xml_ncname(id)) {
    fail(concat("rdf:ID \"", id, "\" is not an XML NCName"));
    return std::nullopt;
  }
  // rdf:ID="x" stands for "#x", so duplicates are found by resolved IRI: the same ID under two
  // different xml:base values does not clash.
  auto iri = resolve(concat("#", id), base);
  if (iri && !used_ids_.insert(*iri).second) {
    fail(concat("rdf:ID \"", id, "\" is used twice"));
    return std::nullopt;
  }
  return iri;
}

std::optional<std::string> RdfXmlReader::checked_blank_label(std::string_view label) {
  if (is_xml_ncname(label)) return std::string(label);
  fail(concat("rdf:nodeID \"", label, "\" is not an XML NCName"));
  return std::nullopt;
}

Term RdfXmlReader::literal(std::string lexical, const std::string& datatype, int language) const {
  // A datatype wins over a language; an empty language entry, from xml:lang="", gives a plain
  // literal.
  if (!datatype.empty()) return Term::typed(std::move(lexical), datatype);
  if (language >= 0 && !languages_[language].empty()) {
    return Term::tagged(std::move(lexical), languages_[language]);
  }
  return Term::literal(std::move(lexical));
}

std::optional<Attributes> RdfXmlReader::read_attributes(const XML_Char** raw) {
  Attributes attributes;
  // Expat passes names and values as alternating entries of an array ended by a null pointer.
  for (std::size_t i = 0; raw[i] != nullptr; i += 2) {
    XmlName name = split_xml_name(raw[i]);
    std::string_view value = raw[i + 1];
    attributes.all.emplace_back(name, value);
    // xml:lang and xml:base only shape the scope and are neither syntax nor property attributes.
    if (name.ns == kXmlNamespace) {
      if (name.local == "lang") attributes.lang = value;
      if (name.local == "base") attributes.base = value;
      continue;
    }
    if (name.ns.empty()) {
      // Reserved names beginning with xml are skipped when they have no namespace.
      if (starts_with_xml(name.local)) continue;
      // Older documents write these few rdf: attributes without a prefix.
      static constexpr std::array kBareRdf = {"ID", "about", "resource", "parseType", "type"};
      // The five bare names listed are read as rdf: names; any other attribute without a namespace
      // is refused.
      if (std::ranges::find(kBareRdf, name.local) == kBareRdf.end()) {
        fail(concat("attribute ", name.local, " has no namespace"));
        return std::nullopt;
      }
      name.ns = kRdf;
    }
    // rdf:type goes to the property attributes; rdf:li and rdf:Description go to syntax, where the
    // node and property element checks refuse them with a message naming the element kind.
    if (name.ns == kRdf && name.local != "type" &&
        (is_core_or_old(name) || name.local == "li" || name.local == "Description")) {
      attributes.syntax.emplace_back(name, value);
    } else {
      attributes.properties.emplace_back(name, value);
    }
  }
  return attributes;
}

// Applies xml:base and xml:lang to the scope of a new element.
bool RdfXmlReader::enter_scope(Frame& frame, const Attributes& attributes) {
  if (attributes.base) {
    // xml:base is itself resolved against the enclosing base; bases_ only grows, so indices held
    // by frames stay valid after an element ends.
    auto base = resolve(*attributes.base, frame.base);
    if (!base) return false;
    bases_.push_back(std::move(*base));
    frame.base = static_cast<int>(bases_.size() - 1);
  }
  if (attributes.lang) {
    // The empty value is xml:lang's way of taking the language away again.
    if (!attributes.lang->empty() && !is_language_tag(*attributes.lang)) {
      fail(concat("xml:lang \"", *attributes.lang, "\" is not a language tag"));
      return false;
    }
    // An empty value is stored too, so a nested xml:lang="" hides the outer language.
    languages_.emplace_back(*attributes.lang);
    frame.language = static_cast<int>(languages_.size() - 1);
  }
  return true;
}

void RdfXmlReader::start_element(std::string_view raw_name, const XML_Char** raw_attributes) {
  // frames_ includes the Document frame, so elements nested more than 4096 deep are refused.
  if (frames_.size() > kMaxDepth) return fail("elements are nested too deeply");
  const XmlName name = split_xml_name(raw_name);
  Frame& parent = frames_.back();
  // Inside a parseType="Literal" element every child is copied to the canonical writer with no RDF
  // meaning; literal_depth_ counts the open copies so end_element can tell which end tag closes
  // the literal.
  if (parent.kind == FrameKind::Literal) {
    std::vector<CanonicalXmlWriter::Attribute> all;
    for (std::size_t i = 0; raw_attributes[i] != nullptr; i += 2) {
      all.emplace_back(split_xml_name(raw_attributes[i]), raw_attributes[i + 1]);
    }
    literal_.start_element(name, all);
    ++literal_depth_;
    return;
  }
  auto attributes = read_attributes(raw_attributes);
  if (!attributes) return;
  if (name.ns.empty()) return fail(concat("element ", name.local, " has no namespace"));
  Frame frame;
  // The new element inherits base and language before its own xml:base and xml:lang apply.
  frame.base = parent.base;
  frame.language = parent.language;
  if (!enter_scope(frame, *attributes)) return;

  switch (parent.kind) {
    case FrameKind::Document:
      // Without an rdf:RDF wrapper the root element is itself a node element.
      if (is_rdf_name(name, "RDF")) {
        frame.kind = FrameKind::Rdf;
        frames_.push_back(std::move(frame));
        return;
      }
      return start_node(name, *attributes, std::move(frame));
    case FrameKind::Rdf:
    case FrameKind::Collection:
      return start_node(name, *attributes, std::move(frame));
    case FrameKind::Property:
      // A property whose object is fixed by rdf:resource, rdf:nodeID, rdf:datatype or property
      // attributes may not also hold a node element.
      if (parent.object || !parent.datatype.empty() || !parent.property_attributes.empty()) {
        return fail(concat("property element <", parent.predicate,
                           "> has attributes that forbid element content"));
      }
      if (parent.object_is_child) {
        return fail(
            concat("property element <", parent.predicate, "> holds more than one node element"));
      }
      // Only whitespace may come before the node element that becomes the object.
      if (!is_xml_whitespace(parent.text)) {
        return fail(concat("property element <", parent.predicate, "> mixes text and elements"));
      }
      return start_node(name, *attributes, std::move(frame));
    case FrameKind::Node:
      return start_property(name, *attributes, std::move(frame));
    case FrameKind::Literal:
      return;
  }
}

std::optional<Term> RdfXmlReader::node_subject(const Attributes& attributes, const Frame& frame) {
  std::optional<Term> subject;
  int identifiers = 0;
  for (const auto& [name, value] : attributes.syntax) {
    if (name.local == "ID") {
      auto iri = resolve_id(value, frame.base);
      if (!iri) return std::nullopt;
      subject = Term::iri(std::move(*iri));
    } else if (name.local == "about") {
      auto iri = resolve(value, frame.base);
      if (!iri) return std::nullopt;
      subject = Term::iri(std::move(*iri));
    } else if (name.local == "nodeID") {
      auto label = checked_blank_label(value);
      if (!label) return std::nullopt;
      subject = Term::blank(std::move(*label));
    } else {
      fail(concat("attribute ", display_name(name), " is not allowed on a node element"));
      return std::nullopt;
    }
    // Each syntax attribute that reaches here has set the subject, so rdf:about together with
    // rdf:nodeID counts 2 and is refused below.
    ++identifiers;
  }
  if (identifiers > 1) {
    fail("a node element takes at most one of rdf:ID, rdf:about and rdf:nodeID");
    return std::nullopt;
  }
  // With no identifier the node is a fresh blank node.
  return subject ? std::move(subject) : fresh_blank();
}

void RdfXmlReader::link_to_parent(const Term& node) {
  Frame& parent = frames_.back();
  // Under a property element the node is that property's object and its statement is emitted now;
  // in a collection it becomes the next member, emitted at the collection's end tag; under rdf:RDF
  // or the document it stands alone.
  if (parent.kind == FrameKind::Property) {
    parent.object_is_child = true;
    emit_statement(parent, node);
  } else if (parent.kind == FrameKind::Collection) {
    parent.items.push_back(node);
  }
}

void RdfXmlReader::start_node(const XmlName& name, const Attributes& attributes, Frame frame) {
  if (!allowed_as_node_element(name)) {
    return fail(concat(display_name(name), " is not allowed as a node element"));
  }
  auto subject = node_subject(attributes, frame);
  if (!subject) return;
  std::vector<PropertyAttribute> properties;
  // Property attributes are all checked before the link to the parent is emitted.
  if (!read_property_attributes(attributes, frame, properties)) return;
  link_to_parent(*subject);
  if (!is_rdf_name(name, "Description")) {
    // A typed node element emits its element name as the rdf:type; rdf:Description emits none.
    auto type = name_iri(name);
    if (!type) return;
    emit(*subject, kRdfType, TermView::iri(*type));
  }
  for (const auto& property : properties) emit(*subject, property.predicate, property.object);
  frame.kind = FrameKind::Node;
  frame.subject = std::move(*subject);
  frames_.push_back(std::move(frame));
}

bool RdfXmlReader::read_property_attributes(const Attributes& attributes, const Frame& frame,
                                            std::vector<PropertyAttribute>& out) {
  for (const auto& [name, value] : attributes.properties) {
    if (!allowed_as_property_attribute(name)) {
      fail(concat(display_name(name), " is not allowed as a property attribute"));
      return false;
    }
    auto checked = name_iri(name);
    if (!checked) return false;
    std::string predicate = std::move(*checked);
    // An rdf:type attribute's value is an IRI reference resolved against the base; every other
    // value is a literal in the element's language.
    if (predicate == kRdfType) {
      auto iri = resolve(value, frame.base);
      if (!iri) return false;
      out.push_back({std::move(predicate), Term::iri(std::move(*iri))});
    } else {
      out.push_back({std::move(predicate), literal(std::string(value), {}, frame.language)});
    }
  }
  return true;
}

void RdfXmlReader::start_property(const XmlName& name, const Attributes& attributes, Frame frame) {
  Frame& parent = frames_.back();
  if (!allowed_as_property_element(name)) {
    return fail(concat(display_name(name), " is not allowed as a property element"));
  }
  // The enclosing node is the property's subject.
  frame.subject = parent.subject;
  if (is_rdf_name(name, "li")) {
    // rdf:li takes its node's next member number: the first gives rdf:_1, the second rdf:_2.
    frame.predicate = concat(kRdf, "_", parent.next_member++);
  } else if (auto predicate = name_iri(name)) {
    frame.predicate = std::move(*predicate);
  } else {
    return;
  }
  std::optional<std::string_view> parse_type;
  std::optional<std::string_view> resource;
  std::optional<std::string_view> node_id;
  for (const auto& [attribute, value] : attributes.syntax) {
    if (attribute.local == "ID") {
      auto iri = resolve_id(value, frame.base);
      if (!iri) return;
      frame.reified = std::move(*iri);
    } else if (attribute.local == "datatype") {
      auto iri = resolve(value, frame.base);
      if (!iri) return;
      frame.datatype = std::move(*iri);
    } else if (attribute.local == "parseType") {
      parse_type = value;
    } else if (attribute.local == "resource") {
      resource = value;
    } else if (attribute.local == "nodeID") {
      node_id = value;
    } else {
      return fail(
          concat("attribute ", display_name(attribute), " is not allowed on a property element"));
    }
  }
  // These attributes describe the object node, a fresh blank node unless rdf:resource or
  // rdf:nodeID names one; their triples wait for the end tag.
  if (!read_property_attributes(attributes, frame, frame.property_attributes)) return;
  if (resource && node_id) return fail("rdf:resource and rdf:nodeID exclude each other");
  if ((resource || node_id) && !frame.datatype.empty()) {
    return fail("rdf:datatype is not allowed with rdf:resource or rdf:nodeID");
  }
  if (parse_type) {
    if (resource || node_id || !frame.datatype.empty() || !frame.property_attributes.empty()) {
      return fail("rdf:parseType excludes every other attribute but rdf:ID");
    }
    // parseType="Resource" makes a fresh blank node the object at once, emits the statement and
    // any reification now, and turns the frame into a node frame so child elements become its
    // properties.
    if (*parse_type == "Resource") {
      Term node = fresh_blank();
      emit_statement(frame, node);
      frame.kind = FrameKind::Node;
      frame.subject = std::move(node);
      frame.reified.clear();
    } else if (*parse_type == "Collection") {
      frame.kind = FrameKind::Collection;
    } else {
      frame.kind = FrameKind::Literal;
      literal_depth_ = 0;
    }
    frames_.push_back(std::move(frame));
    return;
  }
  // The object from rdf:resource or rdf:nodeID is kept until the end tag confirms the element is
  // empty.
  if (resource) {
    auto iri = resolve(*resource, frame.base);
    if (!iri) return;
    frame.object = Term::iri(std::move(*iri));
  } else if (node_id) {
    auto label = checked_blank_label(*node_id);
    if (!label) return;
    frame.object = Term::blank(std::move(*label));
  }
  frame.kind = FrameKind::Property;
  frames_.push_back(std::move(frame));
}

void RdfXmlReader::finish_property(Frame& frame) {
  // A child node element has already emitted the statement.
  if (frame.object_is_child) return;
  if (frame.object || !frame.property_attributes.empty()) {
    if (!is_xml_whitespace(frame.text)) {
      return fail(concat("property element <", frame.predicate,
                         "> with rdf:resource, rdf:nodeID or property attributes must be empty"));
    }
    // Property attributes without rdf:resource or rdf:nodeID hang off a fresh blank node.
    Term object = frame.object ? std::move(*frame.object) : fresh_blank();
    emit_statement(frame, object);
    for (const auto& property : frame.property_attributes) {
      emit(object, property.predicate, property.object);
    }
    return;
  }
  // Otherwise the text becomes the object, typed by rdf:datatype or tagged with the language in
  // scope; an empty element gives the empty literal.
  emit_statement(frame, literal(std::move(frame.text), frame.datatype, frame.language));
}

void RdfXmlReader::finish_collection(const Frame& frame) {
  // An empty collection is rdf:nil itself.
  if (frame.items.empty()) return emit_statement(frame, TermView::iri(kRdfNil));
  Term cell = fresh_blank();
  emit_statement(frame, cell);
  // Each member gets a cell: for members A and B this emits s p _:c1, _:c1 first A, _:c1 rest
  // _:c2, _:c2 first B, _:c2 rest nil.
  for (std::size_t i = 0; i < frame.items.size(); ++i) {
    emit(cell, kRdfFirst, frame.items[i]);
    if (i + 1 == frame.items.size()) {
      emit(cell, kRdfRest, TermView::iri(kRdfNil));
    } else {
      Term next = fresh_blank();
      emit(cell, kRdfRest, next);
      cell = std::move(next);
    }
  }
}

void RdfXmlReader::end_element() {
  // An end tag inside an XML literal closes a copied element; the literal's own property element
  // is at depth 0 and falls through.
  if (frames_.back().kind == FrameKind::Literal && literal_depth_ > 0) {
    literal_.end_element();
    --literal_depth_;
    return;
  }
  // The frame is moved out and popped before its triples are emitted.
  Frame frame = std::move(frames_.back());
  frames_.pop_back();
  switch (frame.kind) {
    case FrameKind::Literal:
      // The canonical XML text becomes an rdf:XMLLiteral object.
      return emit_statement(frame, TermView::typed(literal_.take(), kXmlLiteral));
    case FrameKind::Collection:
      return finish_collection(frame);
    case FrameKind::Property:
      return finish_property(frame);
    // Node, Rdf and Document frames emitted their triples at the start tag.
    default:
      return;
  }
}

void RdfXmlReader::text(std::string_view text) {
  Frame& frame = frames_.back();
  switch (frame.kind) {
    case FrameKind::Literal:
      return literal_.text(text);
    case FrameKind::Property:
      // Text is gathered until a node element appears; after that only whitespace is allowed.
      if (!frame.object_is_child) {
        frame.text += text;
        return;
      }
      [[fallthrough]];
    default:
      if (!is_xml_whitespace(text)) fail("text is not allowed here");
  }
}

template <typename Work>
void RdfXmlReader::guarded(void* self, Work&& work) {
  auto* reader = static_cast<RdfXmlReader*>(self);
  // Once an exception is held, any callback expat still delivers does nothing.
  if (reader->thrown_) return;
  try {
    work(*reader);
  } catch (...) {
    reader->thrown_ = std::current_exception();
    XML_StopParser(reader->parser_, XML_FALSE);
  }
}

void XMLCALL RdfXmlReader::on_start(void* self, const XML_Char* name, const XML_Char** attributes) {
  guarded(self, [&](RdfXmlReader& reader) { reader.start_element(name, attributes); });
}

void XMLCALL RdfXmlReader::on_end(void* self, const XML_Char*) {
  guarded(self, [](RdfXmlReader& reader) { reader.end_element(); });
}

void XMLCALL RdfXmlReader::on_text(void* self, const XML_Char* text, int length) {
  guarded(self, [&](RdfXmlReader& reader) {
    reader.text(std::string_view(text, static_cast<std::size_t>(length)));
  });
}

void XMLCALL RdfXmlReader::on_processing_instruction(void* self, const XML_Char* target,
                                                     const XML_Char* data) {
  guarded(self, [&](RdfXmlReader& reader) {
    // Processing instructions are kept only inside an XML literal; elsewhere they are dropped.
    if (reader.frames_.back().kind == FrameKind::Literal) {
      reader.literal_.processing_instruction(target, data);
    }
  });
}

void XMLCALL RdfXmlReader::on_namespace(void* self, const XML_Char* prefix, const XML_Char* uri) {
  // A declaration without a namespace name adds no prefix; a null prefix is the default namespace
  // and is kept as "".
  if (uri == nullptr) return;
  guarded(self, [&](RdfXmlReader& reader) { reader.prefixes_.declare(prefix ? prefix : "", uri); });
}

int XMLCALL RdfXmlReader::on_external_entity(XML_Parser parser, const XML_Char*, const XML_Char*,
                                             const XML_Char* system_id, const XML_Char*) {
  guarded(XML_GetUserData(parser), [&](RdfXmlReader& reader) {
    reader.fail(concat("external entity \"", system_id ? system_id : "", "\" is not loaded"));
  });
  // Returning an error makes expat fail the parse; fail has already recorded the message.
  return XML_STATUS_ERROR;
}

void XMLCALL RdfXmlReader::on_skipped_entity(void* self, const XML_Char* name, int) {
  guarded(self, [&](RdfXmlReader& reader) {
    reader.fail(concat("entity \"", name, "\" is not declared"));
  });
}

void XMLCALL RdfXmlReader::on_entity_declaration(void* self, const XML_Char* name, int is_parameter,
                                                 const XML_Char* value, int length, const XML_Char*,
                                                 const XML_Char*, const XML_Char*,
                                                 const XML_Char*) {
  // Parameter entities cannot nest inside the internal subset, and external ones are not loaded.
  if (is_parameter || value == nullptr) return;
  guarded(self, [&](RdfXmlReader& reader) {
    // The limit depends on the stack left here: 32768 free bytes allow min(64, 32) = 32 levels.
    const std::size_t limit =
        std::min(kMaxEntityNesting, reader.stack_.remaining() / kStackPerEntityLevel);
    const std::string_view text(value, static_cast<std::size_t>(length));
    if (!reader.entity_nesting_.declare(name, text, limit)) {
      reader.fail(concat("entity references nest deeper than ", limit, " levels"));
    }
  });
}

std::expected<Prefixes, ParseError> RdfXmlReader::read(std::string_view text) {
  text_ = text;
  // The text is UTF-8 whatever the XML declaration says.
  // Expat reports memory it could not get as a failure of its own: it is the caller's
  // std::bad_alloc, like every other allocation failure of a read, and never a fault of the text.
  parser_ = XML_ParserCreateNS("UTF-8", kXmlNameSeparator);
  if (parser_ == nullptr) throw std::bad_alloc();
  // Release frees the parser on every exit, including the rethrow and the bad_alloc below.
  struct Release {
    XML_Parser parser;
    ~Release() { XML_ParserFree(parser); }
  } release{parser_};
  XML_SetUserData(parser_, this);
  // Names then arrive with their prefix as a third part, which display_name uses in messages.
  XML_SetReturnNSTriplet(parser_, 1);
  // Parameter entities and the external DTD subset are never read.
  XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser_, kMaxEntityAmplification);
  XML_SetBillionLaughsAttackProtectionActivationThreshold(parser_, kEntityAmplificationThreshold);
  XML_SetElementHandler(parser_, on_start, on_end);
  XML_SetCharacterDataHandler(parser_, on_text);
  XML_SetProcessingInstructionHandler(parser_, on_processing_instruction);
  XML_SetStartNamespaceDeclHandler(parser_, on_namespace);
  XML_SetExternalEntityRefHandler(parser_, on_external_entity);
  XML_SetSkippedEntityHandler(parser_, on_skipped_entity);
  XML_SetEntityDeclHandler(parser_, on_entity_declaration);

  // Text over 1 GiB is fed in chunks whose sizes fit an int; only the last is marked final, so a 3
  // GiB text is fed in three 1 GiB calls.
  constexpr std::size_t kChunk = std::size_t{1} << 30;  // expat takes int lengths
  do {
    const std::size_t size = std::min(kChunk, text.size());
    const bool last = size == text.size();
    const XML_Status status = XML_Parse(parser_, text.data(), static_cast<int>(size), last);
    // An exception from a callback is rethrown before the status is looked at.
    if (thrown_) std::rethrow_exception(thrown_);
    if (status != XML_STATUS_OK) {
      // A fault recorded by a callback stopped the parse and takes precedence over expat's generic
      // message.
      if (error_) return std::unexpected(std::move(*error_));
      const XML_Error code = XML_GetErrorCode(parser_);
      if (code == XML_ERROR_NO_MEMORY) throw std::bad_alloc();
      return std::unexpected(located(XML_ErrorString(code)));
    }
    text.remove_prefix(size);
  } while (!text.empty());
  // A fault recorded while the parse still ended with success is reported as well.
  if (error_) return std::unexpected(std::move(*error_));
  return prefixes_.take();
}

}  // namespace

std::expected<Prefixes, ParseError> read_rdfxml(std::string_view text, const ReaderOptions& options,
                                                QuadSink& sink) {
  return RdfXmlReader(options, sink).read(text);
}

}  // namespace rdf
