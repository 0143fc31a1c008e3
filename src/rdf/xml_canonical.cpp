/*
 * Writes canonical XML into one string. start_element declares only the namespaces not already in
 * effect, sorted by prefix, and then writes the attributes sorted by namespace and local name.
 * in_scope_ keeps a stack of namespaces for each prefix, and declared_ lists prefixes in the order
 * they were declared. Each open element records how many declarations came before it, so
 * end_element undoes exactly its own. Each end_element must match an earlier start_element. take
 * returns the text and resets the writer.
 */
#include "rdf/xml_canonical.hpp"

#include <algorithm>
#include <tuple>

namespace rdf {

namespace {

void append_qualified(std::string& out, const XmlName& name) {
  if (!name.prefix.empty()) {
    out += name.prefix;
    out += ':';
  }
  out += name.local;
}

void append_escaped_text(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      // A carriage return is written as a reference so that a reader's line-end normalisation
      // keeps it.
      case '\r':
        out += "&#xD;";
        break;
      default:
        out += c;
    }
  }
}

// Tab, LF and CR are written as references because readers normalise whitespace in attribute
// values. The '>' character is left as is.
void append_escaped_attribute(std::string& out, std::string_view value) {
  for (char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\t':
        out += "&#x9;";
        break;
      case '\n':
        out += "&#xA;";
        break;
      case '\r':
        out += "&#xD;";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

const std::string* CanonicalXmlWriter::declared_namespace(std::string_view prefix) const {
  const auto found = in_scope_.find(absl::string_view(prefix.data(), prefix.size()));
  // Returns the innermost binding, the back of the prefix's stack, or null when the prefix has
  // none.
  return found == in_scope_.end() ? nullptr : &found->second.back();
}

void CanonicalXmlWriter::collect_declaration(std::string_view prefix, std::string_view ns,
                                             std::vector<Declaration>& out,
                                             HashSet<std::string_view>& pending) const {
  if (prefix == "xml" || ns == kXmlNamespace) return;
  // Stops a prefix shared by the element and an attribute from being declared twice in one tag.
  if (pending.contains(prefix)) return;
  const std::string* in_scope = declared_namespace(prefix);
  // An element without namespace only needs xmlns="" to undo a default an ancestor declared.
  if (in_scope ? *in_scope == ns : ns.empty()) return;
  pending.insert(prefix);
  out.push_back({std::string(prefix), std::string(ns)});
}

void CanonicalXmlWriter::start_element(XmlName name, std::span<const Attribute> attributes) {
  std::vector<Declaration> declarations;
  HashSet<std::string_view> pending;
  collect_declaration(name.prefix, name.ns, declarations, pending);
  for (const auto& [attribute, value] : attributes) {
    // An unprefixed attribute has no namespace, so it needs no declaration.
    if (!attribute.prefix.empty()) {
      collect_declaration(attribute.prefix, attribute.ns, declarations, pending);
    }
  }
  // The empty default prefix sorts first, so xmlns comes before any xmlns:p.
  std::ranges::sort(declarations, {}, &Declaration::prefix);

  std::vector<const Attribute*> sorted;
  sorted.reserve(attributes.size());
  for (const auto& attribute : attributes) sorted.push_back(&attribute);
  std::ranges::sort(sorted, [](const Attribute* a, const Attribute* b) {
    // Attributes with no namespace have an empty ns and so sort first.
    return std::tie(a->first.ns, a->first.local) < std::tie(b->first.ns, b->first.local);
  });

  // Records the size of declared_ so end_element can pop back to it.
  OpenElement element{{}, declared_.size()};
  append_qualified(element.qualified_name, name);
  out_ += '<';
  out_ += element.qualified_name;
  for (auto& declaration : declarations) {
    out_ += declaration.prefix.empty() ? " xmlns" : " xmlns:";
    out_ += declaration.prefix;
    out_ += "=\"";
    append_escaped_attribute(out_, declaration.ns);
    out_ += '"';
    // Pushing onto the prefix's stack hides the outer binding until this element closes. The
    // prefix is moved only after this lookup uses it.
    in_scope_[declaration.prefix].push_back(std::move(declaration.ns));
    declared_.push_back(std::move(declaration.prefix));
  }
  for (const Attribute* attribute : sorted) {
    out_ += ' ';
    append_qualified(out_, attribute->first);
    out_ += "=\"";
    append_escaped_attribute(out_, attribute->second);
    out_ += '"';
  }
  out_ += '>';
  open_.push_back(std::move(element));
}

void CanonicalXmlWriter::end_element() {
  out_ += "</";
  out_ += open_.back().qualified_name;
  out_ += '>';
  // Stacks that become empty are erased, so declared_namespace returns null for those prefixes
  // again.
  while (declared_.size() > open_.back().declarations_before) {
    const auto scope = in_scope_.find(declared_.back());
    scope->second.pop_back();
    if (scope->second.empty()) in_scope_.erase(scope);
    declared_.pop_back();
  }
  open_.pop_back();
}

void CanonicalXmlWriter::text(std::string_view text) {
  append_escaped_text(out_, text);
}

void CanonicalXmlWriter::processing_instruction(std::string_view target, std::string_view data) {
  out_ += "<?";
  out_ += target;
  // With empty data the output is "<?target?>", with no space.
  if (!data.empty()) {
    out_ += ' ';
    out_ += data;
  }
  out_ += "?>";
}

std::string CanonicalXmlWriter::take() {
  declared_.clear();
  in_scope_.clear();
  open_.clear();
  // The scope state is cleared first so the next document starts with no open elements. The
  // exchange leaves out_ empty.
  return std::exchange(out_, {});
}

}  // namespace rdf
